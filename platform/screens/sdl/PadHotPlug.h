#pragma once

#include <string>
#include <vector>

namespace phonetk {

// Descriptors that become readable when a game pad may have come or gone,
// so that a wait can sleep without a time limit and still let SDL see a pad
// plugged in at once. SDL learns of pads in one of two ways and offers no
// descriptor for either, so both are watched here:
//
//  - udev's announcements, after udev has set a new device up (SDL's usual
//    way): a netlink socket on udev's multicast group. The kernel's own
//    announcement comes earlier, before SDL can see the device, so it is
//    not the one listened to.
//  - the device folder (/dev/input), where SDL watches the event nodes
//    itself when udev is not there (containers): inotify. While the folder
//    does not exist, its parent is watched for its creation.
//
// Each descriptor is read empty when readable (drain); the caller then lets
// SDL look (pumps its events). Where neither can be had the pads still work;
// only a pad plugged in later is seen at the next input instead of at once.
class PadHotPlug {
public:
    explicit PadHotPlug(const std::string& folder = "/dev/input");
    ~PadHotPlug();
    PadHotPlug(const PadHotPlug&) = delete;
    PadHotPlug& operator=(const PadHotPlug&) = delete;

    // The descriptors to watch for reading (none, one or two).
    std::vector<int> descriptors() const;
    // Reads what fd holds (one of descriptors()).
    void drain(int fd);
    // True while the folder itself (not only its parent) is watched.
    bool watchesFolder() const { return folderWatch_ >= 0; }

private:
    void watchFolder();
    void readNotifications();

    std::string folder_;
    std::string parent_;
    std::string leaf_;
    int inotify_ = -1;
    int folderWatch_ = -1;
    int parentWatch_ = -1;
    int udev_ = -1;
};

}  // namespace phonetk
