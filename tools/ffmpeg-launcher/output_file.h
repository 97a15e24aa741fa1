// The output file of a run the launcher writes through a pipe of its own,
// where ffmpeg cannot see the output's name: the launcher refuses an output
// that is one of the inputs, asks ffmpeg's overwrite question itself, and has
// ffmpeg write a temporary file beside the output. Only once the whole
// conversion has succeeded does the output get the new content: a new output
// is the temporary file renamed, an existing one stays the same file (its
// permissions, owner and other names kept, as ffmpeg keeps them) and has the
// new content written into it.
#pragma once

#include <optional>
#include <string>

#include "command_line.h"

namespace trivane::launcher {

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
    OutputFile(const CommandLine& cl, const FileGroup& out);
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // What ffmpeg does before it opens an existing output: -y, -n, or its
    // question on standard input (read a byte at a time: the rest of the
    // input is left for ffmpeg). Nothing when the output may be written.
    std::optional<Refusal> mayWrite() const;

    // Creates the temporary file ffmpeg is to write, in the output's folder
    // (through a link, in its target's). Outputs that are no files, or
    // existing ones that are not regular files (a device, a named pipe), are
    // written directly. An existing output is opened for writing first, as
    // ffmpeg opens it: one ffmpeg could not write (write-protected, for
    // anyone but root) is refused with ffmpeg's "NAME: Permission denied".
    std::optional<Refusal> createTemporary();
    // The name to give ffmpeg: the temporary file, or the output's own name.
    const std::string& writeName() const { return writeName_; }
    // The temporary file as an absolute path; empty when there is none.
    const std::string& temporaryPath() const { return temporary_; }

    // Gives the output the temporary file's content: renamed into place for
    // a new output, written into an existing one. False, with *error set,
    // when that fails (the temporary file is removed).
    bool commit(std::string* error);
    // Removes the temporary file; an existing output is left as it was.
    void discard();

private:
    const CommandLine& cl_;
    std::string name_;         // as given on the command line
    std::string destination_;  // the file to replace in the end
    std::string temporary_;
    std::string writeName_;
    int existing_ = -1;  // the existing output, open for writing
};

}  // namespace trivane::launcher
