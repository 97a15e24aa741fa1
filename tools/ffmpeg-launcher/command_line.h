// The ffmpeg command line as the launcher sees it: which tokens are options,
// which are their values, which are input and output files, and the rewrites
// that turn the old command-line dialect into one today's ffmpeg reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trivane::launcher {

// One option token on the command line.
struct Option {
    std::size_t index = 0;  // position of the option token in CommandLine::args
    std::string name;       // without the leading '-' and the stream specifier: "c" for "-c:a"
    std::string specifier;  // what follows the first ':' ("a" for "-c:a"), empty if nothing
    bool hasValue = false;  // the token after it is its value
};

// An input file (the value of -i) or an output file, with the per-file
// options written in front of it.
struct FileGroup {
    std::vector<Option> options;
    std::size_t index = 0;  // position of the file name in CommandLine::args
};

struct CommandLine {
    std::vector<std::string> args;  // the arguments, without the program name
    std::vector<Option> globals;
    std::vector<FileGroup> inputs;
    std::vector<FileGroup> outputs;
    // A help or listing request (-h, -version, -encoders...), or a line whose
    // last option lacks its value: handed on untouched for ffmpeg to answer.
    bool untouchable = false;

    const std::string& value(const Option& o) const { return args[o.index + 1]; }
    const std::string& file(const FileGroup& g) const { return args[g.index]; }
};

// Splits an ffmpeg argument list the way ffmpeg does: options that take no
// value are known by name, every other option takes the next token.
CommandLine parseCommandLine(std::vector<std::string> args);

// What the system ffmpeg can encode of the codecs the old dialect names.
struct EncoderSupport {
    bool amrWb = false;  // has libvo_amrwbenc
    bool amrNb = false;  // has libopencore_amrnb
};

// Today's name of an encoder the old command line called libamr_wb / libamr_nb.
inline constexpr std::string_view kLegacyAmrWb = "libamr_wb";
inline constexpr std::string_view kLegacyAmrNb = "libamr_nb";
inline constexpr std::string_view kAmrWbEncoder = "libvo_amrwbenc";
inline constexpr std::string_view kAmrNbEncoder = "libopencore_amrnb";

// A bare bit rate below 1000 with no unit ("296", "15.85") meant kbit/s on the
// old command line; returns it with the "k" today's ffmpeg needs, or nothing
// when the value already reads right.
std::optional<std::string> legacyBitRate(std::string_view value);

// Parses an ffmpeg bit rate ("15.85k", "23850", "0.5M") into bit/s, reading a
// bare number below 1000 as kbit/s. Nothing when it is not a number.
std::optional<double> bitRateOf(std::string_view value);

// The last value given to the output's audio or video codec option.
std::optional<std::string> audioCodecOf(const CommandLine& cl, const FileGroup& out);
std::optional<std::string> videoCodecOf(const CommandLine& cl, const FileGroup& out);
// The last audio bit rate (-ab, -b:a) of the output.
std::optional<std::string> audioBitRateOf(const CommandLine& cl, const FileGroup& out);
bool hasFlag(const FileGroup& g, std::string_view name);

// The path in the file system an input or output name stands for ("x.amr",
// "file:x.amr"); nothing for standard streams ("-", "pipe:1") and URLs.
std::optional<std::string> filePathOf(std::string_view name);

// Whether the output name ends in an extension ffmpeg recognises as a container.
bool hasKnownExtension(std::string_view fileName);

// The container to force with -f for an output whose name does not tell
// ffmpeg one (no extension, or one it does not know), chosen from the codecs
// asked for: nothing when -f is given, the name decides, or the codecs do not.
std::optional<std::string> chosenContainer(const CommandLine& cl, const FileGroup& out);

// The container the output will be written in: -f, the chosen one, or the
// one its extension names (only as far as audio-only containers go; empty
// when unknown).
std::string containerOf(const CommandLine& cl, const FileGroup& out);
bool isAudioOnlyContainer(std::string_view container);

// Whether this output asks for AMR-WB audio (libamr_wb, or today's
// libvo_amrwbenc) and does not drop its audio with -an.
bool wantsAmrWb(const CommandLine& cl, const FileGroup& out);
// Whether an output names an AMR encoder, old name or new: only then does the
// launcher ask the system ffmpeg which encoders it has.
bool mentionsAmrEncoder(const CommandLine& cl);

// The whole line in today's dialect: bare -b/-ab numbers as kbit/s, the old
// AMR encoder names replaced where the system ffmpeg has today's, and -f in
// front of outputs whose name gives ffmpeg no container.
std::vector<std::string> modernize(const CommandLine& cl, const EncoderSupport& support);

}  // namespace trivane::launcher
