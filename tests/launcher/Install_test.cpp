// data/install.sh, Trivane's first-run set-up, in a run folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "LauncherHarness.h"

using namespace launcher_test;

namespace {

constexpr const char* kIdentity = "trivane-ffmpeg: Trivane converter launcher";

// Searches the test process's own PATH from left to right and returns the first match. It throws
// when there is none, so set-up fails at once instead of leaving a dangling link in the tools
// folder.
std::string which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // For "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14 ends the loop. It has to
    // pass the size: the last piece has no colon after it, so end becomes 13.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        // An empty entry would give a bare relative name, looked up in the current directory and
        // useless as a link target.
        if (!dirs.substr(start, end - start).empty() && fs::exists(candidate))
            return candidate.string();
        start = end + 1;
    }
    throw std::runtime_error(name + " not found");
}

class Install : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(runDir());
        fs::copy_file(TRIVANE_INSTALL_SCRIPT, runDir() / "install.sh");
        fs::copy_file(launcherPath(), runDir() / "trivane-ffmpeg");
        // The everyday tools, without ffmpeg: PATH is made of folders chosen
        // by each test.
        fs::create_directory(dir_ / "tools");
        for (const char* tool : {"grep", "cmp", "cp", "chmod", "mv", "rm"})
            fs::create_symlink(which(tool), dir_ / "tools" / tool);
        fs::create_directory(dir_ / "sys");
        writeFile(dir_ / "sys" / "ffmpeg", "#!/bin/sh\necho 'ffmpeg version 5.1'\n", true);
        options_.cwd = runDir().string();
        // The variable is taken out of the script's environment, so a value from the developer's
        // shell can't override the PATH that a test sets up.
        options_.env["TRIVANE_SYSTEM_FFMPEG"] = std::nullopt;
        usePath({dir_ / "tools", dir_ / "sys"});
    }

    fs::path runDir() const { return dir_ / "run"; }
    fs::path installed() const { return runDir() / "ffmpeg"; }

    // Replaces the whole PATH, keeping the order given: {".", "/t"} becomes ".:/t". Folders that
    // aren't listed are out of the script's reach.
    void usePath(const std::vector<fs::path>& dirs) {
        std::string path;
        for (const fs::path& d : dirs) path += (path.empty() ? "" : ":") + d.string();
        options_.env["PATH"] = path;
    }

    RunResult install() { return run({"./install.sh"}, options_); }

    // True for "done\n"; false for "", "done", "a\nb" and "a\n\n", since the single newline must
    // also be the last character.
    static bool oneLine(const std::string& text) {
        return !text.empty() && text.back() == '\n' &&
               std::count(text.begin(), text.end(), '\n') == 1;
    }

    Scratch dir_;
    RunOptions options_;
};

}  // namespace

