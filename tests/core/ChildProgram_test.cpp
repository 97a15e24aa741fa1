#include "ChildProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QEventLoop.h"
#include "TempDir.h"

using phonetk::ChildProgram;

namespace {

// A private folder that is the working directory while the object lives.
struct Folder {
    Folder() {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    ~Folder() { std::filesystem::current_path(previous); }
    void write(const std::string& name, const std::string& text, int mode = 0755) const {
        std::ofstream(name) << text;
        std::filesystem::permissions(name, std::filesystem::perms(mode));
    }
    std::string read(const std::string& name) const {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempDir tmp{"childprogram"};
    std::string dir = tmp.path;
    std::filesystem::path previous;
};

ChildProgram::Result runShell(const std::string& script, std::vector<std::string>* lines = nullptr,
                              int graceMs = 3000) {
    ChildProgram p("/bin/sh", QStringList{"-c", QString::fromLatin1(script.c_str())});
    if (lines)
        p.setStatusChannel("STATUS_FD",
                           [lines](const QString& line) { lines->push_back(line.utf8()); });
    p.setGracePeriod(graceMs);
    return p.run();
}

// After a test that made the loop quit: clear it for the next test.
void clearQuit() {
    QEventLoop::postCall([] { QEventLoop::quit(0); });
    QEventLoop::exec();
}

bool noChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace

TEST(ChildProgram, OutcomeOfEachKindOfEnd) {
    Folder f;
    f.write("plain", "not a program\n", 0644);
    using O = ChildProgram::Outcome;
    const struct {
        const char* program;
        O outcome;
        int exitCode;
        int signal;
        int error;
        const char* described;
    } cases[] = {
        {"exit 0", O::Exited, 0, 0, 0, ""},
        {"exit 3", O::Exited, 3, 0, 0, "exited with status 3"},
        {"kill -KILL $$", O::Signalled, 0, SIGKILL, 0, "was ended by signal 9 (Killed)"},
        {"kill -SEGV $$", O::Signalled, 0, SIGSEGV, 0,
         "was ended by signal 11 (Segmentation fault)"},
        {"missing", O::NotStarted, 0, 0, ENOENT, "could not be started: No such file or directory"},
        {"plain", O::NotStarted, 0, 0, EACCES, "could not be started: Permission denied"},
    };
    for (const auto& c : cases) {
        const std::string p = c.program;
        const ChildProgram::Result r = p == "missing" || p == "plain"
                                           ? ChildProgram(c.program, {}).run()
                                           : runShell(c.program);
        EXPECT_EQ(r.outcome, c.outcome) << p;
        EXPECT_EQ(r.exitCode, c.exitCode) << p;
        EXPECT_EQ(r.signal, c.signal) << p;
        EXPECT_EQ(r.error, c.error) << p;
        EXPECT_FALSE(r.stopped) << p;
        EXPECT_EQ(r.succeeded(), p == "exit 0") << p;
        EXPECT_EQ(ChildProgram::describe(r).utf8(), c.described) << p;
    }
    EXPECT_TRUE(noChildLeft());
}

TEST(ChildProgram, StatusChannelIsTheOnlyExtraDescriptorAndDeliversLines) {
    Folder f;
    // A descriptor of ours that is not close-on-exec must still stay here.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    setenv("STATUS_FD", "99", 1);  // an inherited value is replaced, not doubled
    std::vector<std::string> lines;
    const auto r = runShell(
        "ls /proc/self/fd > fds.log; env | grep -c '^STATUS_FD=' > count.log; "
        "echo \"fd=$STATUS_FD\" > var.log; "
        "printf 'progress 10 20\\nerror the output exists\\n' >&3; printf 'last line, no newline' "
        ">&3",
        &lines);
    unsetenv("STATUS_FD");
    close(leaked);
    EXPECT_TRUE(r.succeeded());
    // ls's own listing of its directory shows one more descriptor, the last.
    std::string fds = f.read("fds.log");
    fds = fds.substr(0, fds.rfind('\n', fds.size() - 2) + 1);
    EXPECT_EQ(fds, "0\n1\n2\n3\n");
    EXPECT_EQ(f.read("var.log"), "fd=3\n");
    EXPECT_EQ(f.read("count.log"), "1\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"progress 10 20", "error the output exists",
                                               "last line, no newline"}));
}

TEST(ChildProgram, WithoutStatusChannelOnlyTheStandardStreamsCrossOver) {
    Folder f;
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const auto r = runShell("ls /proc/self/fd > fds.log; echo \"[${STATUS_FD-unset}]\" > var.log");
    close(leaked);
    EXPECT_TRUE(r.succeeded());
    std::string fds = f.read("fds.log");
    fds = fds.substr(0, fds.rfind('\n', fds.size() - 2) + 1);
    EXPECT_EQ(fds, "0\n1\n2\n");
    EXPECT_EQ(f.read("var.log"), "[unset]\n");
}

// The loop told to quit while a child runs: the child gets the signal that
// told it (SIGTERM for a quit without one), then SIGKILL after the grace
// period when it ignores it; it is waited for and the run says it stopped.
TEST(ChildProgram, QuitWhileRunningPassesTheSignalOnAndWaits) {
    Folder f;
    QEventLoop::installSignalHandlers();
    // The child tells this process (its parent) what to do, then waits 20 s
    // in short sleeps, so that a trapped signal is taken within 0.1 s and no
    // sleep outlives the shell (it would hold the test's output open).
    const std::string traps =
        "trap 'echo INT > got; exit 5' INT; trap 'echo HUP > got; exit 5' HUP; "
        "trap 'echo TERM > got; exit 5' TERM; ";
    const std::string wait20 = "; for i in $(seq 200); do sleep 0.1; done";
    const struct {
        const char* name;
        std::string script;
        const char* got;  // what the child saw; "" for nothing
        ChildProgram::Outcome outcome;
        int signal;
    } cases[] = {
        {"SIGTERM", traps + "kill -TERM $PPID" + wait20, "TERM\n", ChildProgram::Outcome::Exited,
         0},
        {"SIGINT", traps + "kill -INT $PPID" + wait20, "INT\n", ChildProgram::Outcome::Exited, 0},
        {"SIGHUP", traps + "kill -HUP $PPID" + wait20, "HUP\n", ChildProgram::Outcome::Exited, 0},
        {"quit()", traps + "echo quit >&3" + wait20, "TERM\n", ChildProgram::Outcome::Exited, 0},
        {"SIGTERM ignored", "trap '' TERM; kill -TERM $PPID; exec sleep 20", "",
         ChildProgram::Outcome::Signalled, SIGKILL},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("got");
        std::vector<std::string> lines;
        ChildProgram p("/bin/sh", QStringList{"-c", QString::fromLatin1(c.script.c_str())});
        p.setStatusChannel("STATUS_FD", [](const QString& line) {
            if (line == "quit") QEventLoop::quit(0);
        });
        p.setGracePeriod(500);
        const auto start = std::chrono::steady_clock::now();
        const auto r = p.run();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(r.stopped) << c.name;
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.signal, c.signal) << c.name;
        if (r.outcome == ChildProgram::Outcome::Exited) {
            EXPECT_EQ(r.exitCode, 5) << c.name;
        }
        EXPECT_EQ(f.read("got"), c.got) << c.name;
        EXPECT_LT(took, std::chrono::seconds(5)) << c.name;
        EXPECT_TRUE(QEventLoop::quitRequested()) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;
        clearQuit();
    }
    QEventLoop::restoreSignalHandlers();
}

