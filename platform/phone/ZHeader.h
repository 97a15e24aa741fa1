#pragma once

// The header (title bar) styles of a phone window.
class ZHeader {
public:
    enum HEADER_TYPE {
        NONE = 0,
        FULL_TYPE = 1,
        MINI_TYPE = 2,
        MAINDISPLAY_HEADER = 3,  // the title bar of an application window
    };
};
