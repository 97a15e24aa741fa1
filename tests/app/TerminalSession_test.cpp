// The real program in a terminal (tmux), driven by keys like a user would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BrowserRows.h"
#include "TmuxSession.h"

namespace fs = std::filesystem;

namespace {

// Recorded converter runs: the argument lists.
std::vector<std::vector<std::string>> converterRuns(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::vector<std::string>> runs;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> args(static_cast<size_t>(std::atoi(line.c_str())));
        for (std::string& a : args) std::getline(in, a, '\0');
        std::getline(in, line);  // fds:...
        runs.push_back(args);
    }
    return runs;
}

// The sandbox laid out like a staged Trivane, with the recording converter as
// ./ffmpeg and a little media tree.
struct TerminalSession : TmuxSession {
    void SetUp() override {
        TmuxSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::ofstream(box + "/Trivane.cfg") << "[CONFIG]\nINSTALLED = yes\n";
        fs::copy_file(RECORDING_CONVERTER, box + "/ffmpeg");
        fs::create_directories(box + "/media/out");
        std::ofstream(box + "/media/clip.mov") << "not really a video";
    }

    void down(int n) {
        for (int i = 0; i < n; ++i) keys("Down");
    }

    void startTrivane(const std::string& extra = "") {
        type("PHONETK_RESOURCES=" + std::string(ART_DIR) + "/res RECORD_FILE=" + box +
             "/record QWS_DISPLAY=terminal " + extra + " " + TRIVANE_EXECUTABLE + "; echo EXIT=$?");
        keys("Enter");
    }
    // Walks a file browser from "/" down to dir. A listing starts with no
    // row highlighted: the first Down highlights the first row. The keys are
    // only sent: the caller holds a FolderWalkLock until the screen shows
    // that they have been taken.
    void walkTo(const fs::path& dir) {
        for (const int row : rowsFromRoot(dir)) {
            ASSERT_GE(row, 0) << dir;
            down(row + 1);
            keys("Enter");
        }
    }
};

}  // namespace

TEST_F(TerminalSession, OpenSaveEncodeAndExitRestoresTheShell) {
    startTrivane();
    ASSERT_TRUE(waitFor({"Trivane", "Input file", "Menu", "Exit", "F1/Ctrl-O"})) << screen();

    keys("F1");  // the options menu
    ASSERT_TRUE(waitFor({"Encode", "Open"})) << screen();
    keys("Down Enter");  // Open
    ASSERT_TRUE(waitFor({"..", "Accept", "Reject"})) << screen();
    {
        const FolderWalkLock still;
        walkTo(box + "/media");
        ASSERT_TRUE(waitFor({"clip.mov", "out"})) << screen();
    }
    down(browserRow(box + "/media", "clip.mov") + 1);
    keys("C-o");  // Accept, by the left soft key's other key
    ASSERT_TRUE(waitFor("clip.mov")) << screen();
    keys("Enter");  // closes the confirmation
    ASSERT_TRUE(waitFor("Menu")) << screen();

    keys("F1 Down Down Enter");  // Save as...
    ASSERT_TRUE(waitFor({"..", "Accept", "Reject"})) << screen();
    keys("Down");  // from the name field to the list
    {
        const FolderWalkLock still;
        walkTo(box + "/media/out");
        keys("Right");  // back to the name field
        type("result.avi");
        ASSERT_TRUE(waitFor("result.avi")) << screen();
    }
    keys("F1 Enter");  // Accept, close the confirmation
    ASSERT_TRUE(waitFor({"Output file", "Menu"})) << screen();

    keys("F1 Enter");  // Encode: its formats open on MP4
    ASSERT_TRUE(waitFor({"MP4", "AVI", "3GP"})) << screen();
    keys("Down Enter");
    const std::string record = box + "/record";
    for (int i = 0; i < 200 && converterRuns(record).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto runs = converterRuns(record);
    ASSERT_EQ(runs.size(), 1u) << screen();
    EXPECT_EQ(runs[0], (std::vector<std::string>{"-i", box + "/media/clip.mov", "-f", "avi",
                                                 box + "/media/out/result.avi"}));

    ASSERT_TRUE(waitFor("Exit")) << screen();
    keys("F2");  // Exit
    ASSERT_TRUE(waitFor({"EXIT=0", "READY$"})) << screen();
    const std::string after = screen();
    EXPECT_EQ(after.find("Input file"), std::string::npos)
        << after;  // the alternate screen is gone
}

TEST_F(TerminalSession, TermAndHangupSignalsGiveTheTerminalBack) {
    type("stty -g > before");
    keys("Enter");
    for (int sig : {SIGTERM, SIGHUP}) {
        type("printf '\\033[2J\\033[H'");  // clears the pane of the last round's output
        keys("Enter");
        tmux("clear-history -t 0");
        startTrivane();
        ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
        // the program is the only child of the pane's shell
        const std::string shell = tmux("display-message -p -t 0 '#{pane_pid}'");
        const int pid =
            std::atoi(run("pgrep -P " + std::to_string(std::atoi(shell.c_str()))).c_str());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0);
        ASSERT_TRUE(waitFor("EXIT=0")) << sig << screen();
        type("stty -g > after; cmp before after && echo SAME" + std::to_string(sig));
        keys("Enter");
        ASSERT_TRUE(waitFor(std::vector<std::string>{"SAME" + std::to_string(sig)})) << screen();
        EXPECT_EQ(screen().find("Input file"), std::string::npos);
    }
}