// stop() from code that runs during the wait (here a status line's callback)
// ends the child as a quit would, SIGTERM and then SIGKILL after the grace
// period, but leaves the loop running; the same program runs again after.
TEST(ChildProgram, StopEndsTheChildWithoutQuittingTheLoop) {
    Folder f;
    const std::string wait20 = "; for i in $(seq 200); do sleep 0.1; done";
    const struct {
        const char* name;
        std::string script;
        const char* got;
        ChildProgram::Outcome outcome;
        int exitCode;
        int signal;
    } cases[] = {
        {"takes SIGTERM", "trap 'echo TERM > got; exit 5' TERM; echo stop >&3" + wait20, "TERM\n",
         ChildProgram::Outcome::Exited, 5, 0},
        {"ignores SIGTERM", "trap '' TERM; echo stop >&3; exec sleep 20", "",
         ChildProgram::Outcome::Signalled, 0, SIGKILL},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("got");
        ChildProgram p("/bin/sh", QStringList{"-c", QString::fromLatin1(c.script.c_str())});
        p.setStatusChannel("STATUS_FD", [&p](const QString& line) {
            if (line == "stop") p.stop();
        });
        p.setGracePeriod(300);
        const auto r = p.run();
        EXPECT_TRUE(r.stopped) << c.name;
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.signal, c.signal) << c.name;
        EXPECT_EQ(f.read("got"), c.got) << c.name;
        EXPECT_FALSE(QEventLoop::quitRequested()) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;

        // A stop asked for outside a run is no stop of the next one.
        p.stop();
        ChildProgram again("/bin/sh", QStringList{"-c", "exit 0"});
        again.stop();
        const auto next = again.run();
        EXPECT_TRUE(next.succeeded()) << c.name;
        EXPECT_FALSE(next.stopped) << c.name;
    }
}

