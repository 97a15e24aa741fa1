// Every test program keeps its temporary files in the build tree, never in
// the system's temporary folder: tests that walk the file browser from "/"
// down to a folder of theirs pass through the folders above the build tree,
// which then stay as they are while other tests come and go (in a tree
// checked out under /tmp, every other test's folder would move the rows).
// Set before main, so everything the program and its children make with
// TMPDIR goes there. Open to every user with the sticky bit, as /tmp is:
// some tests run programs as another user.
#include <stdlib.h>
#include <sys/stat.h>

namespace {

const bool temporaryFolderSet = [] {
    ::mkdir(TRIVANE_TEST_TMPDIR, 0700);
    ::chmod(TRIVANE_TEST_TMPDIR, 01777);
    return ::setenv("TMPDIR", TRIVANE_TEST_TMPDIR, 1) == 0;
}();

}  // namespace
