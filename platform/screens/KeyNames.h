#pragma once

#include "QString.h"

namespace phonetk {

// Names of keys for scripts and documentation ("Left", "F1", "Enter", "a").
class KeyNames {
public:
    // The key code for a name, or 0 when the name means nothing.
    static int keyForName(const QString& name);
    // The key code a typed character produces (letters: the upper-case code).
    static int keyForCharacter(char16_t c);
};

}  // namespace phonetk
