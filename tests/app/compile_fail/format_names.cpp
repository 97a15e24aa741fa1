// A format is looked up by its name while compiling. Built as it stands, the
// names are in the table and the file compiles; CASE_UNKNOWN_NAME asks for
// one that is not, which must stop the build.
#include "Formats.h"

const Format& video = format("3GP");
#if defined(CASE_UNKNOWN_NAME)
const Format& audio = format("MP3");
#else
const Format& audio = format("AMR");
#endif
static_assert(&video == &formatTable::rows[2]);
