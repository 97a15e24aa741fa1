// What a launcher removes of the temporary folders it finds: only those of
// launchers that are gone, with the temporary outputs they record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "LauncherHarness.h"
#include "temp_folder.h"

using namespace trivane::launcher;
using launcher_test::Scratch;
using launcher_test::writeFile;
namespace fs = std::filesystem;

TEST(TempFolder, RemovesOnlyWhatNoLiveLauncherHolds) {
    Scratch base;
    Scratch outputs;
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    struct Case {
        std::string name;
        bool lock;           // has a lock file
        bool held;           // someone holds the lock
        bool aged;           // last changed ten minutes ago
        std::string output;  // the temporary output it records
        bool removed;
    } cases[] = {
        {"trivane-ffmpeg.dead01", true, false, false, ".a.trivane-111111.amr", true},
        {"trivane-ffmpeg.live01", true, true, true, ".b.trivane-222222.amr", false},
        {"trivane-ffmpeg.older1", false, false, true, "", true},
        {"trivane-ffmpeg.newer1", false, false, false, "", false},
        // A record that names anything but a temporary output is not obeyed.
        {"trivane-ffmpeg.dead02", true, false, false, "precious.amr", true},
        {"someone-else.dead03", true, false, true, ".c.trivane-333333.amr", false},
    };
    std::vector<int> heldLocks;
    for (const Case& c : cases) {
        const fs::path dir = base / c.name;
        fs::create_directory(dir);
        writeFile(dir / "report.log", "x");
        if (!c.output.empty()) {
            writeFile(outputs / c.output, "partial");
            writeFile(dir / "output", (outputs / c.output).string());
        }
        if (c.lock) {
            writeFile(dir / "lock", "");
            if (c.held) {
                const int fd = open((dir / "lock").c_str(), O_RDONLY);
                ASSERT_EQ(flock(fd, LOCK_EX), 0);
                heldLocks.push_back(fd);
            }
        }
        if (c.aged) fs::last_write_time(dir, old);
    }

    TempFolder::removeAbandoned(base.path().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!fs::exists(base / c.name), c.removed);
        if (!c.output.empty()) {
            const bool temporary = c.output.find(".trivane-") != std::string::npos;
            EXPECT_EQ(!fs::exists(outputs / c.output), c.removed && temporary);
        }
    }
    for (int fd : heldLocks) close(fd);
}

TEST(TempFolder, EveryRecordedOutputGoesWithAnAbandonedFolder) {
    // One record per temporary output, made before the file itself: a name
    // recorded whose file was never made is no error.
    Scratch base;
    Scratch outputs;
    const std::vector<std::string> names = {".a b.trivane-111111.mp4", ".c\nd.trivane-222222",
                                            ".e.trivane-333333.ac3"};
    writeFile(outputs / "kept.mp4", "finished");
    setenv("TMPDIR", base.path().c_str(), 1);
    // A launcher that dies (no destructor runs) with its outputs half-made.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TempFolder folder;
        if (!folder.create()) _exit(1);
        for (const std::string& name : names) {
            if (!folder.recordOutput((outputs / name).string())) _exit(1);
            if (name != names[1]) writeFile(outputs / name, "partial");
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(fs::is_empty(base.path()));
    TempFolder::removeAbandoned(base.path().string());
    EXPECT_TRUE(fs::is_empty(base.path()));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(outputs.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"kept.mp4"});
    unsetenv("TMPDIR");
}

TEST(TempFolder, ANewFolderIsHeldUntilRemoved) {
    Scratch base;
    setenv("TMPDIR", base.path().c_str(), 1);
    {
        TempFolder folder;
        const phonetk::Result<> made = folder.create();
        ASSERT_TRUE(made) << made.failure().why();
        EXPECT_EQ(fs::path(folder.path()).parent_path(), base.path());
        // Another launcher looking now leaves it alone.
        TempFolder::removeAbandoned(base.path().string());
        EXPECT_TRUE(fs::exists(folder.path()));
        writeFile(folder.file("ffmpeg.log"), "x");
    }
    EXPECT_TRUE(fs::is_empty(base.path())) << "removed with everything in it";
    unsetenv("TMPDIR");
}
