// Trivane ended the way handheld launchers end programs: SIGKILL to its whole
// process group from an exit hotkey, half-way through a conversion or through
// the first-run set-up. Nothing half-made gets a final name, the settings file
// stays whole, and what the killed processes left behind is gone after the
// next start. The real program runs on the offscreen screen with a key script
// from a run folder of its own, with the real launcher as ./ffmpeg over the
// system ffmpeg (made to read at its own pace, so that half-way lasts).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& file, const std::string& content, fs::perms mode = fs::perms(0644)) {
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, mode);
}

bool eventually(const std::function<bool()>& ready,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The rows of the file browser's listing of dir, as it builds them: every
// entry but ".", folders (and links to folders) first, then regular files
// (and links to them), each group in byte order; ".." first where the
// listing gave none.
std::vector<std::string> browserRows(const std::string& dir) {
    struct Entry {
        std::string name;
        bool isDir;
    };
    std::vector<Entry> entries;
    bool sawParent = false;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == ".") continue;
            struct stat st;
            if (stat((dir + "/" + name).c_str(), &st) != 0) continue;
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            if (name == ".." && S_ISDIR(st.st_mode)) sawParent = true;
            entries.push_back({name, S_ISDIR(st.st_mode)});
        }
        closedir(d);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isDir != b.isDir) return a.isDir;
        return a.name < b.name;  // bytes compare unsigned, shorter first on a tie
    });
    std::vector<std::string> rows;
    if (!sawParent && dir != "/") rows.push_back("..");
    for (const Entry& e : entries) rows.push_back(e.name);
    return rows;
}

// Script lines that walk a browser from "/" into folder (a listing starts
// with no row highlighted: the first Down highlights the first row), then,
// when file is given, highlight it.
std::string walkTo(const fs::path& folder, const std::string& file = "") {
    std::string lines;
    auto highlight = [&lines](const std::string& dir, const std::string& name) {
        const std::vector<std::string> rows = browserRows(dir);
        const auto at = std::find(rows.begin(), rows.end(), name);
        if (at == rows.end()) ADD_FAILURE() << name << " is not listed in " << dir;
        for (long i = 0; i <= at - rows.begin(); ++i) lines += "key Down\n";
    };
    std::string at = "/";
    for (const fs::path& part : folder.relative_path()) {
        highlight(at, part.string());
        lines += "key Enter\n";
        at = (fs::path(at) / part).string();
    }
    if (!file.empty()) highlight(at, file);
    return lines;
}

