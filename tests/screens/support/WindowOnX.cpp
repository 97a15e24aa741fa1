/*
 * Opens the window under environment variables set just before, since they belong to the whole
 * process and outlast the call.
 */
#include "WindowOnX.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <utility>

#include "PrivateXServer.h"
#include "QImage.h"

using phonetk::SdlScreen;

std::unique_ptr<SdlScreen> openWindowOn(const PrivateXServer& x, const char* scale,
                                        bool fullScreen) {
    setenv("DISPLAY", x.display().c_str(), 1);
    // A scale left by an earlier call would otherwise still apply when this one asks for the
    // default.
    if (scale)
        setenv("QWS_SCALE", scale, 1);
    else
        unsetenv("QWS_SCALE");
    SdlScreen::Options options;
    options.fullScreen = fullScreen;
    auto opened = SdlScreen::open(QSize(240, 320), options);
    if (!opened) {
        ADD_FAILURE() << opened.failure().why();
        return nullptr;
    }
    return std::move(opened).value();
}

void showColour(SdlScreen& screen, QRgb colour) {
    QImage frame(240, 320, QImage::Format_RGB32);
    frame.fill(colour);
    screen.present(frame, QRect(0, 0, 240, 320));
}
