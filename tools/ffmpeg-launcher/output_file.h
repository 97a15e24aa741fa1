// An output file the launcher has ffmpeg write under a temporary name beside
// it: the launcher refuses an output that is one of the inputs, asks ffmpeg's
// overwrite question itself (ffmpeg only ever sees the temporary name), and
// the output gets its name only once the whole conversion has succeeded, by
// an atomic rename. Until then an existing output stays as it was; a
// replaced one keeps its permissions (and its owner, where the launcher may
// set it), but is a new file: other hard links to it keep the old content.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "Result.h"
#include "StatusLine.h"
#include "command_line.h"

namespace trivane::launcher {

class TempFolder;

// Set to "1" by Trivane once the user has agreed to replace an existing
// output: no overwrite question, the output replaced when the conversion
// succeeds. Never passed on to the programs the launcher runs.
inline constexpr const char* kReplaceOutputVariable = trivane::status::kReplaceOutputVariable;

// Why the launcher stops before running anything.
struct Refusal {
    std::string message;  // for standard error, ffmpeg's wording, one line or more
    std::string plain;    // for the status channel
};

// The output that is the same file as an input (same device and inode, seen
// through links and relative paths): Refusal with ffmpeg's message, or
// nothing. Only existing regular files are compared.
std::optional<Refusal> sameFileAsInput(const CommandLine& cl);

class OutputFile {
public:
    // replaceAllowed: the user has already agreed to replace an existing
    // output (see kReplaceOutputVariable), as if answering "y".
    OutputFile(const CommandLine& cl, const FileGroup& out, bool replaceAllowed = false);
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // What ffmpeg does before it opens an existing output: -y, -n, or its
    // question on standard input (read a byte at a time: the rest of the
    // input is left for ffmpeg); no question with the replace permission.
    // Nothing when the output may be written.
    std::optional<Refusal> mayWrite() const;

    // Creates the temporary file ffmpeg is to write, in the output's folder
    // (through a link, in its target's), named ".NAME.trivane-XXXXXX.EXT"
    // (the extension kept last, so ffmpeg picks the same container), and
    // recorded in temp before it exists. Outputs that are no files, or
    // existing ones that are not regular files (a device, a named pipe), are
    // written directly. An existing output is opened for writing first, as
    // ffmpeg opens it: one ffmpeg could not write (write-protected, for
    // anyone but root) is refused with ffmpeg's "NAME: Permission denied".
    std::optional<Refusal> createTemporary(TempFolder& temp);
    // The name to give ffmpeg: the temporary file, or the output's own name.
    const std::string& writeName() const { return writeName_; }
    // The temporary file as an absolute path; empty when there is none.
    const std::string& temporaryPath() const { return temporary_; }

    // Renames the temporary file into place, with the permissions and owner
    // of the output it replaces. A Failure (NAME: reason) when that fails
    // (the temporary file is removed).
    phonetk::Result<> commit();
    // Removes the temporary file; an existing output is left as it was.
    void discard();

private:
    const CommandLine& cl_;
    bool replaceAllowed_;
    std::string name_;         // as given on the command line
    std::string destination_;  // the file to replace in the end
    std::string temporary_;
    std::string writeName_;
    bool existing_ = false;  // destination_ exists: the replacement takes on
    mode_t mode_ = 0;        // its permissions
    uid_t owner_ = 0;        // and owner
    gid_t group_ = 0;
};

}  // namespace trivane::launcher
