/*
 * Handles all outputs of a run as one set: mayWrite() asks first, create() makes the temporary
 * files, commandLine() points ffmpeg at them, and commit() or discard() settles them at the end.
 * files_[i] always belongs to cl_.outputs[i], which is how names are swapped in both directions.
 * The command line is held by reference and must outlive this object.
 */
#include "temporary_outputs.h"

#include "temp_folder.h"

namespace trivane::launcher {

TemporaryOutputs::TemporaryOutputs(const CommandLine& cl, bool replaceAllowed) : cl_(cl) {
    for (const FileGroup& out : cl.outputs)
        files_.push_back(std::make_unique<OutputFile>(cl, out, replaceAllowed));
}

std::optional<Refusal> TemporaryOutputs::mayWrite() const {
    bool anyFile = false;
    for (const FileGroup& out : cl_.outputs)
        if (filePathOf(cl_.file(out))) anyFile = true;
    // Without a file among the outputs ffmpeg gets the line as it is and
    // asks what it asks itself.
    if (!anyFile) return std::nullopt;
    for (const auto& file : files_)
        if (auto refusal = file->mayWrite()) return refusal;
    return std::nullopt;
}

std::optional<Refusal> TemporaryOutputs::create(TempFolder& temp) {
    for (const auto& file : files_) {
        if (auto refusal = file->createTemporary(temp)) {
            // One refusal undoes the whole set, including temporary files made for earlier
            // outputs.
            discard();
            return refusal;
        }
    }
    return std::nullopt;
}

bool TemporaryOutputs::anyTemporary() const {
    for (const auto& file : files_)
        if (!file->temporaryPath().empty()) return true;
    return false;
}

CommandLine TemporaryOutputs::commandLine() const {
    if (!anyTemporary()) return cl_;
    CommandLine line = cl_;
    // The names go in while the parsed indices still match args; the insertion below shifts each
    // argument by one.
    for (std::size_t i = 0; i < files_.size(); ++i)
        line.args[line.outputs[i].index] = files_[i]->writeName();
    // The question was the launcher's, and -n has been obeyed already: the
    // files ffmpeg sees exist because the launcher made them.
    for (const Option& o : line.globals)
        if (o.name == "n") line.args[o.index] = "-y";
    line.args.insert(line.args.begin(), "-y");
    // Parsing again renews the indices: an output at 5 is now at 6.
    line = parseCommandLine(std::move(line.args));
    return line;
}

std::string TemporaryOutputs::userNames(std::string text) const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const std::string& written = files_[i]->writeName();
        const std::string& name = cl_.file(cl_.outputs[i]);
        if (written == name) continue;
        // The search resumes after the inserted name, so a user's name that itself contains the
        // temporary one cannot loop forever.
        for (std::size_t at = text.find(written); at != std::string::npos;
             at = text.find(written, at + name.size()))
            text.replace(at, written.size(), name);
    }
    return text;
}

phonetk::Result<> TemporaryOutputs::commit() {
    for (const auto& file : files_) {
        phonetk::Result<> committed = file->commit();
        if (!committed) {
            // Stops at the first failure, so later outputs are never given their names.
            discard();
            return committed;
        }
    }
    return {};
}

void TemporaryOutputs::discard() {
    for (const auto& file : files_) file->discard();
}

}  // namespace trivane::launcher
