#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Replaces the content of the file open as to with that of the file from.
// False, with errno set, when that fails.
bool copyInto(const std::string& from, int to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    bool ok = ftruncate(to, 0) == 0;
    bool inKernel = true;
    char buffer[65536];
    while (ok) {
        ssize_t n = -1;
        if (inKernel) {
            n = copy_file_range(in, nullptr, to, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EPERM)) {
                inKernel = false;  // not between these two: copy by hand
                continue;
            }
        } else {
            n = read(in, buffer, sizeof buffer);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t put = write(to, buffer + done, static_cast<std::size_t>(n - done));
                if (put < 0 && errno == EINTR) continue;
                if (put < 0) {
                    n = -1;
                    break;
                }
                done += put;
            }
        }
        if (n == 0) break;
        if (n < 0 && errno != EINTR) ok = false;
    }
    const int err = errno;
    close(in);
    errno = err;
    return ok;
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

OutputFile::OutputFile(const CommandLine& cl, const FileGroup& out)
    : cl_(cl), name_(cl.file(out)), writeName_(cl.file(out)) {}

std::optional<Refusal> OutputFile::mayWrite() const {
    const auto path = filePathOf(name_);
    if (!path || access(path->c_str(), F_OK) != 0) return std::nullopt;
    const bool yes = globalFlag(cl_, "y");
    const bool no = globalFlag(cl_, "n");
    if (yes && no) {
        const std::string text = "Error, both -y and -n supplied. Exiting.";
        return Refusal{text + "\n", text};
    }
    if (yes) return std::nullopt;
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

std::optional<Refusal> OutputFile::createTemporary() {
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
    // not open is refused the same way, before anything runs. The file is
    // truncated only once there is a new content for it.
    if (stat(destination_.c_str(), &st) == 0) {
        existing_ = open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (existing_ < 0) return systemError(name_, errno);
    }
    const std::size_t slash = destination_.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : destination_.substr(0, slash + 1);
    const std::string base =
        slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
    // The extension stays last, so ffmpeg picks the same container.
    std::string suffix;
    if (hasKnownExtension(base)) suffix = base.substr(base.rfind('.'));
    std::string pattern = dir + "." + base + ".trivane-XXXXXX" + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return systemError(name_, errno);
    // The permissions ffmpeg would have created the output with.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    temporary_ = absolute(pattern);
    writeName_ = pattern;
    // ffmpeg would read "x:y" as a protocol.
    if (writeName_.find(':') != std::string::npos) writeName_ = "file:" + writeName_;
    return std::nullopt;
}

bool OutputFile::commit(std::string* error) {
    if (temporary_.empty()) return true;
    if (existing_ >= 0) {
        const bool copied = copyInto(temporary_, existing_);
        const int err = errno;
        const bool closed = close(existing_) == 0;
        existing_ = -1;
        if (!copied || !closed) *error = name_ + ": " + std::strerror(copied ? errno : err);
        discard();
        return copied && closed;
    }
    if (rename(temporary_.c_str(), destination_.c_str()) != 0) {
        *error = name_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (existing_ >= 0) close(existing_);
    existing_ = -1;
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace trivane::launcher