TEST_F(TerminalSession, ResizingRedrawsOrExplainsWhatIsMissing) {
    startTrivane();
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    tmux("resize-window -t 0 -x 28 -y 30");
    ASSERT_TRUE(waitFor({"Terminal too small", "28x30"})) << screen();
    // Tiny: a shorter wording, broken between words, nothing scrolled away.
    tmux("resize-window -t 0 -x 16 -y 4");
    ASSERT_TRUE(waitFor("16x4")) << screen();
    const std::string tiny = tmux("capture-pane -p -t 0");
    EXPECT_NE(tiny.find("Terminal too"), std::string::npos) << tiny;
    EXPECT_NE(tiny.find("small: needs"), std::string::npos) << tiny;
    EXPECT_NE(tiny.find("30x20, has 16x4"), std::string::npos) << tiny;
    EXPECT_EQ(screen().find("Input file"), std::string::npos);
    tmux("resize-window -t 0 -x 30 -y 20");  // just fits: no room for the key line
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    EXPECT_EQ(screen().find("Ctrl-C"), std::string::npos);
    keys("F2");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}

TEST_F(TerminalSession, EscapeClosesDialogsCursorKeepsLettersCtrlLRedraws) {
    startTrivane();
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();

    keys("F1 Down Enter");  // Open
    ASSERT_TRUE(waitFor({"..", "Accept", "Reject"})) << screen();
    keys("Escape");  // as Reject
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    EXPECT_EQ(screen().find("Accept"), std::string::npos) << screen();

    keys("F1 Down Down Enter");  // Save as...: the name field has the cursor
    ASSERT_TRUE(waitFor({"Accept", "Reject"})) << screen();
    type("hello");
    keys("Left Left");  // the cursor on the second "l"
    ASSERT_TRUE(waitFor("hello")) << screen();
    keys("Escape");
    ASSERT_TRUE(waitFor("Rejected")) << screen();
    keys("Enter");
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    EXPECT_EQ(screen().find("hello"), std::string::npos) << screen();

    // Another program writes over the screen; Ctrl-L puts it right.
    const std::string tty = tmux("display-message -p -t 0 '#{pane_tty}'");
    std::ofstream(tty.substr(0, tty.find('\n'))) << "\x1b[5;5HSCRIBBLE" << std::flush;
    ASSERT_TRUE(waitFor("SCRIBBLE")) << screen();
    keys("C-l");
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = screen().find("SCRIBBLE") == std::string::npos;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << screen();
    EXPECT_TRUE(waitFor({"Input file", "Menu", "F1/Ctrl-O"})) << screen();

    // Escape in the main window does not end the program.
    keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(screen().find("EXIT="), std::string::npos) << screen();
    keys("F2");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}

