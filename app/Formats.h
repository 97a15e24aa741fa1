#pragma once

#include <array>
#include <span>
#include <string_view>

#include "QStringList.h"

// The formats Trivane converts to, one row each: the menu entry, the page
// whose menu offers it, the main window's slot that runs it, the fixed
// arguments ./ffmpeg gets between "-i input" and the output path, and what
// the user gets. README.md's "Formats" table shows the same rows (a test
// holds the two together).
//
// A new format is a row here and a one-line slot in ZGui that calls
// convert(format("NAME")).
struct Format {
    enum Page { Video, Audio };

    const char* name;
    Page page;
    const char* slot;  // the slot's signature, as in ZGui's slot table
    std::span<const char* const> arguments;
    const char* whatYouGet;

    QStringList argumentList() const;
};

namespace formatTable {

inline constexpr const char* mp4Arguments[] = {"-vcodec", "mpeg4", "-s",  "320x240", "-r",
                                               "15",      "-b",    "296", "-acodec", "ac3"};
inline constexpr const char* aviArguments[] = {"-f", "avi"};
inline constexpr const char* gp3Arguments[] = {"-vcodec", "h263",      "-s",  "176x144",
                                               "-acodec", "libamr_wb", "-ar", "16000",
                                               "-ac",     "1",         "-ab", "15.85k"};
inline constexpr const char* ac3Arguments[] = {"-acodec", "ac3"};
inline constexpr const char* amrArguments[] = {"-acodec", "libamr_wb", "-ar", "16000",
                                               "-ac",     "1",         "-ab", "15.85k"};

// Every format, in menu order within each page.
inline constexpr std::array<Format, 5> rows = {{
    {"MP4", Format::Video, "mp4()", mp4Arguments,
     "MPEG-4 video 320x240 at 15 fps, ffmpeg's target rate 296 kbit/s (216-411 kbit/s measured "
     "on short clips), with AC-3 audio"},
    {"AVI", Format::Video, "avi()", aviArguments,
     "an AVI file with ffmpeg's default codecs for AVI (MPEG-4 video, MP3 audio)"},
    {"3GP", Format::Video, "gp3()", gp3Arguments,
     "H.263 video 176x144 with AMR-WB audio, 16 kHz mono, 15.85 kbit/s"},
    {"AC3", Format::Audio, "ac3()", ac3Arguments, "AC-3 audio"},
    {"AMR", Format::Audio, "amr()", amrArguments, "AMR-WB audio, 16 kHz mono, 15.85 kbit/s"},
}};

// Not defined on purpose: reached only when format() is given a name that is
// not in the table, which then does not compile.
void noFormatHasThisName();

}  // namespace formatTable

// Every format, in menu order within each page.
inline std::span<const Format> formats() { return formatTable::rows; }

// The row named name, found while compiling: a name that is not in the
// table does not build.
consteval const Format& format(std::string_view name) {
    for (const Format& f : formatTable::rows)
        if (name == f.name) return f;
    formatTable::noFormatHasThisName();
    return formatTable::rows[0];
}
