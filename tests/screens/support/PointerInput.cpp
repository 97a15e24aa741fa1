/*
 * Builds the text from two chained choices and the position, so an event of an unexpected device
 * or type still yields a comparable string such as "other other 0,0" instead of failing.
 */
#include "PointerInput.h"

using phonetk::InputEvent;

std::string describePointer(const InputEvent& e) {
    const char* device = e.device == InputEvent::Touch   ? "touch"
                         : e.device == InputEvent::Mouse ? "mouse"
                                                         : "other";
    const char* what = e.type == InputEvent::MousePress     ? "press"
                       : e.type == InputEvent::MouseMove    ? "move"
                       : e.type == InputEvent::MouseRelease ? "release"
                                                            : "other";
    return std::string(device) + " " + what + " " + std::to_string(e.pos.x()) + "," +
           std::to_string(e.pos.y());
}
