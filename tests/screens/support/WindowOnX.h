#pragma once

#include <memory>

#include "QColor.h"
#include "sdl/SdlScreen.h"

class PrivateXServer;

// The window screen of a 240x320 phone on the private X server x (DISPLAY
// set to it): at QWS_SCALE scale (null: the default scale), or full screen.
// Null, with a test failure saying why, when it does not open.
std::unique_ptr<phonetk::SdlScreen> openWindowOn(const PrivateXServer& x, const char* scale,
                                                 bool fullScreen = false);
// Shows a whole frame of one colour (the first one shows the window).
void showColour(phonetk::SdlScreen& screen, QRgb colour);
