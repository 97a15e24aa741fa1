#pragma once

#include <memory>

#include "Screen.h"

struct SDL_Window;
struct SDL_Surface;

// The phone screen in a desktop window, drawn at an integer scale (2 by
// default, QWS_SCALE 1..4), with keyboard and mouse input.
class SdlScreen : public Screen {
public:
    // Opens the window; null with error set when no display can be reached.
    static std::unique_ptr<SdlScreen> open(const QSize& size, QString& error);
    ~SdlScreen() override;

    const char* name() const override { return "sdl"; }
    QSize size() const override { return size_; }
    void present(const QImage& frame, const QRect& dirty) override;
    void waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) override;

private:
    SdlScreen(SDL_Window* window, const QSize& size, int scale);
    void translate(const void* sdlEvent, std::vector<InputEvent>& out);

    SDL_Window* window_;
    QSize size_;
    int scale_;
};