// While a child runs no posted call runs: a handler is never entered twice.
TEST(ChildProgram, PostedCallsWaitUntilTheChildEnded) {
    int calls = 0;
    QEventLoop::postCall([&] { ++calls; });
    runShell("sleep 0.2");
    EXPECT_EQ(calls, 0);
    QEventLoop::processEvents();
    EXPECT_EQ(calls, 1);
}

// Lines reach the callback as the child wrote their bytes, one character
// each: a file name in any encoding survives (the reader decides how it
// shows).
TEST(ChildProgram, StatusLinesArriveAsTheirBytes) {
    std::vector<std::string> lines;
    ChildProgram p("/bin/sh",
                   QStringList{"-c",
                               "printf 'error m\\303\\272sica\\nerror m\\372sica\\nerror "
                               "\\377\\376\\000x' >&3"});
    p.setStatusChannel("STATUS_FD", [&lines](const QString& line) {
        lines.emplace_back(line.latin1(), static_cast<size_t>(line.length()));
    });
    EXPECT_TRUE(p.run().succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"error m\xc3\xbasica", "error m\xfasica",
                                               std::string("error \xff\xfe\0x", 10)}));
}

namespace {

// This process's disposition of sig set to handler while the object lives.
struct Disposition {
    Disposition(int sig, void (*handler)(int)) : sig(sig) {
        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &previous);
    }
    ~Disposition() { sigaction(sig, &previous, nullptr); }
    int sig;
    struct sigaction previous {};
};

// These signals blocked in this thread while the object lives.
struct Blocked {
    explicit Blocked(std::initializer_list<int> signals) {
        sigset_t set;
        sigemptyset(&set);
        for (int s : signals) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~Blocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    sigset_t previous;
};

void onSignal(int) {}

// The signals a child started with: the masks of /proc/<pid>/status
// ("SigBlk", "SigIgn"), signal n as bit n - 1.
std::pair<uint64_t, uint64_t> childSignals(ChildProgram::Result* r = nullptr) {
    Folder f;
    // The shell becomes cat: the masks are those the program started with.
    const auto result = runShell("exec cat /proc/self/status > status.log");
    if (r) *r = result;
    std::istringstream in(f.read("status.log"));
    uint64_t blocked = ~0ull, ignored = ~0ull;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
    }
    return {blocked, ignored};
}

}  // namespace

