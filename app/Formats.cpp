#include "Formats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const std::vector<Format>& formats() {
    static const std::vector<Format> table = {
        {"MP4",
         Format::Video,
         "mp4()",
         {"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"},
         "MPEG-4 video 320x240 at 15 fps, ffmpeg's target rate 296 kbit/s (216-411 kbit/s measured "
         "on short clips), with AC-3 audio"},
        {"AVI",
         Format::Video,
         "avi()",
         {"-f", "avi"},
         "an AVI file with ffmpeg's default codecs for AVI (MPEG-4 video, MP3 audio)"},
        {"3GP",
         Format::Video,
         "gp3()",
         {"-vcodec", "h263", "-s", "176x144", "-acodec", "libamr_wb", "-ar", "16000", "-ac", "1",
          "-ab", "15.85k"},
         "H.263 video 176x144 with AMR-WB audio, 16 kHz mono, 15.85 kbit/s"},
        {"AC3", Format::Audio, "ac3()", {"-acodec", "ac3"}, "AC-3 audio"},
        {"AMR",
         Format::Audio,
         "amr()",
         {"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"},
         "AMR-WB audio, 16 kHz mono, 15.85 kbit/s"},
    };
    return table;
}

const Format& format(const char* name) {
    for (const Format& f : formats())
        if (std::strcmp(f.name, name) == 0) return f;
    std::fprintf(stderr, "trivane: no format named %s\n", name);
    std::abort();
}

QStringList Format::argumentList() const {
    QStringList list;
    for (const char* a : arguments) list.append(a);
    return list;
}
