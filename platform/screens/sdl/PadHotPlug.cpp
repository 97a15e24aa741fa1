/*
 * Holds up to two non-blocking descriptors that signal a possible change among the devices: an
 * inotify instance and a netlink socket. The constructor opens both, and one that fails stays at
 * -1 and is left out of descriptors(). What drain() reads from the socket is thrown away, while
 * inotify events are also searched for the folder going or appearing, which sends control back to
 * watchFolder() to choose between watching the folder and its parent.
 */
#include "sdl/PadHotPlug.h"

#include <linux/netlink.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace phonetk {

namespace {

// udev's multicast group for its announcements (the kernel's is 1).
constexpr unsigned UdevGroup = 2;

// IN_ATTRIB matters because a new node may become readable to this user only once its permissions
// are set, after IN_CREATE.
constexpr uint32_t FolderEvents = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t ParentEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

}  // namespace

PadHotPlug::PadHotPlug(const std::string& folder) : folder_(folder) {
    // "/dev/input" splits into "/dev" and "input", "/input" into "/" and "input", and a bare
    // "input" gets "." as its parent.
    const size_t slash = folder_.find_last_of('/');
    parent_ = slash == std::string::npos ? "." : slash == 0 ? "/" : folder_.substr(0, slash);
    leaf_ = slash == std::string::npos ? folder_ : folder_.substr(slash + 1);
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0) watchFolder();

    udev_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (udev_ >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = UdevGroup;
        if (bind(udev_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(udev_);
            udev_ = -1;
        }
    }
}

PadHotPlug::~PadHotPlug() {
    if (inotify_ >= 0) close(inotify_);
    if (udev_ >= 0) close(udev_);
}

void PadHotPlug::watchFolder() {
    folderWatch_ = inotify_add_watch(inotify_, folder_.c_str(), FolderEvents);
    if (folderWatch_ >= 0) {
        if (parentWatch_ >= 0) inotify_rm_watch(inotify_, parentWatch_);
        parentWatch_ = -1;
        return;
    }
    // The parent watch must exist before the second try: a folder made earlier is found by that
    // try, one made later raises an event.
    if (parentWatch_ < 0) parentWatch_ = inotify_add_watch(inotify_, parent_.c_str(), ParentEvents);
    // made between the two calls
    folderWatch_ = inotify_add_watch(inotify_, folder_.c_str(), FolderEvents);
    if (folderWatch_ >= 0 && parentWatch_ >= 0) {
        inotify_rm_watch(inotify_, parentWatch_);
        parentWatch_ = -1;
    }
}

std::vector<int> PadHotPlug::descriptors() const {
    std::vector<int> fds;
    if (inotify_ >= 0) fds.push_back(inotify_);
    if (udev_ >= 0) fds.push_back(udev_);
    return fds;
}

void PadHotPlug::drain(int fd) {
    if (fd >= 0 && fd == inotify_) {
        readNotifications();
    } else if (fd >= 0 && fd == udev_) {
        char buffer[8192];
        for (;;) {
            const ssize_t n = recv(udev_, buffer, sizeof buffer, 0);
            // ENOBUFS: announcements were lost; what is queued after is read on.
            if (n < 0 && errno != EINTR && errno != ENOBUFS) break;
        }
    }
}

void PadHotPlug::readNotifications() {
    // Room for at least one event with the longest name; read() fails with EINVAL when the next
    // event does not fit.
    alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
    bool folderGone = false, folderMade = false;
    for (;;) {
        const ssize_t n = read(inotify_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            if (event.wd == folderWatch_ && (event.mask & IN_IGNORED)) folderGone = true;
            if (event.wd == folderWatch_ && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)))
                folderGone = true;
            // A queue overflow event carries wd -1, which equals an unset parentWatch_; its len of
            // 0 keeps it out here.
            if (event.wd == parentWatch_ && event.len > 0 && leaf_ == name) folderMade = true;
            at += sizeof(inotify_event) + event.len;
        }
    }
    if (folderGone) {
        // A moved folder keeps its watch under the new path, so it is removed explicitly; for a
        // deleted one the call merely fails.
        if (folderWatch_ >= 0) inotify_rm_watch(inotify_, folderWatch_);
        folderWatch_ = -1;
    }
    if (folderGone || folderMade) watchFolder();
}

}  // namespace phonetk
