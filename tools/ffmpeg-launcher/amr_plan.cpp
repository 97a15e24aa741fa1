#include "amr_plan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "amr_wb.h"

namespace trivane::launcher {
namespace {

bool oneOf(const std::string& s, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return s == x; });
}

bool audioSpecifier(const Option& o) {
    return !o.specifier.empty() && o.specifier[0] == 'a' &&
           (o.specifier.size() == 1 || o.specifier[1] == ':');
}

// Options that shape the audio encoding: the launcher and the decoding run
// take care of them, the writing run (which copies the audio) must not see them.
bool isAudioEncodingOption(const Option& o) {
    if (oneOf(o.name, {"acodec", "ab", "ar", "ac", "aq", "af", "apad", "aframes", "atag",
                       "sample_fmt", "channel_layout", "ch_layout", "aprofile"}))
        return true;
    return audioSpecifier(o) &&
           oneOf(o.name, {"c", "codec", "b", "q", "qscale", "filter", "frames", "profile", "tag"});
}

// Options the decoding run needs to pick and cut the same audio.
bool isAudioSelectionOption(const Option& o) {
    if (oneOf(o.name, {"map", "t", "to", "ss", "af", "apad", "aframes"})) return true;
    return audioSpecifier(o) && oneOf(o.name, {"filter", "frames"});
}

// Global options that only concern the run that writes the output file.
bool isWriterGlobal(const Option& o) {
    return oneOf(o.name, {"y",
                          "n",
                          "stats",
                          "nostats",
                          "progress",
                          "stdin",
                          "nostdin",
                          "hide_banner",
                          "nohide_banner",
                          "v",
                          "loglevel",
                          "report",
                          "benchmark",
                          "benchmark_all",
                          "vstats",
                          "vstats_file",
                          "vstats_version",
                          "qphist",
                          "psnr",
                          "sdp_file",
                          "debug_ts"});
}

void append(std::vector<std::string>& to, const CommandLine& cl, const Option& o) {
    to.push_back(cl.args[o.index]);
    if (!o.hasValue) return;
    const std::string& value = cl.value(o);
    if ((o.name == "b" || o.name == "ab") && o.specifier.empty()) {
        if (auto fixed = legacyBitRate(value)) {
            to.push_back(*fixed);
            return;
        }
    }
    to.push_back(value);
}

void appendInput(std::vector<std::string>& to, const CommandLine& cl, const FileGroup& in) {
    for (const Option& o : in.options) append(to, cl, o);
    to.push_back("-i");
    to.push_back(cl.file(in));
}

// The decoding run prints errors only, unless the line asks for even less.
std::string decodeLogLevel(const CommandLine& cl) {
    std::string level = "error";
    for (const Option& o : cl.globals) {
        if (o.name != "v" && o.name != "loglevel") continue;
        const std::string& v = cl.value(o);
        const bool quieter =
            v.find("quiet") != std::string::npos || v.find("panic") != std::string::npos ||
            v.find("fatal") != std::string::npos ||
            (!v.empty() && (v[0] == '-' || std::isdigit(static_cast<unsigned char>(v[0]))) &&
             std::atoi(v.c_str()) < 16);
        level = quieter ? v : "error";
    }
    return level;
}

// Whether every option of an audio-only AMR output is served by the decoding
// run and the launcher's encoder alone, so no writing run is needed.
bool needsNoMuxer(const CommandLine& cl, const FileGroup& out) {
    for (const Option& o : cl.globals)
        if (o.name == "progress") return false;  // ffmpeg's own reports were asked for
    for (const Option& o : out.options) {
        if (isAudioEncodingOption(o) || isAudioSelectionOption(o)) continue;
        if (oneOf(o.name, {"vn", "sn", "dn"})) continue;
        if (o.name == "f" && cl.value(o) == "amr") continue;
        return false;
    }
    return true;
}

// Whether a global option names inputs by number inside a value the
// launcher does not rewrite (a filter graph's "[0:v]").
bool namesInputsInAGraph(const CommandLine& cl) {
    for (const Option& o : cl.globals)
        if (oneOf(o.name, {"filter_complex", "filter_complex_script", "lavfi"})) return true;
    return false;
}

