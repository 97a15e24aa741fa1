// The converter launcher's reading of an ffmpeg command line: splitting it
// into options, values, inputs and outputs, rewriting it into today's
// dialect, and planning a conversion through its own AMR-WB encoder.
//
// Input: a sequence of tokens. A byte below the size of kWords picks a word
// ffmpeg command lines are made of; 0xff starts a raw token (a length byte,
// then that many bytes); any other byte ends the current token and starts
// an empty one to be filled with raw bytes up to the next 0xfe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "amr_plan.h"
#include "amr_wb.h"
#include "command_line.h"

using namespace trivane::launcher;

namespace {

void check(bool cond) {
    if (!cond) std::abort();
}

const char* const kWords[] = {
    "-i",         "-y",
    "-n",         "-f",
    "-vcodec",    "-acodec",
    "-c:a",       "-c:v",
    "-codec:a:0", "-b",
    "-ab",        "-b:a",
    "-b:v",       "-ar",
    "-ac",        "-s",
    "-r",         "-map",
    "-t",         "-ss",
    "-to",        "-vn",
    "-an",        "-sn",
    "-nostdin",   "-stdin",
    "-v",         "-loglevel",
    "-h",         "-version",
    "-encoders",  "-progress",
    "-re",        "-itsoffset",
    "--",         "-",
    "pipe:",      "pipe:1",
    "file:a.amr", "http://x/y.mp4",
    "libamr_wb",  "libvo_amrwbenc",
    "libamr_nb",  "libopencore_amrnb",
    "ac3",        "mpeg4",
    "h263",       "copy",
    "avi",        "amr",
    "3gp",        "mp4",
    "296",        "15.85k",
    "15.85",      "64",
    "1000",       "0.5M",
    "-3",         "16000",
    "1",          "320x240",
    "in.avi",     "out",
    "out.amr",    "out.3gp",
    "x.2024",     "a.mp4",
    "/dev/stdin", "0:a",
    "0:V:0?",     "-filter_complex",
    "-nostats",   "-hide_banner",
    "",           "-",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

std::vector<std::string> tokens(const uint8_t* data, size_t size) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < size && out.size() < 64) {
        const uint8_t b = data[i++];
        if (b < kWordCount) {
            out.emplace_back(kWords[b]);
        } else if (b == 0xff) {
            const size_t n = i < size ? data[i++] : 0;
            out.emplace_back(reinterpret_cast<const char*>(data + i), std::min(n, size - i));
            i += std::min(n, size - i);
        } else {
            std::string raw;
            while (i < size && data[i] != 0xfe) raw += static_cast<char>(data[i++]);
            ++i;
            out.push_back(std::move(raw));
        }
    }
    return out;
}

void checkStructure(const CommandLine& cl) {
    const std::size_t n = cl.args.size();
    auto checkOption = [&](const Option& o) {
        check(o.index < n);
        check(!o.hasValue || o.index + 1 < n);
        check(cl.args[o.index].size() >= 2 && cl.args[o.index][0] == '-');
        check(cl.args[o.index].compare(1, o.name.size(), o.name) == 0);
    };
    for (const Option& o : cl.globals) checkOption(o);
    std::size_t last = 0;
    bool any = false;
    for (const auto* groups : {&cl.inputs, &cl.outputs}) {
        for (const FileGroup& g : *groups) {
            check(g.index < n);
            for (const Option& o : g.options) {
                checkOption(o);
                check(o.index < g.index);
            }
        }
    }
    for (const FileGroup& g : cl.outputs) {
        check(!any || g.index > last);  // outputs in order
        last = g.index;
        any = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> args = tokens(data, size);
    const CommandLine cl = parseCommandLine(args);
    check(cl.args == args);
    if (!cl.untouchable) checkStructure(cl);

    for (bool wb : {false, true}) {
        for (bool nb : {false, true}) {
            const std::vector<std::string> modern = modernize(cl, {wb, nb});
            if (cl.untouchable) {
                check(modern == args);
                continue;
            }
            // Only "-f <container>" pairs are added, at most one per output.
            check(modern.size() >= args.size());
            check((modern.size() - args.size()) % 2 == 0);
            check((modern.size() - args.size()) / 2 <= cl.outputs.size());
        }
    }
    if (cl.untouchable) return 0;

    mentionsAmrEncoder(cl);
    for (const FileGroup& out : cl.outputs) {
        const std::string container = containerOf(cl, out);
        if (auto chosen = chosenContainer(cl, out)) check(!chosen->empty());
        isAudioOnlyContainer(container);
        filePathOf(cl.file(out));
        if (auto rate = audioBitRateOf(cl, out)) {
            const auto bits = bitRateOf(*rate);
            check(amrWbMode(bits) >= 0 && amrWbMode(bits) <= 8);
            if (auto fixed = legacyBitRate(*rate)) {
                check(fixed->back() == 'k');
                const auto again = bitRateOf(*fixed);
                check(bits && again && std::fabs(*bits - *again) <= 1e-6 * std::fabs(*bits) + 1e-9);
            }
        }
        if (!wantsAmrWb(cl, out)) continue;
        const auto plan = planOwnAmrWb(cl, "pipe:3", ".out.trivane-XXXXXX");
        if (!plan) {
            check(!plan.failure().why().empty());
            continue;
        }
        check(plan->mode >= 0 && plan->mode <= 8);
        check(!plan->mux.empty() && plan->mux.back() == ".out.trivane-XXXXXX");
        check(!plan->decode.empty() && plan->decode.back() == "pipe:1");
        // The writer overwrites the temporary file: -y, and never the
        // user's -n (a "-n" that is another option's value may stay).
        const CommandLine mux = parseCommandLine(plan->mux);
        bool yes = false;
        for (const Option& o : mux.globals) {
            check(o.name != "n");
            yes = yes || o.name == "y";
        }
        check(yes);
    }
    return 0;
}
