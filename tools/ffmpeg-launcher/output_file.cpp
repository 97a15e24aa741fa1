#include "output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "temp_folder.h"

namespace trivane::launcher {
namespace {

bool readsStdin(const std::string& name) {
    return name == "-" || name == "pipe:" || name == "pipe:0" || name == "/dev/stdin";
}

bool globalFlag(const CommandLine& cl, std::string_view name) {
    bool set = false;
    for (const Option& o : cl.globals) {
        if (o.name == name) set = true;
        if (o.name.size() == name.size() + 2 && o.name.substr(0, 2) == "no" &&
            std::string_view(o.name).substr(2) == name)
            set = false;
    }
    return set;
}

// ffmpeg's answer: yes when the first character of the line is y or Y.
bool readYes() {
    char first = 0;
    bool any = false;
    for (;;) {
        char c;
        const ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        if (!any) first = c;
        any = true;
    }
    return first == 'y' || first == 'Y';
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

Refusal systemError(const std::string& name, int err) {
    const std::string text = name + ": " + std::strerror(err);
    return {text + "\n", text};
}

// Six characters for a temporary file's name, as mkstemp would choose them.
std::string randomTag() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Never expected; the clock and the process still tell runs apart.
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        unsigned long long seed = static_cast<unsigned long long>(ts.tv_nsec) ^
                                  (static_cast<unsigned long long>(getpid()) << 20);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(seed);
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        }
    }
    std::string tag;
    for (unsigned char b : bytes) tag.push_back(kChars[b % (sizeof kChars - 1)]);
    return tag;
}

}  // namespace

std::optional<Refusal> sameFileAsInput(const CommandLine& cl) {
    for (const FileGroup& out : cl.outputs) {
        const auto outPath = filePathOf(cl.file(out));
        struct stat o;
        if (!outPath || stat(outPath->c_str(), &o) != 0 || !S_ISREG(o.st_mode)) continue;
        for (std::size_t i = 0; i < cl.inputs.size(); ++i) {
            const auto inPath = filePathOf(cl.file(cl.inputs[i]));
            struct stat in;
            if (!inPath || stat(inPath->c_str(), &in) != 0) continue;
            if (in.st_dev != o.st_dev || in.st_ino != o.st_ino) continue;
            const std::string& name = cl.file(out);
            return Refusal{"Output " + name + " same as Input #" + std::to_string(i) +
                               " - exiting\nFFmpeg cannot edit existing files in-place.\n",
                           name + " is the input file itself: choose another output name"};
        }
    }
    return std::nullopt;
}

OutputFile::OutputFile(const CommandLine& cl, const FileGroup& out, bool replaceAllowed)
    : cl_(cl), replaceAllowed_(replaceAllowed), name_(cl.file(out)), writeName_(cl.file(out)) {}

std::optional<Refusal> OutputFile::mayWrite() const {
    const auto path = filePathOf(name_);
    if (!path || access(path->c_str(), F_OK) != 0) return std::nullopt;
    const bool yes = globalFlag(cl_, "y");
    const bool no = globalFlag(cl_, "n");
    if (yes && no) {
        const std::string text = "Error, both -y and -n supplied. Exiting.";
        return Refusal{text + "\n", text};
    }
    // The permission is the user's "y", given before the run.
    if (yes || (replaceAllowed_ && !no)) return std::nullopt;
    bool interactive = globalFlag(cl_, "stdin") || !globalFlag(cl_, "nostdin");
    for (const FileGroup& in : cl_.inputs)
        if (readsStdin(cl_.file(in))) interactive = false;
    if (no || !interactive)
        return Refusal{"File '" + name_ + "' already exists. Exiting.\n",
                       name_ + " already exists"};
    std::fprintf(stderr, "File '%s' already exists. Overwrite? [y/N] ", name_.c_str());
    std::fflush(stderr);
    if (readYes()) return std::nullopt;
    return Refusal{"Not overwriting - exiting\n", name_ + " already exists"};
}

std::optional<Refusal> OutputFile::createTemporary(TempFolder& temp) {
    const auto path = filePathOf(name_);
    if (!path) return std::nullopt;
    // Devices, named pipes and the like are written as they are: only a
    // regular file (or a new one) is replaced by renaming.
    struct stat st;
    if (stat(path->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return std::nullopt;
    destination_ = *path;
    // An output that is a link to a file: the file is replaced, not the link.
    if (lstat(destination_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(destination_.c_str(), nullptr)) {
            destination_ = real;
            std::free(real);
        }
    }
    // ffmpeg opens an existing output where it is, for writing: what it could
    // not open is refused the same way, before anything runs. Opening it
    // changes nothing in it.
    if (stat(destination_.c_str(), &st) == 0) {
        const int fd = open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return systemError(name_, errno);
        close(fd);
        existing_ = true;
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
    }
    const std::size_t slash = destination_.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : destination_.substr(0, slash + 1);
    const std::string base =
        slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
    // The extension stays last, so ffmpeg picks the same container.
    std::string suffix;
    if (hasKnownExtension(base)) suffix = base.substr(base.rfind('.'));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = dir + "." + base + ".trivane-" + randomTag() + suffix;
        struct stat taken;
        if (lstat(name.c_str(), &taken) == 0) continue;
        // Recorded first: a launcher killed a moment later leaves no file
        // the next one does not know of.
        const std::string full = absolute(name);
        if (!temp.recordOutput(full)) {
            const std::string text = "cannot keep the record of a temporary output in " +
                                     temp.path() + ": " + std::strerror(errno);
            return Refusal{"trivane-ffmpeg: " + text + "\n", text};
        }
        // With the permissions ffmpeg would have created the output with
        // (0666 less the umask).
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return systemError(name_, errno);
        close(fd);
        temporary_ = full;
        writeName_ = name;
        // ffmpeg would read "x:y" as a protocol.
        if (writeName_.find(':') != std::string::npos) writeName_ = "file:" + writeName_;
        return std::nullopt;
    }
    return systemError(name_, EEXIST);
}

phonetk::Result<> OutputFile::commit() {
    if (temporary_.empty()) return {};
    if (existing_) {
        // The owner first: a change of owner clears the set-id bits.
        if (chown(temporary_.c_str(), owner_, group_) != 0)
            (void)!chown(temporary_.c_str(), static_cast<uid_t>(-1), group_);
        (void)!chmod(temporary_.c_str(), mode_);
    }
    if (rename(temporary_.c_str(), destination_.c_str()) != 0) {
        const int error = errno;
        discard();
        return phonetk::Failure(name_ + ": " + std::strerror(error), error);
    }
    temporary_.clear();
    return {};
}

void OutputFile::discard() {
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace trivane::launcher
