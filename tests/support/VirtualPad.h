#pragma once

#include <SDL.h>

// A game pad that exists only in this process: SDL's virtual joystick, made
// as a game controller with every standard button and axis (its button n is
// SDL_GameControllerButton n, its axis n SDL_GameControllerAxis n) and the
// maker's and product's numbers given (they decide the controller's type,
// hence the names printed on its buttons). Made once a screen has started
// SDL's game controllers. Its state reaches SDL, and so the screen, when the
// screen next pumps SDL's events; a press and a release made before that
// are not seen at all.
class VirtualPad {
public:
    // The default: an Xbox 360 pad.
    explicit VirtualPad(Uint16 vendor = 0x045e, Uint16 product = 0x028e);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return joystick_ != nullptr; }
    SDL_JoystickID id() const { return id_; }
    void button(SDL_GameControllerButton b, bool down);
    void axis(SDL_GameControllerAxis a, int value);
    // Unplugs it (also done when the object goes, while SDL is still up).
    void detach();

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};