// The processes whose command line mentions text.
std::vector<pid_t> processesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = readAll(entry.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// The system ffmpegs running on text (by their program file).
int ffmpegsOn(const std::string& text) {
    int n = 0;
    for (pid_t pid : processesMentioning(text)) {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        if (!ec && exe == "/usr/bin/ffmpeg") ++n;
    }
    return n;
}

// Names in dir that contain part.
std::vector<std::string> namesWith(const fs::path& dir, const std::string& part) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(part) != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

// A run folder: Trivane (./trivane, a link to the program, so that its folder
// is this one), its pictures, the launcher as ./ffmpeg, Trivane.cfg, a long
// sound to convert and out/ to convert into; tmp/ is the TMPDIR of Trivane
// and so of its converters. Its name sorts before any other in the system's
// temporary folder, so the browser's rows down to it do not move while
// other tests come and go there; a test that does not walk to it names it
// otherwise, so as not to come before the one that does.
class RunFolder {
public:
    explicit RunFolder(const char* tag = "!trivane-kill") : dir_(tag) {
        if (dir_.path.empty()) throw std::runtime_error("mkdtemp failed");
        fs::create_symlink(TRIVANE_EXECUTABLE, file("trivane"));
        fs::create_directory_symlink(std::string(ART_DIR) + "/img", file("img"));
        fs::create_directory(file("out"));
        fs::create_directory(file("tmp"));
        // ffmpeg reads its input no faster than it would play.
        writeAll(file("paced-ffmpeg"), "#!/bin/sh\nexec /usr/bin/ffmpeg -nostats -re \"$@\"\n",
                 fs::perms(0755));
    }
    fs::path path() const { return dir_.path; }
    fs::path file(const std::string& name) const { return fs::path(dir_.path) / name; }

    void makeLongSound() const {
        const std::string make = "ffmpeg -nostdin -v error -f lavfi -i sine=duration=20 '" +
                                 file("long.wav").string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    void installLauncher() const { fs::copy_file(TRIVANE_FFMPEG_LAUNCHER, file("ffmpeg")); }
    // The shipped set-up script with the launcher beside it, as installed.
    void shipSetUp() const {
        fs::copy_file(std::string(TEST_SOURCE_DIR) + "/../../data/install.sh", file("install.sh"));
        fs::copy_file(TRIVANE_FFMPEG_LAUNCHER, file("trivane-ffmpeg"));
    }

    // Starts ./trivane here in a process group of its own, reading script;
    // with a prefix (a tracer and its options), under that.
    pid_t start(const std::string& script, const std::vector<std::string>& prefix = {}) {
        writeAll(file("script"), script);
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(dir_.path.c_str()) != 0) _exit(126);
            setenv("QWS_DISPLAY", "offscreen", 1);
            setenv("QWS_OFFSCREEN_SCRIPT", "script", 1);
            setenv("PHONETK_RESOURCES", (std::string(ART_DIR) + "/res").c_str(), 1);
            setenv("TMPDIR", file("tmp").c_str(), 1);
            setenv("TRIVANE_SYSTEM_FFMPEG", file("paced-ffmpeg").c_str(), 1);
            unsetenv("TRIVANE_REPLACE_OUTPUT");
            std::vector<std::string> args = prefix;
            args.push_back("./trivane");
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        group_ = pid;
        return pid;
    }
    // SIGKILL to the whole group of the Trivane started last, as a handheld's
    // exit hotkey sends it; returns once every process of it is gone.
    void killGroup() {
        ASSERT_GT(group_, 0);
        ASSERT_EQ(killpg(group_, SIGKILL), 0);
        waitpid(group_, nullptr, 0);
        group_ = -1;
        EXPECT_TRUE(eventually([&] { return processesMentioning(path().string()).empty(); }))
            << "a process of the group outlived it";
    }
    // Ends the Trivane started last the normal way; its exit status.
    int terminate() {
        kill(group_, SIGTERM);
        int status = 0;
        waitpid(group_, &status, 0);
        group_ = -1;
        return status;
    }
    ~RunFolder() {
        if (group_ > 0) {
            killpg(group_, SIGKILL);
            waitpid(group_, nullptr, 0);
        }
    }

private:
    TempDir dir_;
    pid_t group_ = -1;
};

bool hasStrace() { return access("/usr/bin/strace", X_OK) == 0; }

// strace holding each call of the given system calls for 30 s before it
// runs, in every process of the program's tree: the window in which a kill
// comes, made as wide as a test needs without a hook in the program.
std::vector<std::string> holding(const std::string& calls) {
    return {"strace",
            "-f",
            "-qq",
            "-o",
            "/dev/null",
            "-e",
            "trace=" + calls,
            "-e",
            "inject=" + calls + ":delay_enter=30s"};
}

}  // namespace

