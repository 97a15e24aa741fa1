#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace phonetk {

// An exclusive lock between processes (flock) on a folder, held as long as a
// handle to it lives. Handles on one folder within a process share one lock,
// so they never wait for each other; the first one waits for other processes.
class ZConfigLock {
public:
    // The lock on folder dir, waiting for it as long as another process holds
    // it; null when the folder cannot be opened or locked, or when quitting
    // was asked for (a quit signal, QEventLoop::quit()) before or during the
    // wait.
    static std::shared_ptr<ZConfigLock> acquire(const std::string& dir);

    ~ZConfigLock();
    ZConfigLock(const ZConfigLock&) = delete;
    ZConfigLock& operator=(const ZConfigLock&) = delete;

private:
    // How long a wait lasts before the lock is tried again.
    static constexpr int RetryMs = 50;

    ZConfigLock(int fd, dev_t dev, ino_t ino) : fd(fd), dev(dev), ino(ino) {}

    int fd;
    dev_t dev;
    ino_t ino;
};

}  // namespace phonetk