// The character picker in the terminal: its cells line up with the
// terminal's, so each page reads as rows of characters, and a name entered
// with the arrows, Enter and the soft keys alone is the name stored.
TEST_F(TerminalSession, CharacterPickerReadsAsRowsOfCharactersAndEntersAName) {
    startTrivane();
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    keys("F1 Down Down Enter");  // Save as...: the name field has the cursor
    ASSERT_TRUE(waitFor({"Accept", "Reject"})) << screen();
    keys("Enter");  // the picker
    ASSERT_TRUE(waitFor({"abc   ABC   123   \xC3\xA0\xC3\xA9    \xC3\x80\xC3\x89",
                         "a  b  c  d  e  f  g  h  i  j", "k  l  m  n  o  p  q  r  s  t",
                         "u  v  w  x  y  z", "Space", "Delete", "Done", "Back"}))
        << screen();
    keys("Up Right Down Down Right Enter");  // N
    keys("Up Up Right Right");               // the accented letters
    ASSERT_TRUE(waitFor({"\xC3\xA0  \xC3\xA1  \xC3\xA2  \xC3\xA3  \xC3\xA4", "\xC3\xBF  \xC3\x9F"}))
        << screen();
    keys("Down Right Right Right Enter");                        // é
    keys("Up Up Left Left Enter");                               // the Space action
    keys("Down Left Down Right Right Right Right Right Enter");  // 9
    ASSERT_TRUE(waitFor({"0  1  2  3  4  5  6  7  8  9", "N\xC3\xA9 9"})) << screen();
    keys("F1");  // Done
    ASSERT_TRUE(waitFor({"Accept", "Reject"})) << screen();
    EXPECT_EQ(screen().find("Space"), std::string::npos) << screen();
    keys("F1");  // Accept: the confirmation shows the name
    ASSERT_TRUE(waitFor("//N\xC3\xA9 9")) << screen();
    keys("Enter F2");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}

// A failed conversion in the terminal: the reason in the window's usual
// message box once the converter has given the terminal back; OK closes it
// and the program carries on.
TEST_F(TerminalSession, FailedConversionSaysWhyInABox) {
    struct Case {
        const char* converter;         // script for ./ffmpeg; null: no ./ffmpeg at all
        std::vector<std::string> box;  // words of the box's text (it wraps)
    };
    const Case cases[] = {
        {nullptr, {"Conversion failed:", "./ffmpeg", "missing;", "./install.sh"}},
        {"#!/bin/sh\necho 'error out.mp4 already exists' >&\"$TRIVANE_STATUS_FD\"\nexit 1\n",
         {"Conversion failed:", "out.mp4", "already", "exists"}},
        {"#!/bin/sh\nexit 3\n", {"Conversion failed:", "./ffmpeg", "exited", "status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.back());
        fs::remove(box + "/ffmpeg");
        if (c.converter) {
            std::ofstream(box + "/ffmpeg") << c.converter;
            fs::permissions(box + "/ffmpeg", fs::perms(0755));
        }
        tmux("send-keys -t 0 C-c");
        ASSERT_TRUE(waitFor("READY$")) << screen();
        tmux("send-keys -t 0 clear Enter");
        startTrivane();
        ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
        keys("F1 Enter Enter");  // Encode -> MP4
        ASSERT_TRUE(waitFor(c.box)) << screen();
        keys("Enter");  // OK
        ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
        EXPECT_EQ(screen().find("Conversion failed"), std::string::npos) << screen();
        keys("F2");
        ASSERT_TRUE(waitFor("EXIT=0")) << screen();
    }
}

// The conversion on the terminal's phone screen: the progress view while the
// converter runs (no stepping aside for it), Esc half-way stops it and says
// so, and Trivane goes on; the converter writes nothing over the screen.
TEST_F(TerminalSession, ProgressViewAndCancelHalfWay) {
    std::ofstream(box + "/ffmpeg")
        << "#!/bin/sh\n"
           "echo 'the converter talking' >&2\n"
           "i=0\n"
           "while [ $i -lt 600 ]; do\n"
           "  echo \"progress $((i * 100)) 60000\" >&\"$TRIVANE_STATUS_FD\"\n"
           "  i=$((i + 1)); sleep 0.1\n"
           "done\n"
           "touch finished\n";
    fs::permissions(box + "/ffmpeg", fs::perms(0755));
    startTrivane();
    ASSERT_TRUE(waitFor({"Input file", "Menu"})) << screen();
    keys("F1 Enter Enter");  // Encode -> MP4
    ASSERT_TRUE(waitFor({"Converting", "MP4", "Time spent", "Time left", "Cancel"})) << screen();
    ASSERT_TRUE(waitFor("3%")) << screen();  // half-way enough: under way, far from done
    EXPECT_EQ(screen().find("the converter talking"), std::string::npos) << screen();
    keys("Escape");
    ASSERT_TRUE(waitFor("Conversion stopped.")) << screen();
    EXPECT_FALSE(fs::exists(box + "/finished"));
    keys("Enter");  // OK
    ASSERT_TRUE(waitFor({"Input file", "Menu", "Exit"})) << screen();
    EXPECT_EQ(screen().find("Converting"), std::string::npos) << screen();
    keys("F2");  // Exit: Trivane was still running
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}
