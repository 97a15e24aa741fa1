#pragma once

#include "QString.h"
#include "QStringList.h"

// Runs another program and waits for it.
//
// The program is started directly with an argument vector: no shell sees the
// arguments, so no character in them has a special meaning. Each argument
// reaches the program as its Latin-1 bytes. The child inherits the standard
// input, output and error and the environment, and no other descriptor.
class ChildProgram {
public:
    enum { NotStarted = -1 };

    // Starts program (a path; with no "/" it is still taken relative to the
    // working directory, never searched for) with args and waits until it
    // exits. Returns its exit status, 128 + the signal number when a signal
    // ended it, or NotStarted when it could not be started.
    static int run(const QString& program, const QStringList& args);
};