TEST_F(Install, FreshInstallPutsTheLauncherInPlace) {
    const RunResult r = install();
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_TRUE(oneLine(r.out)) << r.out;
    EXPECT_NE(r.out.find("installed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find((dir_ / "sys" / "ffmpeg").string()), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(installed()), readFile(runDir() / "trivane-ffmpeg"));
    EXPECT_EQ(access(installed().c_str(), X_OK), 0);
    const RunResult id = run({installed().string(), "--trivane-launcher"}, options_);
    EXPECT_EQ(id.out, std::string(kIdentity) + "\n");
    // No leftovers of the copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(runDir()), fs::directory_iterator()), 3);
}

TEST_F(Install, RunningAgainChangesNothing) {
    ASSERT_EQ(install().exitCode(), 0);
    struct stat before;
    ASSERT_EQ(stat(installed().c_str(), &before), 0);
    const RunResult r = install();
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_TRUE(oneLine(r.out)) << r.out;
    EXPECT_NE(r.out.find("already"), std::string::npos) << r.out;
    struct stat after;
    ASSERT_EQ(stat(installed().c_str(), &after), 0);
    // A copy renamed into place would change the inode, and a rewrite in place would change the
    // time. Nanoseconds are compared as well because both runs can fall within the same second.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_F(Install, AnOlderLauncherIsReplaced) {
    // The literal is split after \x7f because the E of ELF is a hex digit and would be read as
    // part of the escape. These bytes are no working program, so the identity text inside is what
    // marks the file as a launcher.
    writeFile(installed(),
              std::string("\x7f"
                          "ELF older build\n") +
                  kIdentity + "\n",
              true);
    const RunResult r = install();
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_TRUE(oneLine(r.out)) << r.out;
    EXPECT_NE(r.out.find("updated"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(installed()), readFile(runDir() / "trivane-ffmpeg"));
}

TEST_F(Install, SomeoneElsesFfmpegIsLeftAlone) {
    const std::string mine = "#!/bin/sh\necho 'a real ffmpeg'\n";
    const std::string olderLauncher = std::string(
                                          "\x7f"
                                          "ELF older build\n") +
                                      kIdentity + "\n";
    // make puts something at run/ffmpeg and check proves it is still there after the refusal. The
    // link cases read the link itself, since an existence test would follow it and call a dangling
    // one absent.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    } cases[] = {
        {"a program", [&] { writeFile(installed(), mine, true); },
         [&] { EXPECT_EQ(readFile(installed()), mine); }},
        {"a folder", [&] { fs::create_directory(installed()); },
         [&] { EXPECT_TRUE(fs::is_directory(installed())); }},
        {"a dangling link", [&] { fs::create_symlink("nowhere", installed()); },
         [&] { EXPECT_EQ(fs::read_symlink(installed()), "nowhere"); }},
        // The user's link to a launcher of their own, older than this one:
        // neither the link nor the file it leads to is replaced.
        {"a link to an older launcher",
         [&] {
             fs::create_directories(dir_ / "old");
             writeFile(dir_ / "old" / "trivane-ffmpeg", olderLauncher, true);
             fs::create_symlink(dir_ / "old" / "trivane-ffmpeg", installed());
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(installed()));
             EXPECT_EQ(fs::read_symlink(installed()), dir_ / "old" / "trivane-ffmpeg");
             EXPECT_EQ(readFile(dir_ / "old" / "trivane-ffmpeg"), olderLauncher);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const RunResult r = install();
        EXPECT_NE(r.exitCode(), 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find("./ffmpeg"), std::string::npos) << r.err;
        c.check();
        // Clears the way for the next case. A link is removed without its target, and a folder
        // only if empty, so a launcher dropped inside it would make this throw.
        fs::remove(installed());
    }
}

TEST_F(Install, WithoutASystemFfmpegItSaysSoAndInstallsNothing) {
    struct Case {
        const char* what;
        std::vector<fs::path> path;
        // Becomes TRIVANE_SYSTEM_FFMPEG. In the last case sys is on PATH, yet the missing named
        // file must still be an error, not a reason to fall back to PATH.
        std::optional<std::string> named;
    } cases[] = {
        {"nothing on PATH", {dir_ / "tools"}, std::nullopt},
        {"only the run folder's launcher on PATH", {".", dir_ / "tools"}, std::nullopt},
        {"a named ffmpeg that is missing",
         {dir_ / "tools", dir_ / "sys"},
         (dir_ / "missing").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(installed());
        // With "." first on PATH, the script finds this launcher copy as ffmpeg and must not count
        // it as the system's.
        if (c.path.front() == ".") fs::copy_file(launcherPath(), installed());
        usePath(c.path);
        options_.env["TRIVANE_SYSTEM_FFMPEG"] = c.named;
        const RunResult r = install();
        EXPECT_NE(r.exitCode(), 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(oneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
        // True only for the case that put the launcher there itself; a refused install neither
        // adds nor removes the file.
        EXPECT_EQ(fs::exists(installed()), c.path.front() == ".");
    }
}

TEST_F(Install, TheVariableNamesTheSystemFfmpeg) {
    usePath({dir_ / "tools"});
    options_.env["TRIVANE_SYSTEM_FFMPEG"] = (dir_ / "sys" / "ffmpeg").string();
    const RunResult r = install();
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_NE(r.out.find((dir_ / "sys" / "ffmpeg").string()), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(installed()));
}

TEST_F(Install, AMissingLauncherIsReported) {
    fs::remove(runDir() / "trivane-ffmpeg");
    const RunResult r = install();
    EXPECT_NE(r.exitCode(), 0);
    EXPECT_TRUE(oneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("trivane-ffmpeg"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(installed()));
}

TEST_F(Install, TheInstalledLauncherConvertsFromTheRunFolder) {
    // As Trivane runs it: ./ffmpeg in the working directory, whose folder
    // may well be on PATH before the real ffmpeg.
    usePath({dir_ / "tools", "/usr/bin", "/bin"});
    ASSERT_EQ(install().exitCode(), 0);
    // Set only after installing. "." means the run folder here, so the launcher meets itself first
    // and has to go on to the real one.
    options_.env["PATH"] = ".:/usr/bin:/bin";
    const RunResult r =
        run({"./ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=0.3", "-acodec", "libamr_wb",
             "-ar", "16000", "-ac", "1", "-ab", "15.85k", "my song"},
            options_);
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    // The AMR-WB file header is nine bytes, newline included. The output name has no extension, so
    // this also shows that the right container was chosen.
    EXPECT_EQ(readFile(runDir() / "my song").substr(0, 9), "#!AMR-WB\n");
}

TEST_F(Install, ALinkToThisLauncherIsKeptAsItIs) {
    // Unlike the link to an older launcher, this one leads to the current file, so the script
    // reports success and has nothing to replace.
    fs::create_symlink(runDir() / "trivane-ffmpeg", installed());
    const RunResult r = install();
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_TRUE(oneLine(r.out)) << r.out;
    EXPECT_NE(r.out.find("already"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_symlink(installed()));
    EXPECT_EQ(fs::read_symlink(installed()), runDir() / "trivane-ffmpeg");
}