// The file number that leads an input reference moved up by one: "0:v" is
// "1:v", "-0:a" (a map that removes) "-1:a", "0:a,0:v" (with the stream to
// synchronise with) "1:a,1:v". A link label ("[out]") stays, and so does -1
// where it means "none" (for -map_metadata and -map_chapters).
std::string nextInputNumber(const std::string& value, bool isMap) {
    auto shift = [](const std::string& ref, bool minusIsRemoval) {
        const std::size_t digits = minusIsRemoval && !ref.empty() && ref[0] == '-' ? 1 : 0;
        std::size_t end = digits;
        while (end < ref.size() && std::isdigit(static_cast<unsigned char>(ref[end]))) ++end;
        if (end == digits || end - digits > 9) return ref;
        return ref.substr(0, digits) + std::to_string(std::atoi(ref.c_str() + digits) + 1) +
               ref.substr(end);
    };
    if (!isMap) return shift(value, false);
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos) return shift(value, true);
    return shift(value.substr(0, comma), true) + "," + shift(value.substr(comma + 1), false);
}

bool readsStdin(const std::string& name) {
    return name == "-" || name == "pipe:" || name == "pipe:0" || name == "/dev/stdin";
}

// The writing run's arguments. With amrSource, the AMR-WB stream is read
// from it (first, or after the user's inputs when amrFirst is false) and
// copied; without, the output gets what the user's inputs give but their
// audio (there is none to give).
std::vector<std::string> writerArgs(const CommandLine& cl, const FileGroup& out,
                                    const std::string& amrSource, bool amrFirst,
                                    const std::string& writeName) {
    const bool withAmr = !amrSource.empty();
    const bool withVideo = !hasFlag(out, "vn") && !isAudioOnlyContainer(containerOf(cl, out));
    std::string startTime;
    bool userMaps = false;
    for (const Option& o : out.options) {
        if (o.name == "map") userMaps = true;
        if (o.name == "ss" && o.hasValue) startTime = cl.value(o);
    }
    // The banner would come after a failing decoder's message, which must
    // stay the last thing the user reads; the line may still ask for it.
    std::vector<std::string> m{"-y", "-hide_banner"};
    for (const Option& o : cl.globals)
        if (o.name != "y" && o.name != "n" && o.name != "hide_banner") append(m, cl, o);
    const bool renumber = withAmr && withVideo && amrFirst;
    auto appendAmrInput = [&] {
        // An output start time cuts the audio in the decoding run already:
        // shift the AMR-WB stream by it so the writing run's cut leaves it whole.
        if (!startTime.empty()) m.insert(m.end(), {"-itsoffset", startTime});
        m.insert(m.end(), {"-f", "amr", "-i", amrSource});
    };
    if (withAmr && amrFirst) appendAmrInput();
    if (withVideo)
        for (const FileGroup& in : cl.inputs) appendInput(m, cl, in);
    if (withAmr && !amrFirst) appendAmrInput();
    const std::size_t first = renumber ? 1 : 0;  // the writer's number of the first input
    bool globalMetadataMapped = false;
    for (const Option& o : out.options)
        if (o.name == "map_metadata" && (o.specifier.empty() || o.specifier[0] == 'g'))
            globalMetadataMapped = true;
    if (renumber && !globalMetadataMapped) {
        // What ffmpeg does by default with the metadata of the first input,
        // for the user's first input instead of the pipe.
        m.insert(m.end(),
                 {"-map_metadata", "1", "-metadata", "creation_time=", "-metadata",
                  "company_name=", "-metadata", "product_name=", "-metadata", "product_version="});
        if (hasFlag(out, "t") || hasFlag(out, "to")) m.insert(m.end(), {"-metadata", "duration="});
    }
    for (const Option& o : out.options) {
        if (isAudioEncodingOption(o) || o.name == "map") continue;
        if (renumber && (o.name == "map_metadata" || o.name == "map_chapters"))
            m.insert(m.end(), {cl.args[o.index], nextInputNumber(cl.value(o), false)});
        else
            append(m, cl, o);
    }
    if (withVideo) {
        if (userMaps) {
            for (const Option& o : out.options)
                if (o.name == "map")
                    m.insert(m.end(),
                             {cl.args[o.index],
                              renumber ? nextInputNumber(cl.value(o), true) : cl.value(o)});
            for (std::size_t i = 0; i < cl.inputs.size(); ++i) {
                // Not "-" + number: gcc 12 at -O3 warns, wrongly, of
                // overlapping copies in that string's making.
                std::string drop(1, '-');
                drop += std::to_string(i + first) + ":a";
                m.insert(m.end(), {"-map", std::move(drop)});
            }
        } else {
            m.insert(m.end(), {"-map", std::to_string(first) + ":V:0?"});
        }
        if (withAmr)
            m.insert(m.end(), {"-map", std::to_string(amrFirst ? 0 : cl.inputs.size()) + ":a"});
    }
    if (withAmr) m.insert(m.end(), {"-c:a", "copy"});
    if (auto container = chosenContainer(cl, out)) m.insert(m.end(), {"-f", *container});
    m.push_back(writeName);
    return m;
}

}  // namespace

