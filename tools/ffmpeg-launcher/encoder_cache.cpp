/*
 * Stores a single negative answer as a file whose whole content is the key of one ffmpeg program.
 * The constructor works out the file name and the key, rememberWithoutAmrWb writes the key and
 * knownWithoutAmrWb compares it. Any failure on the way reads as "not known", which costs only
 * another query.
 */
#include "encoder_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace trivane::launcher {
namespace {

// A relative or empty variable is passed over, since the folder would then depend on the working
// directory.
std::string cacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/trivane-ffmpeg";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/trivane-ffmpeg";
    return {};
}

std::string ns(const timespec& t) {
    return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
}

}  // namespace

EncoderCache::EncoderCache(const std::string& ffmpeg) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return;
    file_ = folder + "/no-amr-wb-encoder";
    char real[PATH_MAX];
    struct stat st;
    // Resolving links first means that a link pointed at another ffmpeg gives another key.
    if (!realpath(ffmpeg.c_str(), real) || stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (std::string_view(real).find('\n') != std::string_view::npos) return;
    key_ = std::string(real) + " " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) +
           " " + std::to_string(st.st_size) + " " + ns(st.st_mtim) + " " + ns(st.st_ctim) + "\n";
}

bool EncoderCache::knownWithoutAmrWb() const {
    if (key_.empty()) return false;
    const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // Only a file of this user's own that nobody else may write counts.
    struct stat st;
    std::string content;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 022) == 0 && st.st_size <= 64 * 1024) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // The match must be exact, so a cut-off entry or one for another ffmpeg does not count.
    return content == key_;
}

void EncoderCache::rememberWithoutAmrWb() const {
    if (key_.empty()) return;
    const std::string folder = file_.substr(0, file_.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    // Failure is ignored because the folders usually exist; a real problem shows when the
    // temporary file is created.
    mkdir(parent.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    // It lies in the same folder because rename replaces a file atomically only within one file
    // system.
    std::string temporary = file_ + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    const bool written = write(fd, key_.data(), key_.size()) == static_cast<ssize_t>(key_.size());
    if (close(fd) != 0 || !written || rename(temporary.c_str(), file_.c_str()) != 0)
        unlink(temporary.c_str());
}

}  // namespace trivane::launcher