// Whatever this process ignores, catches or blocks, the child starts with
// every signal at its default and none blocked. (The C library keeps its own
// two internal signals, 32 and 33, for itself: they are compared with a
// child started from a clean state.)
TEST(ChildProgram, ChildStartsWithDefaultSignalsAndNoneBlocked) {
    const auto clean = childSignals();
    EXPECT_EQ(clean.first, 0u);
    EXPECT_EQ(clean.second & 0x7fffffffu, 0u);  // none of signals 1-31
    ChildProgram::Result r;
    {
        const Disposition ignoredUsr1(SIGUSR1, SIG_IGN), ignoredQuit(SIGQUIT, SIG_IGN),
            ignoredPipe(SIGPIPE, SIG_IGN), ignoredChld(SIGCHLD, SIG_IGN),
            caughtUsr2(SIGUSR2, onSignal), caughtWinch(SIGWINCH, onSignal);
        const Blocked blocked{SIGTERM, SIGINT, SIGUSR2, SIGALRM};
        EXPECT_EQ(childSignals(&r), clean);
    }
    EXPECT_EQ(r.outcome, ChildProgram::Outcome::Lost);  // SIGCHLD was ignored here: see below
}

// With SIGCHLD ignored the system reaps children unasked and the wait
// fails: how the child ended is unknown, which is a failure with its reason,
// never a success. (The program itself starts with SIGCHLD at its default.)
TEST(ChildProgram, WaitThatFailsIsAFailureWithItsReason) {
    const Disposition ignored(SIGCHLD, SIG_IGN);
    for (const char* script : {"exit 3", "exit 0", "kill -KILL $$", "sleep 0.2; exit 1"}) {
        const auto r = runShell(script);
        EXPECT_EQ(r.outcome, ChildProgram::Outcome::Lost) << script;
        EXPECT_FALSE(r.succeeded()) << script;
        EXPECT_FALSE(r.stopped) << script;
        EXPECT_EQ(r.error, ECHILD) << script;
        EXPECT_EQ(ChildProgram::describe(r).utf8(), "could not be waited for: No child processes")
            << script;
    }
}

// The child's environment may differ from this process's by a variable set
// or removed; its standard streams may be cut off (/dev/null) for a child
// that must neither read the terminal nor write over it.
TEST(ChildProgram, EnvironmentChangesAndNullStreamsReachOnlyTheChild) {
    Folder f;
    f.write("child",
            "#!/bin/sh\n"
            "echo \"${CP_SET-unset} ${CP_GONE-unset} ${CP_KEPT-unset}\" > env\n"
            "in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1)\n"
            "err=$(readlink /proc/$$/fd/2)\n"
            "printf '%s\\n%s\\n%s\\n' \"$in\" \"$out\" \"$err\" > fds\n");
    setenv("CP_GONE", "inherited", 1);
    setenv("CP_KEPT", "kept", 1);
    const struct {
        const char* name;
        bool nullInput, nullOutput;
        bool statusChannel;
    } cases[] = {
        {"plain", false, false, false},
        {"null input", true, false, false},
        {"null output", false, true, false},
        {"both, with a status channel", true, true, true},
    };
    const std::string ownIn = std::filesystem::read_symlink("/proc/self/fd/0").string();
    const std::string ownOut = std::filesystem::read_symlink("/proc/self/fd/1").string();
    const std::string ownErr = std::filesystem::read_symlink("/proc/self/fd/2").string();
    for (const auto& c : cases) {
        ChildProgram child("./child", {});
        child.setEnvironmentVariable("CP_SET", "value");
        child.setEnvironmentVariable("CP_GONE", nullptr);
        child.setNullInput(c.nullInput);
        child.setNullOutput(c.nullOutput);
        if (c.statusChannel) child.setStatusChannel("CP_STATUS", [](const QString&) {});
        ASSERT_TRUE(child.run().succeeded()) << c.name;
        EXPECT_EQ(f.read("env"), "value unset kept\n") << c.name;
        EXPECT_EQ(f.read("fds"), (c.nullInput ? std::string("/dev/null") : ownIn) + "\n" +
                                     (c.nullOutput ? std::string("/dev/null") : ownOut) + "\n" +
                                     (c.nullOutput ? std::string("/dev/null") : ownErr) + "\n")
            << c.name;
    }
    // This process's own environment is as it was.
    EXPECT_STREQ(getenv("CP_GONE"), "inherited");
    EXPECT_EQ(getenv("CP_SET"), nullptr);
    unsetenv("CP_GONE");
    unsetenv("CP_KEPT");
}
