/*
 * Attaches a virtual game controller to SDL, sets its buttons and axes through the opened
 * joystick, and detaches it again. A null joystick_ means there is no pad, and button(), axis()
 * and detach() then do nothing.
 */
#include "VirtualPad.h"

VirtualPad::VirtualPad(Uint16 vendor, Uint16 product) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Trivane test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return;
    joystick_ = SDL_JoystickOpen(index);
    id_ = joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
}

VirtualPad::~VirtualPad() { detach(); }

void VirtualPad::button(SDL_GameControllerButton b, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::axis(SDL_GameControllerAxis a, int value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
}

void VirtualPad::detach() {
    if (!joystick_) return;
    // Gone already when SDL was stopped (a screen closed) since it was made.
    if (SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_JoystickFromInstanceID(id_) == joystick_) {
        // Detaching takes a device index, which can shift as devices come and go, so the current
        // one is looked up by the instance id, which stays the same.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        SDL_JoystickClose(joystick_);
    }
    // Makes a second detach(), such as the destructor's, return at once.
    joystick_ = nullptr;
}
