#pragma once

#include <string>

#include "InputEvent.h"

// A pointer's input event in a few words, for comparing what a screen read
// with what was sent: "touch press 12,40", "mouse release 0,319" (the
// device, the kind, the phone pixel).
std::string describePointer(const phonetk::InputEvent& e);
