#pragma once

#include <SDL.h>

#include "QPoint.h"
#include "QSize.h"

// Fingers on a touch screen as SDL hands them over: SDL_FINGER* events put
// in SDL's queue, in pixels of a window of the given size (SDL gives them as
// fractions of the window). The screen reads them when it next pumps SDL.
struct Fingers {
    QSize window;

    void push(Uint32 type, SDL_FingerID finger, double x, double y, SDL_TouchID device = 7) const;
    void down(double x, double y, SDL_FingerID finger = 1) const {
        push(SDL_FINGERDOWN, finger, x, y);
    }
    void move(double x, double y, SDL_FingerID finger = 1) const {
        push(SDL_FINGERMOTION, finger, x, y);
    }
    void up(double x, double y, SDL_FingerID finger = 1) const { push(SDL_FINGERUP, finger, x, y); }
    // A finger put down at a window pixel and lifted there.
    void tap(const QPoint& at) const;
    // A finger put down at from, moved to to in steps of at most step
    // pixels, and lifted there.
    void drag(const QPoint& from, const QPoint& to, int step = 8) const;
};
