// The real program on a private headless Wayland desktop (sway), seen and
// driven from outside as a user would: screenshots of the output (grim)
// against the reference pictures, keys from a virtual keyboard (wtype)
// through Open, Save as... and Encode > MP4, with the real converter
// launcher, and the file checked with ffprobe; the compositor's log for
// when Trivane asks for the on-screen keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "OnADesktop.h"
#include "WaylandSession.h"

namespace {

class TrivaneOnWayland : public TrivaneOnADesktop {
protected:
    // Verbose: its log says when a client enables a text input.
    static void SetUpTestSuite() { session_ = new WaylandSession(WaylandSession::Log::Verbose); }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }
    Desktop& desktop() const override { return *session_; }
    std::string desktopName() const override { return "wayland"; }

    // In the sanitizer build, no leak check at the end: SDL 2.26 gives every
    // Wayland window OpenGL (Mesa, in software here) and unloads it at
    // SDL_Quit, leaving Mesa's process-wide allocations with no library left
    // to name them by. The address checks stay on.
    void startTrivane(const std::vector<std::string>& environment = {}) {
        start(environment, "detect_leaks=0");
    }

    // Whether Trivane's text input (the on-screen keyboard) is enabled, as
    // the compositor last logged it; waits up to about five seconds for it
    // to be as wanted.
    bool textInputEnabled(bool wanted) const {
        bool enabled = false;
        for (int i = 0; i < 50; ++i) {
            const std::string log = session_->log();
            const size_t on = log.rfind("Enabling text input");
            const size_t off = log.rfind("Disabling text input");
            enabled = on != std::string::npos && (off == std::string::npos || on > off);
            if (enabled == wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return enabled;
    }

    static WaylandSession* session_;
};

WaylandSession* TrivaneOnWayland::session_ = nullptr;

}  // namespace

TEST_F(TrivaneOnWayland, ShownAtTwiceTheSizeDrivenByKeysItConvertsAndEndsWhenClosed) {
    makeClip("clip.mp4", 1);
    ASSERT_NO_FATAL_FAILURE(startTrivane());

    // The main window, its options menu and the video formats, as the
    // offscreen tests draw them, each phone pixel a 2x2 block.
    ASSERT_TRUE(showsReference("main_window")) << box_.read("trivane.out");
    int mixed = -1;
    phone(desktop().screenshot(), &mixed);
    EXPECT_EQ(mixed, 0);
    press({"F1"});
    EXPECT_TRUE(showsReference("main_window_menu"));
    press({"Return"});
    EXPECT_TRUE(showsReference("main_window_formats"));
    press({"F2", "F2"});
    EXPECT_TRUE(showsReference("main_window"));

    open("clip.mp4");
    saveAs(media_ / "out", "wayland.mp4");
    encodeMp4();
    expectMp4(media_ / "out" / "wayland.mp4");
    // Done: the progress has gone from the title, no message box came up.
    EXPECT_EQ(titleBecomes("Trivane"), "Trivane");
    EXPECT_TRUE(showsMainWindow());
    EXPECT_TRUE(temporariesIn(media_ / "out").empty());

    // Closed by the compositor: the program ends with status 0.
    closeAndExpectExitZero();
}

// While it converts, the phone screen carries the progress view and the
// title the progress; Cancel half-way stops the conversion, says so and
// leaves nothing, and Trivane goes on until its window is closed.
TEST_F(TrivaneOnWayland, TheProgressViewIsOnThePhoneAndCancelStopsTheConversion) {
    makeClip("long.mp4", 20);
    ASSERT_NO_FATAL_FAILURE(startTrivane({pacedConverter()}));
    ASSERT_TRUE(showsReference("main_window")) << box_.read("trivane.out");
    open("long.mp4");
    saveAs(media_ / "out", "stopped.mp4");
    seeItConvertAndCancel(media_ / "out" / "stopped.mp4");

    press({"Return"});  // OK: the main window again
    EXPECT_TRUE(showsMainWindow());
    EXPECT_TRUE(running());
    closeAndExpectExitZero();
}

// The compositor's on-screen keyboard is asked for while the name field has
// the focus, and only then; typed characters reach the field all the same
// while the list has the focus and while the character picker is open.
TEST_F(TrivaneOnWayland, TheOnScreenKeyboardFollowsTheNameFieldAndTypingReachesItEitherWay) {
    makeClip("clip.mp4", 1);
    ASSERT_NO_FATAL_FAILURE(startTrivane());
    ASSERT_TRUE(showsReference("main_window")) << box_.read("trivane.out");
    EXPECT_FALSE(textInputEnabled(false)) << "the main window";

    // Open: a list, no field.
    press({"F1", "Down", "Return"});
    EXPECT_FALSE(textInputEnabled(false)) << "the open dialog";
    press({"F2"});  // Reject
    open("clip.mp4");

    // Save as...: the name field has the focus.
    press({"F1", "Down", "Down", "Return"});
    EXPECT_TRUE(textInputEnabled(true)) << "the name field";
    type("k");
    press({"Down"});  // the list
    EXPECT_FALSE(textInputEnabled(false)) << "the list";
    walkTo(media_ / "out");
    type("e");  // still written into the name
    EXPECT_FALSE(textInputEnabled(false)) << "the list, typed on";
    press({"Right"});
    EXPECT_TRUE(textInputEnabled(true)) << "the name field again";
    press({"Return"});  // the character picker, with keys of its own
    EXPECT_FALSE(textInputEnabled(false)) << "the character picker";
    type("y");      // into the name
    press({"F1"});  // Done
    EXPECT_TRUE(textInputEnabled(true)) << "the name field after the picker";
    type(".mp4");
    press({"F1"});  // Accept
    EXPECT_FALSE(textInputEnabled(false)) << "the confirmation";
    press({"Return"});  // closes it
    encodeMp4();

    // The name as typed in all three places.
    expectMp4(media_ / "out" / "key.mp4");
    EXPECT_EQ(titleBecomes("Trivane"), "Trivane");
    EXPECT_FALSE(textInputEnabled(false)) << "the main window again";
    closeAndExpectExitZero();
}
