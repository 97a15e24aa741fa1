// Starting, waiting for and ending child processes: what the child gets
// (arguments, environment, descriptors), how a failed start and a lost child
// are told, and the ways a child is ended.
#include "ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"

using phonetk::ChildProcess;

namespace {

// A private folder that is the working directory while the object lives.
struct Folder {
    Folder() : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(tmp.path);
    }
    ~Folder() { std::filesystem::current_path(previous); }
    std::string read(const std::string& name) const {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& text, int mode) const {
        std::ofstream(name) << text;
        std::filesystem::permissions(name, std::filesystem::perms(mode));
    }
    TempDir tmp{"childprocess"};
    std::filesystem::path previous;
};

ChildProcess::Options withDeathSignal(bool on) {
    ChildProcess::Options o;
    o.dieWithParent = on;
    return o;
}

// Runs a shell script to its end; its ending.
ChildProcess::Ending sh(const std::string& script, const ChildProcess::Options& o = {}) {
    auto child = ChildProcess::start("/bin/sh", {"-c", script}, o);
    EXPECT_TRUE(child) << child.failure().why();
    if (!child) return {};
    auto ended = child->wait();
    EXPECT_TRUE(ended) << ended.failure().why();
    return ended ? ended.value() : ChildProcess::Ending{};
}

bool gone(pid_t pid) {
    // Gone, or a zombie its new parent has still to reap.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    return !(stat >> pidField >> name >> state) || state == "Z";
}

}  // namespace

