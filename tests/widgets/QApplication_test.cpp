// An application whose screen cannot be opened: the program goes on to the
// end of its start without a screen, and exec() reports it.
#include "QApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "QEventLoop.h"
#include "QWidget.h"

TEST(QApplication, WithoutAScreenItStartsAndExecSaysWhyOnceAndReturns1) {
    setenv("QWS_DISPLAY", "vga", 1);
    int argc = 1;
    char name[] = "phone";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStderr();
    {
        QApplication app(argc, argv);
        unsetenv("QWS_DISPLAY");
        EXPECT_EQ(app.screen(), nullptr);
        EXPECT_TRUE(app.failed());
        EXPECT_TRUE(QEventLoop::quitRequested());
        // What a program does before its loop: windows are made, shown and
        // painted (into nothing), and a nested loop returns at once.
        QWidget window;
        window.setGeometry(0, 0, 240, 320);
        window.show();
        app.flush();
        app.processEvents();
        QEventLoop::enterLoop();
        EXPECT_EQ(app.activeWindow(), &window);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        testing::internal::CaptureStderr();
        EXPECT_EQ(app.exec(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "phone: QWS_DISPLAY=vga is not a screen: use sdl, kmsdrm, terminal or "
                  "offscreen\n");
    }
}
