#pragma once

#include "QImage.h"

struct _XDisplay;  // Xlib's Display

// The whole screen of an X connection as the X server has it (its root
// window, what a screenshot shows); a null image when the server gives none.
// Kept apart from the tests: the X headers clash with GoogleTest's.
QImage xRootPicture(_XDisplay* display);