TEST(ChildProcess, EndingsReadAsTheyHappened) {
    const struct {
        const char* script;
        bool exited;
        int code;
        int signal;
        int shellStatus;
    } cases[] = {
        {"exit 0", true, 0, 0, 0},
        {"exit 3", true, 3, 0, 3},
        {"kill -TERM $$", false, 0, SIGTERM, 128 + SIGTERM},
        {"kill -KILL $$", false, 0, SIGKILL, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        const ChildProcess::Ending e = sh(c.script);
        EXPECT_EQ(e.exited(), c.exited) << c.script;
        EXPECT_EQ(e.signalled(), !c.exited) << c.script;
        if (c.exited) {
            EXPECT_EQ(e.exitCode(), c.code) << c.script;
        } else {
            EXPECT_EQ(e.signal(), c.signal) << c.script;
        }
        EXPECT_EQ(e.shellStatus(), c.shellStatus) << c.script;
    }
}

TEST(ChildProcess, AFailedStartSaysWhyWithItsErrno) {
    Folder f;
    f.write("plain", "not a program\n", 0755);
    f.write("closed", "#!/bin/sh\nexit 0\n", 0644);
    const struct {
        const char* program;
        int error;
    } cases[] = {{"./missing", ENOENT},
                 {"./closed", EACCES},
                 {"./plain", ENOEXEC},
                 {"sh", ENOENT}};  // never searched for on PATH
    for (bool deathSignal : {false, true}) {
        for (const auto& c : cases) {
            const auto child = ChildProcess::start(c.program, {}, withDeathSignal(deathSignal));
            ASSERT_FALSE(child) << c.program;
            EXPECT_EQ(child.failure().error(), c.error) << c.program;
            EXPECT_EQ(child.failure().why(),
                      std::string("cannot start ") + c.program + ": " + std::strerror(c.error))
                << c.program;
        }
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child of a failed start was left";
}

// Arguments reach the child as given; the environment is the one given, or
// this process's; the standard streams are the descriptors given; the
// channel is descriptor 3 and nothing else crosses over, close-on-exec or
// not, whatever numbers the given descriptors had.
TEST(ChildProcess, ChildGetsWhatWasAskedForAndNothingElse) {
    Folder f;
    const int leaked = open("/dev/null", O_RDONLY);  // not close-on-exec
    ASSERT_GE(leaked, 3);
    const int input = open("in.txt", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(write(input, "typed\n", 6), 6);
    for (bool deathSignal : {false, true}) {
        SCOPED_TRACE(deathSignal ? "with death signal" : "without");
        lseek(input, 0, SEEK_SET);
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int channel[2];
        ASSERT_EQ(pipe2(channel, O_CLOEXEC), 0);
        const std::vector<std::string> env{"ONLY=this one"};
        ChildProcess::Options o = withDeathSignal(deathSignal);
        o.environment = &env;
        o.stdinFd = input;
        o.stdoutFd = out;
        o.stderrFd = err;
        o.channelFd = channel[1];
        const std::string script =
            "read line; echo \"$line $1 [$2] $ONLY ${HOME-unset}\"; echo oops >&2; "
            "echo status >&3; ls /proc/$$/fd | sort -n | tr '\\n' ' '";
        auto child = ChildProcess::start("/bin/sh", {"-c", script, "sh", "one", "two words"}, o);
        close(out);
        close(err);
        close(channel[1]);
        ASSERT_TRUE(child) << child.failure().why();
        EXPECT_TRUE(child->wait());
        char buffer[64] = {};
        EXPECT_EQ(read(channel[0], buffer, sizeof buffer - 1), 7);
        close(channel[0]);
        EXPECT_STREQ(buffer, "status\n");
        const std::string listing = f.read("out.txt");
        EXPECT_EQ(listing, "typed one [two words] this one unset\n0 1 2 3 ");
        EXPECT_EQ(f.read("err.txt"), "oops\n");
    }
    // Without the options: this process's environment and streams, no 3.
    setenv("CHILD_PROCESS_TEST", "inherited", 1);
    const ChildProcess::Ending e =
        sh("[ \"$CHILD_PROCESS_TEST\" = inherited ] && [ ! -e /proc/$$/fd/3 ] && "
           "[ ! -e /proc/$$/fd/" +
           std::to_string(leaked) + " ]");
    unsetenv("CHILD_PROCESS_TEST");
    EXPECT_TRUE(e.exited() && e.exitCode() == 0);
    close(leaked);
    close(input);
}

// The descriptors given may already sit where the child wants others: each
// still ends up in its own place.
TEST(ChildProcess, DescriptorsAlreadyInPlaceOrCrossedStayRight) {
    Folder f;
    // The channel given as descriptor 1 and the standard output as 3.
    const int savedOut = dup(1);
    const int savedThree = fcntl(3, F_DUPFD_CLOEXEC, 10);  // may be -1: 3 closed
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(dup2(channel[1], 1), 1);
    ASSERT_EQ(dup2(out, 3), 3);
    ChildProcess::Options o;
    o.stdoutFd = 3;
    o.channelFd = 1;
    auto child = ChildProcess::start("/bin/sh", {"-c", "echo out; echo channel >&3"}, o);
    dup2(savedOut, 1);
    close(savedOut);
    if (savedThree >= 0) {
        dup2(savedThree, 3);
        close(savedThree);
    } else {
        close(3);
    }
    close(out);
    close(channel[1]);
    ASSERT_TRUE(child) << child.failure().why();
    EXPECT_TRUE(child->wait());
    char buffer[64] = {};
    EXPECT_GT(read(channel[0], buffer, sizeof buffer - 1), 0);
    close(channel[0]);
    EXPECT_STREQ(buffer, "channel\n");
    EXPECT_EQ(f.read("out.txt"), "out\n");
}

// poll() tells a running child from an ended one; a wait a signal
// interrupts goes on.
TEST(ChildProcess, PollAndAnInterruptedWait) {
    auto child = ChildProcess::start("/bin/sh", {"-c", "sleep 0.3; exit 4"}, {});
    ASSERT_TRUE(child);
    auto running = child->poll();
    ASSERT_TRUE(running);
    EXPECT_FALSE(running.value().has_value());
    EXPECT_TRUE(child->running());

    // SIGALRM every 20 ms, without SA_RESTART: waitpid fails with EINTR.
    struct sigaction sa {
    }, previous{};
    sa.sa_handler = [](int) {};
    sigaction(SIGALRM, &sa, &previous);
    itimerval every{{0, 20000}, {0, 20000}}, off{};
    setitimer(ITIMER_REAL, &every, nullptr);
    const auto ended = child->wait();
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    ASSERT_TRUE(ended) << ended.failure().why();
    EXPECT_EQ(ended->exitCode(), 4);
    EXPECT_FALSE(child->running());
}

// With SIGCHLD ignored the system reaps the child unasked: the wait fails,
// and how it ended is unknown rather than a success.
TEST(ChildProcess, ALostChildIsAFailure) {
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &previous);
    auto child = ChildProcess::start("/bin/sh", {"-c", "exit 0"}, {});
    ASSERT_TRUE(child);
    const auto ended = child->wait();
    sigaction(SIGCHLD, &previous, nullptr);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.failure().error(), ECHILD);
    EXPECT_EQ(ended.failure().why(), "could not be waited for: No child processes");
    EXPECT_FALSE(child->running());
}

// stop(): the signal asked for, then SIGKILL when the grace time is over.
TEST(ChildProcess, StopSignalsThenKills) {
    Folder f;
    const struct {
        const char* name;
        const char* script;
        int signal;
        int shellStatus;
    } cases[] = {
        {"takes SIGTERM",
         "trap 'echo TERM > got; exit 7' TERM; echo > ready; "
         "for i in $(seq 100); do sleep 0.1; done",
         SIGTERM, 7},
        {"takes SIGINT",
         "trap 'echo INT > got; exit 8' INT; echo > ready; "
         "for i in $(seq 100); do sleep 0.1; done",
         SIGINT, 8},
        {"ignores SIGTERM", "trap '' TERM; echo > ready; exec sleep 10", SIGTERM, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("ready");
        auto child = ChildProcess::start("/bin/sh", {"-c", c.script}, {});
        ASSERT_TRUE(child) << c.name;
        for (int i = 0; i < 500 && !std::filesystem::exists("ready"); ++i) usleep(10000);
        const auto ended = child->stop(c.signal, 300);
        ASSERT_TRUE(ended) << c.name;
        EXPECT_EQ(ended->shellStatus(), c.shellStatus) << c.name;
        EXPECT_TRUE(gone(child->pid())) << c.name;
    }
}

// A child started to die with its parent is killed when the parent dies,
// even by SIGKILL; one started without goes on.
TEST(ChildProcess, DeathSignalEndsTheChildWithItsParent) {
    Folder f;
    for (bool deathSignal : {true, false}) {
        std::filesystem::remove("pid");
        const pid_t parent = fork();
        if (parent == 0) {
            auto child = ChildProcess::start(
                "/bin/sh", {"-c", "echo $$ > pid.tmp; mv pid.tmp pid; exec sleep 5"},
                withDeathSignal(deathSignal));
            if (!child) _exit(1);
            pause();
            _exit(0);
        }
        ASSERT_GT(parent, 0);
        for (int i = 0; i < 500 && !std::filesystem::exists("pid"); ++i) usleep(10000);
        ASSERT_TRUE(std::filesystem::exists("pid"));
        const pid_t child = std::stoi(f.read("pid"));
        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        bool ended = false;
        // Killed at once; the other given a fifth of a second to go.
        for (int i = 0; i < (deathSignal ? 500 : 20) && !(ended = gone(child)); ++i) usleep(10000);
        EXPECT_EQ(ended, deathSignal) << (deathSignal ? "with" : "without") << " death signal";
        if (!ended) kill(child, SIGKILL);
    }
}
