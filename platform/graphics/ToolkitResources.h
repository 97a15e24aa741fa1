#pragma once

#include "QString.h"

namespace phonetk {

// The folder of named toolkit resources: pictures that programs ask for by a
// bare file name ("Dialog_Question_Mark.gif") rather than by a path.
class ToolkitResources {
public:
    // The folder, without a trailing slash: the one given to setDir(), else
    // the environment variable PHONETK_RESOURCES when set and not empty,
    // else the "res" folder beside the running executable.
    static QString dir();
    // Overrides the folder for this process; a null string undoes it.
    static void setDir(const QString& dir);
    // The full path of a resource named by a bare file name, or a null
    // string when the name holds a "/" or no such file is there.
    static QString find(const QString& bareName);
};

}  // namespace phonetk
