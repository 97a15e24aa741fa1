/*
 * Turns an argument list into a CommandLine and answers questions about it. parseCommandLine sorts
 * the tokens into global options, inputs and outputs, and its Option and FileGroup records hold
 * positions in args instead of copies of values, so args must keep its order and length while they
 * are in use. The query functions read codecs, bit rates and containers through those positions.
 * modernize works on a copy of args: it first replaces values in place, which moves nothing, and
 * only then inserts the -f pairs.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace trivane::launcher {
namespace {

bool oneOf(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold for non-ASCII bytes in a file name.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ffmpeg 5.x options that take no value. Every other option, AVOptions of
// codecs and formats included, takes the next token as its value.
constexpr std::string_view kFlagOptions[] = {
    "y",
    "n",
    "report",
    "ignore_unknown",
    "stats",
    "hide_banner",
    "copy_unknown",
    "recast_media",
    "benchmark",
    "benchmark_all",
    "stdin",
    "dump",
    "hex",
    "copyts",
    "start_at_zero",
    "debug_ts",
    "psnr",
    "vstats",
    "qphist",
    "accurate_seek",
    "seek_timestamp",
    "re",
    "shortest",
    "bitexact",
    "find_stream_info",
    "autorotate",
    "autoscale",
    "vn",
    "an",
    "sn",
    "dn",
    "force_fps",
    "auto_conversion_filters",
    "fix_sub_duration",
    "xerror",
    "intra",
    "deinterlace",
    "sameq",
    "same_quant",
};

// Options that end ffmpeg after printing something: a line holding one is
// passed on as it is.
constexpr std::string_view kInformational[] = {
    "L",       "h",         "?",        "help",     "-help",   "version",     "buildconf",
    "formats", "muxers",    "demuxers", "devices",  "codecs",  "decoders",    "encoders",
    "bsfs",    "protocols", "filters",  "pix_fmts", "layouts", "sample_fmts", "dispositions",
    "colors",  "hwaccels",  "sources",  "sinks",
};

// Options that belong to the whole run rather than to the next file.
constexpr std::string_view kGlobalOptions[] = {
    "y",
    "n",
    "loglevel",
    "v",
    "report",
    "max_alloc",
    "ignore_unknown",
    "filter_threads",
    "filter_complex_threads",
    "stats",
    "max_error_rate",
    "vol",
    "cpuflags",
    "cpucount",
    "hide_banner",
    "copy_unknown",
    "recast_media",
    "benchmark",
    "benchmark_all",
    "progress",
    "stdin",
    "timelimit",
    "dump",
    "hex",
    "vsync",
    "frame_drop_threshold",
    "async",
    "adrift_threshold",
    "copyts",
    "start_at_zero",
    "copytb",
    "dts_delta_threshold",
    "dts_error_threshold",
    "xerror",
    "abort_on",
    "filter_complex",
    "lavfi",
    "filter_complex_script",
    "auto_conversion_filters",
    "stats_period",
    "debug_ts",
    "psnr",
    "vstats",
    "vstats_file",
    "vstats_version",
    "qphist",
    "sdp_file",
    "vaapi_device",
    "qsv_device",
    "init_hw_device",
    "filter_hw_device",
};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// A flag may also be written negated: -nostdin, -nostats.
bool isFlag(std::string_view name) {
    // The literal name is tried first, then the name without "no": "nostdin" is found through
    // "stdin". The size test keeps a bare "no" from being looked up as an empty name.
    if (listed(kFlagOptions, name)) return true;
    return name.size() > 2 && name.substr(0, 2) == "no" && listed(kFlagOptions, name.substr(2));
}

// The negated form must also be a flag. "nostats" is global because "stats" is in both lists,
// while "novsync" is not, since "vsync" takes a value and so has no negated form.
bool isGlobal(std::string_view name) {
    if (listed(kGlobalOptions, name)) return true;
    return name.size() > 2 && name.substr(0, 2) == "no" && isFlag(name) &&
           listed(kGlobalOptions, name.substr(2));
}

// Matches the stream type alone or followed by an index: 'a' accepts "a" and "a:0" but not "ab".
// An empty specifier matches no kind, so a plain "-c copy" counts as neither an audio nor a video
// codec option.
bool specifierIs(const Option& o, char kind) {
    return !o.specifier.empty() && o.specifier[0] == kind &&
           (o.specifier.size() == 1 || o.specifier[1] == ':');
}

bool isAudioCodecOption(const Option& o) {
    return o.name == "acodec" || ((o.name == "c" || o.name == "codec") && specifierIs(o, 'a'));
}

// ffmpeg has two specifiers for video: 'v' takes in every video stream, 'V' leaves out attached
// pictures and thumbnails. Either one names the video encoder here.
bool isVideoCodecOption(const Option& o) {
    return o.name == "vcodec" ||
           ((o.name == "c" || o.name == "codec") && (specifierIs(o, 'v') || specifierIs(o, 'V')));
}

// Keeps overwriting the result, so the last matching option wins. The hasValue test has to come
// before cl.value, which reads the token after the option. Only the options of the group are
// searched, not cl.globals.
std::optional<std::string> lastValue(const CommandLine& cl, const FileGroup& g,
                                     bool (*matches)(const Option&)) {
    std::optional<std::string> found;
    for (const Option& o : g.options)
        if (o.hasValue && matches(o)) found = cl.value(o);
    return found;
}

bool isAmrWbName(std::string_view codec) { return codec == kLegacyAmrWb || codec == kAmrWbEncoder; }

// Old and new encoder names count alike, so container choices come out the same whether or not the
// names have been replaced yet.
bool isAmrName(std::string_view codec) {
    return isAmrWbName(codec) || codec == kLegacyAmrNb || codec == kAmrNbEncoder;
}

// Extensions ffmpeg 5.x's muxers claim, so names it can place in a container.
constexpr std::string_view kKnownExtensions[] = {
    "264",    "265",   "302",  "3g2",    "3gp",  "a64",    "aac",  "ac3",   "adts",  "adx",
    "afc",    "aif",   "aifc", "aiff",   "al",   "amr",    "amv",  "apm",   "apng",  "aptx",
    "aptxhd", "asf",   "ass",  "ast",    "au",   "aud",    "avi",  "avif",  "avs",   "avs2",
    "avs3",   "bit",   "bmp",  "c2",     "caf",  "cavs",   "chk",  "cpk",   "cvg",   "dfpwm",
    "dnxhd",  "dnxhr", "dpx",  "drc",    "dts",  "dv",     "dvd",  "eac3",  "exr",   "f4v",
    "ffmeta", "fits",  "flac", "flm",    "flv",  "g722",   "gif",  "gsm",   "gxf",   "h261",
    "h263",   "h264",  "h265", "hevc",   "ico",  "im1",    "im24", "im8",   "ircam", "isma",
    "ismv",   "ivf",   "j2c",  "j2k",    "jls",  "jp2",    "jpeg", "jpg",   "js",    "jss",
    "jxl",    "latm",  "lbc",  "ljpg",   "loas", "lrc",    "m1v",  "m2a",   "m2t",   "m2ts",
    "m2v",    "m3u8",  "m4a",  "m4b",    "m4v",  "mjpeg",  "mjpg", "mka",   "mkv",   "mlp",
    "mmf",    "mov",   "mp2",  "mp3",    "mp4",  "mpa",    "mpd",  "mpeg",  "mpg",   "msbc",
    "mts",    "mxf",   "nut",  "obu",    "oga",  "ogg",    "ogv",  "oma",   "opus",  "pam",
    "pbm",    "pcm",   "pcx",  "pfm",    "pgm",  "pgmyuv", "phm",  "pix",   "png",   "ppm",
    "psp",    "qoi",   "ra",   "ras",    "rco",  "rcv",    "rgb",  "rm",    "roq",   "rs",
    "rso",    "sb",    "sbc",  "scc",    "sf",   "sgi",    "sox",  "spdif", "spx",   "srt",
    "ssa",    "sub",   "sun",  "sunras", "sup",  "sw",     "swf",  "tco",   "tga",   "thd",
    "tif",    "tiff",  "ts",   "tta",    "ttml", "tun",    "ub",   "ul",    "uw",    "vag",
    "vbn",    "vc1",   "vc2",  "vob",    "voc",  "vtt",    "w64",  "wav",   "webm",  "webp",
    "wma",    "wmv",   "wtv",  "wv",     "xbm",  "xface",  "xml",  "xwd",   "y",     "y4m",
    "yuv",
};

// Output names that are not files in the file system (URLs) are left alone;
// "file:" names are files, and "-" / "pipe:" are streams without a name.
enum class NameKind { File, Stream, Url };

NameKind kindOfName(std::string_view name, std::string_view* path) {
    *path = name;
    if (name == "-") return NameKind::Stream;
    std::size_t i = 0;
    while (i < name.size() && (std::isalnum(static_cast<unsigned char>(name[i])) ||
                               name[i] == '+' || name[i] == '-' || name[i] == '.'))
        ++i;
    // No scheme characters at the start, or something other than ':' after them, as in "my
    // clip:1.wav" with its space, means an ordinary file name. Past this test i is a valid index,
    // so the substr calls at i + 1 cannot throw.
    if (i == 0 || i >= name.size() || name[i] != ':') return NameKind::File;
    const std::string scheme = lower(name.substr(0, i));
    if (scheme == "file") {
        *path = name.substr(i + 1);
        return NameKind::File;
    }
    if (scheme == "pipe") return NameKind::Stream;
    if (name.substr(i + 1, 2) == "//") return NameKind::Url;
    return NameKind::File;
}

// Gives the part after the last dot in lower case, without the dot. "Clip.MP4" gives "mp4"; "clip"
// and "clip." give an empty string.
std::string extensionOf(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = path.substr(dot + 1);
    // A slash after the last dot means that the dot belongs to a folder: "out.d/clip" has no
    // extension.
    if (ext.find('/') != std::string_view::npos) return {};
    return lower(ext);
}

// The audio codec matters only to the MPEG-4, H.264 and HEVC group, where AMR turns mp4 into 3gp:
// libx264 with libamr_nb gives "3gp", with aac "mp4". A codec not listed, "copy" among them, gives
// nothing.
std::optional<std::string> containerForVideo(std::string_view video, std::string_view audio) {
    if (oneOf(video, {"h263", "h263p"})) return "3gp";
    if (oneOf(video, {"mpeg4", "libxvid", "h264", "libx264", "libx264rgb", "hevc", "libx265"}))
        return isAmrName(audio) ? "3gp" : "mp4";
    if (oneOf(video, {"msmpeg4", "msmpeg4v2", "mjpeg", "wmv1", "wmv2"})) return "avi";
    if (oneOf(video, {"mpeg1video", "mpeg2video"})) return "mpeg";
    if (oneOf(video, {"libvpx", "libvpx-vp9"})) return "webm";
    if (oneOf(video, {"flv", "flv1"})) return "flv";
    if (oneOf(video, {"libtheora", "theora"})) return "ogg";
    return std::nullopt;
}

// Returns the names -f understands, which are not always the extension: AAC goes to "adts". An
// empty codec, which callers pass when there is no audio or none was named, gives nothing.
std::optional<std::string> containerForAudio(std::string_view audio) {
    if (isAmrName(audio)) return "amr";
    if (oneOf(audio, {"ac3", "ac3_fixed"})) return "ac3";
    if (audio == "eac3") return "eac3";
    if (oneOf(audio, {"libmp3lame", "mp3", "libshine"})) return "mp3";
    if (oneOf(audio, {"mp2", "mp2fixed", "libtwolame"})) return "mp2";
    if (oneOf(audio, {"aac", "libfdk_aac"})) return "adts";
    if (audio == "flac") return "flac";
    if (audio == "pcm_s16le") return "wav";
    if (oneOf(audio, {"libvorbis", "vorbis"})) return "ogg";
    if (oneOf(audio, {"libopus", "opus"})) return "opus";
    return std::nullopt;
}

}  // namespace

// Options collect in pending until a file name claims them. In "-y -i a.wav -ar 8000 b.amr", -y
// goes to globals, a.wav becomes an input with index 2 and no options, and b.amr an output with
// index 5 that owns -ar. When untouchable is set, the groups hold only what was read up to that
// point, so callers should test it first.
CommandLine parseCommandLine(std::vector<std::string> args) {
    CommandLine cl;
    cl.args = std::move(args);
    std::vector<Option> pending;
    bool filesOnly = false;  // after "--" every token is an output name
    for (std::size_t i = 0; i < cl.args.size(); ++i) {
        const std::string& t = cl.args[i];
        // A lone "-" is shorter than two characters and so counts as an output name, as does an
        // empty token.
        if (filesOnly || t.size() < 2 || t[0] != '-') {
            cl.outputs.push_back({std::move(pending), i});
            // A moved-from vector has no guaranteed content, so it is cleared before it collects
            // the options of the next file.
            pending.clear();
            continue;
        }
        if (t == "--") {
            filesOnly = true;
            continue;
        }
        Option o;
        o.index = i;
        const std::string_view body = std::string_view(t).substr(1);
        const std::size_t colon = body.find(':');
        // Only the first colon splits: "-c:a:0" gives name "c" and specifier "a:0". Without a
        // colon the position is npos and substr takes the whole body.
        o.name = std::string(body.substr(0, colon));
        if (colon != std::string_view::npos) o.specifier = std::string(body.substr(colon + 1));
        if (listed(kInformational, o.name)) {
            cl.untouchable = true;
            return cl;
        }
        // An unknown name is taken to have a value. A new ffmpeg flag must therefore be added to
        // kFlagOptions, or the token after it is swallowed as its value.
        o.hasValue = !isFlag(o.name);
        if (o.hasValue && i + 1 >= cl.args.size()) {
            cl.untouchable = true;  // ffmpeg will say what is missing
            return cl;
        }
        // "i" is not a flag, so the check above has already made sure that the token at i + 1
        // exists. The options gathered so far belong to this input, not to an output that follows.
        if (o.name == "i") {
            cl.inputs.push_back({std::move(pending), i + 1});
            pending.clear();
        } else if (isGlobal(o.name)) {
            cl.globals.push_back(o);
        } else {
            pending.push_back(o);
        }
        // Skips the value, so that one starting with '-', such as a negative offset, is not read
        // as an option. After -i it skips the input's file name.
        if (o.hasValue) ++i;
    }
    // Options after the last file are ignored by ffmpeg, which warns about them.
    return cl;
}

std::optional<std::string> filePathOf(std::string_view name) {
    std::string_view path;
    // An empty path comes from an empty name or a bare "file:" and stands for no file.
    if (kindOfName(name, &path) != NameKind::File || path.empty()) return std::nullopt;
    return std::string(path);
}

// Accepts only digits with at most one dot: "296" becomes "296k" and "15.85" becomes "15.85k".
// "1000" and above already mean bit/s, and "64k" stops at its unit, so neither is changed.
std::optional<std::string> legacyBitRate(std::string_view value) {
    if (value.empty()) return std::nullopt;
    bool dot = false;
    bool digit = false;
    for (char c : value) {
        if (c == '.' && !dot) {
            dot = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else {
            return std::nullopt;  // a unit, a sign, an expression: today's reading is meant
        }
    }
    // A lone "." passes the loop, so at least one digit is required before the number is compared.
    if (!digit || std::strtod(std::string(value).c_str(), nullptr) >= 1000) return std::nullopt;
    return std::string(value) + "k";
}

// strtod leaves end at the first character it did not use, and the rest is the unit. "15.85k"
// gives 15850, "23850" stays as it is, "12" gives 12000 and "0.5M" gives 500000. A lower-case "m"
// is refused, as ffmpeg reads it as milli.
std::optional<double> bitRateOf(std::string_view value) {
    const std::string text(value);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || number < 0) return std::nullopt;
    const std::string_view unit(end);
    if (unit.empty()) return number < 1000 ? number * 1000 : number;
    if (unit == "k" || unit == "K") return number * 1e3;
    if (unit == "M") return number * 1e6;
    return std::nullopt;
}

std::optional<std::string> audioCodecOf(const CommandLine& cl, const FileGroup& out) {
    return lastValue(cl, out, isAudioCodecOption);
}

std::optional<std::string> videoCodecOf(const CommandLine& cl, const FileGroup& out) {
    return lastValue(cl, out, isVideoCodecOption);
}

// The lambda captures nothing, so it converts to the plain function pointer lastValue takes. A -b
// without a specifier is not counted as an audio rate.
std::optional<std::string> audioBitRateOf(const CommandLine& cl, const FileGroup& out) {
    return lastValue(cl, out, [](const Option& o) {
        return o.name == "ab" || (o.name == "b" && specifierIs(o, 'a'));
    });
}

// Looks only at the options of this group. Global ones such as -y are kept in CommandLine::globals
// and are not found here.
bool hasFlag(const FileGroup& g, std::string_view name) {
    return std::any_of(g.options.begin(), g.options.end(),
                       [&](const Option& o) { return o.name == name; });
}

bool hasKnownExtension(std::string_view fileName) {
    const std::string ext = extensionOf(fileName);
    return !ext.empty() && listed(kKnownExtensions, ext);
}

// The checks run from the strongest statement to the weakest: -f, then the name, then the codecs.
// Standard streams have no extension and so go on to the codecs. With "-vcodec libx264 -acodec
// libamr_nb" an output "clip" gets "3gp"; with -vn added it gets "amr".
std::optional<std::string> chosenContainer(const CommandLine& cl, const FileGroup& out) {
    for (const Option& o : out.options)
        if (o.name == "f") return std::nullopt;
    std::string_view path;
    if (kindOfName(cl.file(out), &path) == NameKind::Url) return std::nullopt;
    if (hasKnownExtension(path)) return std::nullopt;
    const std::string audio = hasFlag(out, "an") ? "" : audioCodecOf(cl, out).value_or("");
    if (!hasFlag(out, "vn")) {
        // A named video codec settles the matter even when it gives no container. Falling through
        // to the audio codec could force an audio-only format on an output that has video.
        if (auto video = videoCodecOf(cl, out)) return containerForVideo(*video, audio);
    }
    return containerForAudio(audio);
}

// Here the last -f wins, and an empty one counts as not given. The extension is used only when
// neither -f nor the codecs decide.
std::string containerOf(const CommandLine& cl, const FileGroup& out) {
    std::string forced;
    for (const Option& o : out.options)
        if (o.name == "f") forced = cl.value(o);
    if (!forced.empty()) return forced;
    if (auto chosen = chosenContainer(cl, out)) return *chosen;
    std::string_view path;
    kindOfName(cl.file(out), &path);
    const std::string ext = extensionOf(path);
    // These extensions differ from the name of the muxer that writes them. Mapping them lets
    // isAudioOnlyContainer know each format by one name.
    if (oneOf(ext, {"aac"})) return "adts";
    if (oneOf(ext, {"m2a", "mpa"})) return "mp2";
    if (oneOf(ext, {"aif", "aifc", "afc"})) return "aiff";
    return ext;
}

bool isAudioOnlyContainer(std::string_view container) {
    return oneOf(container,
                 {"amr",  "ac3", "eac3", "mp3", "mp2",  "wav", "w64", "adts", "flac", "oga",
                  "opus", "spx", "au",   "caf", "aiff", "mka", "wv",  "tta",  "mmf",  "voc"});
}

// Only the last audio codec counts: "-acodec libamr_wb -acodec aac" does not want AMR-WB.
bool wantsAmrWb(const CommandLine& cl, const FileGroup& out) {
    if (hasFlag(out, "an")) return false;
    const auto codec = audioCodecOf(cl, out);
    return codec && isAmrWbName(*codec);
}

// Unlike wantsAmrWb this looks at every audio codec option, overridden or dropped by -an, because
// modernize rewrites each of them and needs to know the encoders for that.
bool mentionsAmrEncoder(const CommandLine& cl) {
    for (const FileGroup& out : cl.outputs)
        for (const Option& o : out.options)
            if (o.hasValue && isAudioCodecOption(o) && isAmrName(cl.value(o))) return true;
    return false;
}

std::vector<std::string> modernize(const CommandLine& cl, const EncoderSupport& support) {
    if (cl.untouchable) return cl.args;
    std::vector<std::string> args = cl.args;
    // Changes values in args while the positions come from cl. This works because a replacement
    // never changes the number of tokens, so it has to be finished before the -f pairs are
    // inserted.
    auto rewriteOption = [&](const Option& o) {
        if (!o.hasValue) return;
        std::string& value = args[o.index + 1];
        // Only the bare spelling belongs to the old dialect: "-b 296" becomes "-b 296k", while the
        // value of "-b:v 296" is left alone.
        if ((o.name == "b" || o.name == "ab") && o.specifier.empty()) {
            if (auto fixed = legacyBitRate(value)) value = *fixed;
        } else if (isAudioCodecOption(o)) {
            // Without support the old name stays in the line.
            if (value == kLegacyAmrWb && support.amrWb) value = kAmrWbEncoder;
            if (value == kLegacyAmrNb && support.amrNb) value = kAmrNbEncoder;
        }
    };
    for (const Option& o : cl.globals) rewriteOption(o);
    for (const FileGroup& g : cl.inputs)
        for (const Option& o : g.options) rewriteOption(o);
    // -f goes right in front of the output name; insert from the back so the
    // positions still to be used stay valid. Names after "--" cannot take it.
    const auto dashdash = std::find(cl.args.begin(), cl.args.end(), "--");
    // Without a "--" this equals the number of arguments, which no file position exceeds, so no
    // output is skipped.
    const std::size_t filesOnlyFrom = static_cast<std::size_t>(dashdash - cl.args.begin());
    std::vector<std::pair<std::size_t, std::string>> inserts;
    for (const FileGroup& g : cl.outputs) {
        for (const Option& o : g.options) rewriteOption(o);
        if (g.index > filesOnlyFrom) continue;
        if (auto container = chosenContainer(cl, g)) inserts.emplace_back(g.index, *container);
    }
    // Outputs were collected in line order, so the positions rise. With outputs at 3 and 6,
    // inserting at 6 first leaves 3 valid; the other way round, 6 would be two places off.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) {
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(it->first), {"-f", it->second});
    }
    return args;
}

}  // namespace trivane::launcher