phonetk::Result<AmrPlan> planOwnAmrWb(const CommandLine& cl, const std::string& amrSource,
                                      const std::string& writeName) {
    if (cl.outputs.size() != 1) {
        return phonetk::Failure(
            "AMR-WB (libamr_wb) needs a single output file per run on this ffmpeg");
    }
    const FileGroup& out = cl.outputs.front();
    AmrPlan plan;
    const auto bitRate = audioBitRateOf(cl, out);
    plan.mode = amrWbMode(bitRate ? bitRateOf(*bitRate) : std::nullopt);
    plan.withVideo = !hasFlag(out, "vn") && !isAudioOnlyContainer(containerOf(cl, out));
    plan.amrStorage = !plan.withVideo && containerOf(cl, out) == "amr" && needsNoMuxer(cl, out);
    plan.decodeReadsStdin =
        std::any_of(cl.inputs.begin(), cl.inputs.end(),
                    [&](const FileGroup& in) { return readsStdin(cl.file(in)); });
    if (plan.withVideo && plan.decodeReadsStdin) {
        return phonetk::Failure(
            "cannot read standard input twice, for the AMR-WB audio and for the video");
    }

    // The decoding run: all inputs as given, the output's audio selection,
    // then 16 kHz mono PCM on standard output. Last comes an input of no
    // sound at all, mono: ffmpeg's own choice of audio (the stream with the
    // most channels, of those the first) takes it only when the user's
    // inputs have no audio, and the run then ends with no PCM instead of
    // failing for want of a stream. An explicit -map does not reach it.
    std::vector<std::string>& d = plan.decode;
    d = {"-nostdin", "-hide_banner", "-nostats", "-v", decodeLogLevel(cl)};
    for (const Option& o : cl.globals)
        if (!isWriterGlobal(o)) append(d, cl, o);
    for (const FileGroup& in : cl.inputs) appendInput(d, cl, in);
    d.insert(d.end(), {"-f", "lavfi", "-i", "anullsrc=channel_layout=mono:duration=0"});
    for (const Option& o : out.options)
        if (isAudioSelectionOption(o)) append(d, cl, o);
    const std::string rate = std::to_string(kAmrWbSampleRate);
    d.insert(d.end(), {"-vn", "-sn", "-dn", "-ac", "1", "-ar", rate, "-c:a", "pcm_s16le", "-f",
                       "s16le", "pipe:1"});

    // The writing run: the AMR-WB stream from the pipe, then the inputs again
    // when it takes their video, every option of the output but those of the
    // audio encoding, and the audio copied. Opening the pipe first, it waits
    // there until the decoder has produced sound: it may start with the
    // decoder, and it opens no input and no output before the decoder has
    // read the input. A filter graph that numbers the inputs keeps them first
    // (with the pipe last), and the writer starts once there is sound.
    plan.writerStartsAtOnce = !plan.withVideo || !namesInputsInAGraph(cl);
    plan.mux = writerArgs(cl, out, amrSource, plan.writerStartsAtOnce, writeName);
    if (plan.withVideo) plan.videoOnly = writerArgs(cl, out, "", false, writeName);
    return plan;
}

}  // namespace trivane::launcher
