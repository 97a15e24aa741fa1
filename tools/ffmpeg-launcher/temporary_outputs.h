// The outputs of a run ffmpeg does alone, each written under a temporary name
// beside it (see OutputFile) and given its own name only when ffmpeg has
// succeeded. The launcher asks the overwrite question ffmpeg would have asked,
// and ffmpeg, which sees only the temporary files the launcher has made, is
// told to overwrite them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "output_file.h"

namespace trivane::launcher {

class TempFolder;

class TemporaryOutputs {
public:
    // replaceAllowed: the user agreed to replace an existing output already.
    TemporaryOutputs(const CommandLine& cl, bool replaceAllowed);
    TemporaryOutputs(const TemporaryOutputs&) = delete;
    TemporaryOutputs& operator=(const TemporaryOutputs&) = delete;

    // Before anything runs: ffmpeg's question (or -y, -n, the permission) for
    // each output, when any output is a file; nothing when all may be written.
    std::optional<Refusal> mayWrite() const;
    // Makes the temporary files, recorded in temp.
    std::optional<Refusal> create(TempFolder& temp);
    // The command line for ffmpeg: the temporary files in the outputs'
    // places and -y in front (ffmpeg would otherwise ask about them). The
    // line as it is when no output has a temporary file.
    CommandLine commandLine() const;
    // text with each temporary file's name back as the user's name.
    std::string userNames(std::string text) const;

    // Gives every output its name; the Failure of the first that cannot be
    // given one (the temporary files left are removed).
    phonetk::Result<> commit();
    // Removes the temporary files; existing outputs stay as they were.
    void discard();

private:
    bool anyTemporary() const;

    const CommandLine& cl_;
    std::vector<std::unique_ptr<OutputFile>> files_;  // one per output, in order
};

}  // namespace trivane::launcher
