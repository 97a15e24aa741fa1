#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "ZApplication.h"
#include "offscreen/OffscreenScreen.h"

// An application on the offscreen screen, started as if by the program path
// given (argv[0] is all Trivane reads of its command line).
class AppHarness {
public:
    explicit AppHarness(const std::string& programPath) : program_(programPath) {
        setenv("QWS_DISPLAY", "offscreen", 1);
        unsetenv("QWS_OFFSCREEN_SCRIPT");
        argv_[0] = program_.data();
        argv_[1] = nullptr;
        app_ = std::make_unique<ZApplication>(argc_, argv_, QApplication::GuiClient);
    }

    ZApplication& app() { return *app_; }
    phonetk::OffscreenScreen& screen() { return *static_cast<phonetk::OffscreenScreen*>(app_->screen()); }
    void reset() { app_.reset(); }

private:
    std::string program_;
    int argc_ = 1;
    char* argv_[2] = {};
    std::unique_ptr<ZApplication> app_;
};
