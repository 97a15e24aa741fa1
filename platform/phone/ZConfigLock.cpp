#include "ZConfigLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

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
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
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
