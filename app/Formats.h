#pragma once

#include <vector>

#include "QStringList.h"

// The formats Trivane converts to, one row each: the menu entry, the page
// whose menu offers it, the main window's slot that runs it, the fixed
// arguments ./ffmpeg gets between "-i input" and the output path, and what
// the user gets. README.md's "Formats" table shows the same rows (a test
// holds the two together).
//
// A new format is a row here and a one-line slot in ZGui that calls
// convert(format("NAME")).
struct Format {
    enum Page { Video, Audio };

    const char* name;
    Page page;
    const char* slot;  // the slot's signature, as in ZGui's slot table
    std::vector<const char*> arguments;
    const char* whatYouGet;

    QStringList argumentList() const;
};

// Every format, in menu order within each page.
const std::vector<Format>& formats();

// The row named name; the program stops when there is none (a slot that
// names a row that is not in the table is a programming error).
const Format& format(const char* name);
