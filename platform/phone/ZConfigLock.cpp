#include "ZConfigLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "QEventLoop.h"

namespace phonetk {

namespace {

using Key = std::pair<dev_t, ino_t>;

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

// The locks this process holds, by folder.
std::map<Key, std::weak_ptr<ZConfigLock>>& registry() {
    static std::map<Key, std::weak_ptr<ZConfigLock>> r;
    return r;
}

}  // namespace

std::shared_ptr<ZConfigLock> ZConfigLock::acquire(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    const Key key{st.st_dev, st.st_ino};
    std::lock_guard<std::mutex> guard(registryMutex());
    auto& r = registry();
    if (const auto it = r.find(key); it != r.end()) {
        if (std::shared_ptr<ZConfigLock> held = it->second.lock()) {
            ::close(fd);
            return held;
        }
    }
    // Tried without blocking, with a busy turn of the loop between tries: a
    // quit signal (SIGTERM, SIGINT, SIGHUP, once the loop's handlers are
    // installed) ends the wait, also one that came just before it began.
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if ((errno != EWOULDBLOCK && errno != EINTR) || QEventLoop::quitRequested()) {
            ::close(fd);
            return nullptr;
        }
        QEventLoop::busyTurn({}, RetryMs);
    }
    std::shared_ptr<ZConfigLock> lock(new ZConfigLock(fd, st.st_dev, st.st_ino));
    r[key] = lock;
    return lock;
}

ZConfigLock::~ZConfigLock() {
    std::lock_guard<std::mutex> guard(registryMutex());
    auto& r = registry();
    if (const auto it = r.find({dev, ino}); it != r.end() && it->second.expired()) r.erase(it);
    ::close(fd);  // releases the lock
}

}  // namespace phonetk
