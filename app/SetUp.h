#pragma once

#include "Result.h"

// The first start's set-up: ./install.sh in the working directory, run by the
// shell as "exec ./install.sh" (as system() would, but the script gets only
// the standard streams and Trivane's status channel); no window of its own.
// It may talk to the user on the terminal.
class SetUp {
public:
    // Finished: the script ran to its end (or ended on its own just as the
    // loop was told to quit). Stopped: it was stopped because the loop was
    // told to quit, so it is not done.
    enum class End { Finished, Stopped };

    // Waits while the event loop stays alive (see phonetk::ChildProgram). A
    // Failure says why in words for the user: the script's last "error"
    // line, or else how it ended.
    static phonetk::Result<End> run();
};
