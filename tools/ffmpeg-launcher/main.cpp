// trivane-ffmpeg: installed as ./ffmpeg beside Trivane. Runs the system ffmpeg
// with the command line it was given, turning the old command-line dialect
// Trivane speaks into today's (see docs/converter.md).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "amr_run.h"
#include "command_line.h"
#include "encoder_cache.h"
#include "output_file.h"
#include "process.h"
#include "status_channel.h"
#include "temporary_outputs.h"
#include "watched_run.h"

using namespace trivane::launcher;

namespace {

// Printed for --trivane-launcher; install.sh also looks for it in the file to
// recognise an installed launcher.
constexpr const char kIdentity[] = "trivane-ffmpeg: Trivane converter launcher";

bool hasEncoder(const std::string& listing, std::string_view name) {
    // Lines of "ffmpeg -encoders" read " A....D name   description".
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string_view line(listing.data() + start, end - start);
        start = end + 1;
        const std::size_t flags = line.find_first_not_of(' ');
        if (flags == std::string_view::npos) continue;
        const std::size_t gap = line.find(' ', flags);
        if (gap == std::string_view::npos) continue;
        const std::size_t word = line.find_first_not_of(' ', gap);
        if (word == std::string_view::npos) continue;
        const std::size_t wordEnd = line.find(' ', word);
        if (line.substr(word, wordEnd == std::string_view::npos ? wordEnd : wordEnd - word) == name)
            return true;
    }
    return false;
}

EncoderSupport probeEncoders(const std::string& ffmpeg, const std::vector<std::string>& env,
                             bool* answered) {
    std::string listing;
    EncoderSupport support;
    *answered = runAndRead(ffmpeg, {"-hide_banner", "-encoders"}, env, &listing);
    if (!*answered) return support;
    support.amrWb = hasEncoder(listing, kAmrWbEncoder);
    support.amrNb = hasEncoder(listing, kAmrNbEncoder);
    return support;
}

// Whether an output names an AMR-NB encoder: the answer for AMR-WB alone,
// which is all the launcher remembers, does not serve it.
bool mentionsAmrNb(const CommandLine& cl) {
    for (const FileGroup& out : cl.outputs)
        for (const Option& o : out.options)
            if (o.hasValue && (cl.value(o).find("amr_nb") != std::string::npos ||
                               cl.value(o).find("amrnb") != std::string::npos))
                return true;
    return false;
}

// What the system ffmpeg can encode, asked only when the line names AMR and
// the answer is not known from an earlier run with this same ffmpeg.
EncoderSupport encoderSupport(const CommandLine& cl, const std::string& ffmpeg,
                              const std::vector<std::string>& env) {
    if (!mentionsAmrEncoder(cl)) return {};
    const EncoderCache cache(ffmpeg);
    const bool nb = mentionsAmrNb(cl);
    if (!nb && cache.knownWithoutAmrWb()) return {};
    bool answered = false;
    const EncoderSupport support = probeEncoders(ffmpeg, env, &answered);
    if (answered && !support.amrWb) cache.rememberWithoutAmrWb();
    return support;
}

[[noreturn]] void execFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
    std::vector<char*> argv{const_cast<char*>(ffmpeg.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(ffmpeg.c_str(), argv.data(), envp.data());
    std::fprintf(stderr, "trivane-ffmpeg: cannot run %s: %s\n", ffmpeg.c_str(),
                 std::strerror(errno));
    _exit(errno == ENOENT ? 127 : 126);
}

// The replace permission, taken out of the environment so that no program the
// launcher runs sees it.
bool takeReplacePermission() {
    const char* value = std::getenv(kReplaceOutputVariable);
    const bool allowed = value && std::string_view(value) == "1";
    unsetenv(kReplaceOutputVariable);
    return allowed;
}

// Trivane killed (even by SIGKILL) must not find an output appearing later:
// its death is a SIGTERM to the launcher, an interruption like any other. A
// parent already gone by now (the launcher's parent is then another process)
// is the same.
void stopWithParent(pid_t parentAtStart) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parentAtStart) kill(getpid(), SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t parentAtStart = getppid();
    resetInheritedSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--trivane-launcher") {
        std::printf("%s\n", kIdentity);
        return 0;
    }
    StatusChannel channel = StatusChannel::fromEnvironment();
    if (std::getenv(kActiveVariable)) {
        std::fprintf(stderr,
                     "trivane-ffmpeg: started by another Trivane launcher: the ffmpeg it found "
                     "is a launcher too; set %s to the real ffmpeg\n",
                     kSystemFfmpegVariable);
        channel.error("the ffmpeg found is another Trivane launcher");
        return 127;
    }
    const phonetk::Result<std::string> found = findSystemFfmpeg(argv[0]);
    if (!found) {
        std::fprintf(stderr, "trivane-ffmpeg: %s\n", found.failure().why().c_str());
        channel.error(found.failure().why());
        return 127;
    }
    const std::string& ffmpeg = found.value();
    const bool replaceAllowed = takeReplacePermission();
    const std::vector<std::string> env = childEnvironment();
    const CommandLine cl = parseCommandLine(std::move(args));
    if (cl.untouchable) execFfmpeg(ffmpeg, cl.args, env);
    // ffmpeg compares names only: "./a.wav" or a link would let it truncate
    // the input it is about to read.
    if (auto refusal = sameFileAsInput(cl)) {
        std::fputs(refusal->message.c_str(), stderr);
        channel.error(refusal->plain);
        return 1;
    }
    const EncoderSupport support = encoderSupport(cl, ffmpeg, env);
    if (channel.active()) stopWithParent(parentAtStart);
    if (!support.amrWb) {
        for (const FileGroup& out : cl.outputs)
            if (wantsAmrWb(cl, out)) return runOwnAmrWb(cl, ffmpeg, channel, replaceAllowed);
    }
    // On the command line (no channel, no permission) ffmpeg takes the
    // launcher's place and writes the outputs itself, as it would alone.
    if (!channel.active() && !replaceAllowed) execFfmpeg(ffmpeg, modernize(cl, support), env);
    TemporaryOutputs outputs(cl, replaceAllowed);
    // Asked before the signals are caught: an interrupt at the question ends
    // the launcher at once, as it ends ffmpeg.
    if (auto refusal = outputs.mayWrite()) {
        std::fputs(refusal->message.c_str(), stderr);
        channel.error(refusal->plain);
        return 1;
    }
    return runWatched(cl, ffmpeg, support, channel, outputs);
}
