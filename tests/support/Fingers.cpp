/*
 * Turns window pixels into SDL touch events and queues them; taps and drags are built from a down,
 * any moves and an up, which all go through push().
 */
#include "Fingers.h"

#include <algorithm>
#include <cstdlib>

void Fingers::push(Uint32 type, SDL_FingerID finger, double x, double y, SDL_TouchID device) const {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    // The middle of the window pixel, as a fraction of the window.
    e.tfinger.x = static_cast<float>((x + 0.5) / window.width());
    e.tfinger.y = static_cast<float>((y + 0.5) / window.height());
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

void Fingers::tap(const QPoint& at) const {
    down(at.x(), at.y());
    up(at.x(), at.y());
}

void Fingers::drag(const QPoint& from, const QPoint& to, int step) const {
    down(from.x(), from.y());
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    // Rounded up so that no move exceeds step: 20 pixels by 8 gives 3 moves, to 6, 13 and 20.
    const int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + step - 1) / step);
    for (int i = 1; i <= steps; ++i) move(from.x() + dx * i / steps, from.y() + dy * i / steps);
    up(to.x(), to.y());
}