// Killed half-way through a conversion: the output's name never appears; the
// temporary output beside it and the launcher's private folder are left
// (nothing ran to remove them), the settings file is as it was, and the next
// start removes what was left once its first frame is up. MP4 is written by
// ffmpeg under the launcher, 3GP through the launcher's own AMR-WB encoder
// between two ffmpegs.
TEST(KilledTrivane, HalfWayThroughAConversionLeavesNothingAfterTheNextStart) {
    if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "no system ffmpeg";
    const struct {
        const char* format;
        const char* extension;
        const char* choose;  // from the Encode menu, MP4 first
        int ffmpegs;         // running half-way
    } cases[] = {
        {"MP4", ".mp4", "key Enter\n", 1},
        {"3GP", ".3gp", "key Down\nkey Down\nkey Enter\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        RunFolder run;
        run.makeLongSound();
        run.installLauncher();
        const std::string settings = "# Trivane\n[CONFIG]\nINSTALLED = yes\n";
        writeAll(run.file("Trivane.cfg"), settings);
        const std::string output = std::string("clip") + c.extension;
        const std::string script = "key F1\nkey Down\nkey Enter\n" +  // Open
                                   walkTo(run.path(), "long.wav") +
                                   "key F1\nkey Enter\n"  // Accept, the confirmation
                                   "key F1\nkey Down\nkey Down\nkey Enter\n"  // Save as...
                                   "key Down\n" +  // from the name field to the list
                                   walkTo(run.file("out")) +
                                   "key Right\ntext " + output +
                                   "\nkey F1\nkey Enter\n"
                                   "key F1\nkey Enter\n" +  // Encode
                                   c.choose;
        run.start(script);
        ASSERT_TRUE(eventually([&] {
            return namesWith(run.file("out"), ".trivane-").size() == 1 &&
                   ffmpegsOn(run.file("long.wav").string()) == c.ffmpegs;
        })) << "the conversion never got under way";
        run.killGroup();

        EXPECT_FALSE(fs::exists(run.file("out") / output)) << "an output appeared";
        EXPECT_EQ(namesWith(run.file("out"), ".trivane-").size(), 1u);
        EXPECT_EQ(namesWith(run.file("tmp"), "trivane-ffmpeg.").size(), 1u);
        EXPECT_EQ(readAll(run.file("Trivane.cfg")), settings);

        // The next start: up, then clean.
        run.start("shot up.png\n");
        EXPECT_TRUE(eventually([&] {
            return fs::exists(run.file("up.png")) &&
                   namesWith(run.file("out"), ".trivane-").empty() && fs::is_empty(run.file("tmp"));
        })) << "left after the next start: "
            << ::testing::PrintToString(namesWith(run.file("out"), ""))
            << ::testing::PrintToString(namesWith(run.file("tmp"), ""));
        const int status = run.terminate();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(fs::exists(run.file("out") / output));
        EXPECT_EQ(readAll(run.file("Trivane.cfg")), settings);
    }
}

// Killed during the first-run set-up, at the two moments something is half
// made: install.sh's copy of the launcher before it is renamed to ./ffmpeg,
// and the settings file's new content before it replaces the old. ./ffmpeg
// and Trivane.cfg are each whole, old or new, and the set-up not recorded, so
// the next start runs it again, which removes the leftover and records it.
TEST(KilledTrivane, DuringTheSetUpLeavesEveryFileWholeAndTheNextStartFinishesIt) {
    if (!hasStrace()) GTEST_SKIP() << "strace is missing (scripts/packages-test.txt)";
    const std::string notSetUp = "[CONFIG]\nINSTALLED = no\n";
    const std::string setUp = "[CONFIG]\nINSTALLED = yes\n";
    const struct {
        const char* name;
        bool installed;     // ./ffmpeg is the launcher already
        const char* calls;  // held until the kill
        const char* leftover;
    } cases[] = {
        {"copying the launcher", false, "rename,renameat,renameat2", ".ffmpeg.install."},
        {"writing the settings", true, "fsync", ".Trivane.cfg."},
    };
    const std::uintmax_t launcherSize = fs::file_size(TRIVANE_FFMPEG_LAUNCHER);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder run("trivane-kill-setup");
        run.shipSetUp();
        if (c.installed) run.installLauncher();
        writeAll(run.file("Trivane.cfg"), notSetUp);
        run.start("shot up.png\n", holding(c.calls));
        // The half-made file whole, its call held.
        ASSERT_TRUE(eventually([&] {
            for (const std::string& name : namesWith(run.path(), c.leftover)) {
                const fs::path file = run.file(name);
                if (c.installed ? readAll(file) == setUp : fs::file_size(file) == launcherSize)
                    return true;
            }
            return false;
        })) << "never half-way";
        run.killGroup();

        EXPECT_FALSE(fs::exists(run.file("up.png"))) << "the window came before the set-up ended";
        EXPECT_EQ(readAll(run.file("Trivane.cfg")), notSetUp);
        EXPECT_EQ(fs::exists(run.file("ffmpeg")), c.installed);
        EXPECT_EQ(namesWith(run.path(), c.leftover).size(), 1u);

        run.start("shot up.png\n");
        EXPECT_TRUE(eventually([&] { return fs::exists(run.file("up.png")); }));
        const int status = run.terminate();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readAll(run.file("Trivane.cfg")), setUp);
        EXPECT_EQ(readAll(run.file("ffmpeg")), readAll(TRIVANE_FFMPEG_LAUNCHER));
        EXPECT_TRUE(namesWith(run.path(), c.leftover).empty())
            << ::testing::PrintToString(namesWith(run.path(), ""));
    }
}
