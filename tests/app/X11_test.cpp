// The real program on a private X server (Xvfb) with no window manager, seen
// and driven from outside as a user would: screenshots of the screen
// against the reference pictures, keys through the server's test extension
// (xdotool), a conversion with the real converter launcher cancelled
// half-way and one that runs to its end, the file checked with ffprobe.
#include <gtest/gtest.h>

#include "OnADesktop.h"
#include "XSession.h"

namespace {

class TrivaneOnX11 : public TrivaneOnADesktop {
protected:
    static void SetUpTestSuite() { session_ = new XSession; }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }
    Desktop& desktop() const override { return *session_; }
    std::string desktopName() const override { return "x11"; }

    static XSession* session_;
};

XSession* TrivaneOnX11::session_ = nullptr;

}  // namespace

// Open, Save as... and Encode > MP4: while it converts, the phone screen
// carries the progress view and the title the progress; Cancel half-way
// stops the conversion, says so and leaves nothing, and Trivane goes on: the
// next conversion gives a whole file, and closing the window ends Trivane.
TEST_F(TrivaneOnX11, TheProgressViewIsOnThePhoneCancelStopsItAndTheNextConversionGivesAFile) {
    makeClip("long.mp4", 20);
    makeClip("short.mp4", 1);
    ASSERT_NO_FATAL_FAILURE(start({pacedConverter()}));
    ASSERT_TRUE(showsReference("main_window")) << box_.read("trivane.out");
    int mixed = -1;
    phone(desktop().screenshot(), &mixed);
    EXPECT_EQ(mixed, 0);

    open("long.mp4");
    saveAs(media_ / "out", "x11.mp4");
    seeItConvertAndCancel(media_ / "out" / "x11.mp4");
    press({"Return"});  // OK: the main window again
    EXPECT_TRUE(showsMainWindow());

    // The next conversion, to the same output name, runs to its end.
    open("short.mp4");
    encodeMp4();
    expectMp4(media_ / "out" / "x11.mp4");
    EXPECT_EQ(titleBecomes("Trivane"), "Trivane");
    EXPECT_TRUE(temporariesIn(media_ / "out").empty());
    EXPECT_TRUE(showsMainWindow());

    closeAndExpectExitZero();
}
