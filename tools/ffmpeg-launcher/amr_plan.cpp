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

bool readsStdin(const std::string& name) {
    return name == "-" || name == "pipe:" || name == "pipe:0" || name == "/dev/stdin";
}

}  // namespace

std::optional<AmrPlan> planOwnAmrWb(const CommandLine& cl, const std::string& amrSource,
                                    const std::string& writeName, std::string* error) {
    if (cl.outputs.size() != 1) {
        *error = "AMR-WB (libamr_wb) needs a single output file per run on this ffmpeg";
        return std::nullopt;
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
        *error = "cannot read standard input twice, for the AMR-WB audio and for the video";
        return std::nullopt;
    }

    // The decoding run: all inputs as given, the output's audio selection,
    // then 16 kHz mono PCM on standard output.
    std::vector<std::string>& d = plan.decode;
    d = {"-nostdin", "-hide_banner", "-nostats", "-v", decodeLogLevel(cl)};
    for (const Option& o : cl.globals)
        if (!isWriterGlobal(o)) append(d, cl, o);
    for (const FileGroup& in : cl.inputs) appendInput(d, cl, in);
    std::string startTime;
    bool userMaps = false;
    for (const Option& o : out.options) {
        if (o.name == "map") userMaps = true;
        if (o.name == "ss" && o.hasValue) startTime = cl.value(o);
        if (isAudioSelectionOption(o)) append(d, cl, o);
    }
    const std::string rate = std::to_string(kAmrWbSampleRate);
    d.insert(d.end(), {"-vn", "-sn", "-dn", "-ac", "1", "-ar", rate, "-c:a", "pcm_s16le", "-f",
                       "s16le", "pipe:1"});

    // The writing run: the inputs again when it takes their video, the AMR-WB
    // stream from the named pipe, every option of the output but those of the
    // audio encoding, and the audio copied.
    std::vector<std::string>& m = plan.mux;
    m.push_back("-y");
    for (const Option& o : cl.globals)
        if (o.name != "y" && o.name != "n") append(m, cl, o);
    std::size_t amrInput = 0;
    if (plan.withVideo) {
        for (const FileGroup& in : cl.inputs) appendInput(m, cl, in);
        amrInput = cl.inputs.size();
    }
    // An output start time cuts the audio in the decoding run already: shift
    // the AMR-WB stream by it so the writing run's cut leaves it whole.
    if (!startTime.empty()) m.insert(m.end(), {"-itsoffset", startTime});
    m.insert(m.end(), {"-f", "amr", "-i", amrSource});
    for (const Option& o : out.options)
        if (!isAudioEncodingOption(o) && o.name != "map") append(m, cl, o);
    const std::string amr = std::to_string(amrInput);
    if (plan.withVideo) {
        if (userMaps) {
            for (const Option& o : out.options)
                if (o.name == "map") append(m, cl, o);
            for (std::size_t i = 0; i < cl.inputs.size(); ++i)
                m.insert(m.end(), {"-map", "-" + std::to_string(i) + ":a"});
        } else {
            m.insert(m.end(), {"-map", "0:V:0?"});
        }
        m.insert(m.end(), {"-map", amr + ":a"});
    }
    m.insert(m.end(), {"-c:a", "copy"});
    if (auto container = chosenContainer(cl, out)) m.insert(m.end(), {"-f", *container});
    m.push_back(writeName);
    return plan;
}

}  // namespace trivane::launcher
