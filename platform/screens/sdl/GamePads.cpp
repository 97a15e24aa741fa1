/*
 * Turns SDL's controller events into key presses and releases, and repeats a held direction.
 * translate() keeps the list of open pads and passes their buttons and left stick to press() and
 * release(). All pads share one hold, which repeat() and untilRepeat() serve from the caller's
 * loop. watch() lends descriptors for the caller's poll and drain() empties them afterwards; they
 * only wake the loop, while the input itself comes through SDL events. start() comes first, and
 * stop() closes the pads before it ends SDL's controller subsystem.
 */
#include "sdl/GamePads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Qt.h"

namespace phonetk {

namespace {

// The control an SDL button stands for, by its place; -1 for the others.
int controlOf(Uint8 button) {
    // A and B can stand for south and east here because start() turns button labels off.
    // translate() swallows the buttons that give -1.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadMapping::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadMapping::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadMapping::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadMapping::Right;
        case SDL_CONTROLLER_BUTTON_A:
            return PadMapping::South;
        case SDL_CONTROLLER_BUTTON_B:
            return PadMapping::East;
        case SDL_CONTROLLER_BUTTON_START:
            return PadMapping::Start;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadMapping::Back;
        default:
            return -1;
    }
}

PadMapping::Layout layoutOf(SDL_GameControllerType type) {
    // The layout only chooses the names that buttonName() returns; which key a button gives does
    // not depend on it.
    switch (type) {
        case SDL_CONTROLLER_TYPE_XBOX360:
            return PadMapping::Xbox360;
        case SDL_CONTROLLER_TYPE_XBOXONE:
            return PadMapping::XboxOne;
        case SDL_CONTROLLER_TYPE_PS3:
            return PadMapping::PlayStation3;
        case SDL_CONTROLLER_TYPE_PS4:
            return PadMapping::PlayStation4;
        case SDL_CONTROLLER_TYPE_PS5:
            return PadMapping::PlayStation5;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
            return PadMapping::Nintendo;
        default:
            return PadMapping::Generic;
    }
}

InputEvent padKey(InputEvent::Type type, int key, bool autoRepeat = false) {
    // The text stays empty, as a pad types nothing.
    InputEvent e = type == InputEvent::KeyPress ? InputEvent::keyPress(key, QString(), autoRepeat)
                                                : InputEvent::keyRelease(key);
    e.device = InputEvent::Pad;
    return e;
}

}  // namespace

GamePads::GamePads(const std::string& deviceFolder) : deviceFolder_(deviceFolder) {}

GamePads::~GamePads() { stop(); }

bool GamePads::start() {
    // A repeated call changes nothing. The hints below have to be set before the subsystem starts,
    // since SDL reads them as it opens devices.
    if (started_) return true;
    // Buttons by their places (A is south on every pad), whatever is printed.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // The kernel's event devices, which report changes only (see the header).
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    // Watched before SDL looks, so that no pad arrives unseen in between.
    hotPlug_ = std::make_unique<PadHotPlug>(deviceFolder_);
    // On failure the watch is dropped and started_ stays false, so start() can be tried again.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        hotPlug_.reset();
        return false;
    }
    started_ = true;
    return true;
}

void GamePads::stop() {
    if (!started_) return;
    // close() reports the release of a held direction, but nobody takes input at this point, so it
    // is thrown away.
    std::vector<InputEvent> ignored;
    while (!pads_.empty()) close(pads_.back().id, ignored);
    hotPlug_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

GamePads::Pad* GamePads::find(SDL_JoystickID id) {
    for (Pad& p : pads_)
        if (p.id == id) return &p;
    return nullptr;
}

void GamePads::open(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    // The device index is only a place in SDL's present list and shifts as pads come and go. The
    // instance id stays with the pad, and later events carry it.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (find(id)) {
        SDL_GameControllerClose(controller);  // opened already: one reference is enough
        return;
    }
    Pad pad;
    pad.controller = controller;
    pad.id = id;
    pad.layout = layoutOf(SDL_GameControllerGetType(controller));
    std::string node;
    if (const char* path = SDL_GameControllerPath(controller)) node = path;
#ifdef PHONETK_TEST_BUILD
    if (node.empty()) node = testNode_;
#endif
    // A second descriptor, used only to wake a poll: the kernel queues events for each opening of
    // an event device, so reading here takes nothing from SDL. It must not block, because drain()
    // reads until nothing is left. A failed open leaves -1, which makes watch() return false.
    if (!node.empty()) pad.node = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    pads_.push_back(pad);
}

void GamePads::close(SDL_JoystickID id, std::vector<InputEvent>& out) {
    const auto it =
        std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    // A pad pulled out with a direction held sends no release of its own; without this one the key
    // would stay down and go on repeating.
    if (held_ && hold_.pad == id) {
        out.push_back(padKey(InputEvent::KeyRelease, hold_.key));
        held_ = false;
    }
    if (it->node >= 0) ::close(it->node);
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    // buttonName() then falls back to the first pad in the list.
    if (last_ == id) last_ = -1;
}

// control must be a real control, never -1. stick says whether the left stick or a button made the
// press, so that release() can tell the two apart.
void GamePads::press(Pad& pad, int control, bool stick, std::vector<InputEvent>& out) {
    const int key = PadMapping::key(static_cast<PadMapping::Control>(control), settings_.confirm);
    out.push_back(padKey(InputEvent::KeyPress, key));
    last_ = pad.id;
    padLast_ = true;
    if (PadMapping::isDirection(control)) {
        // the newest direction is the one that repeats
        held_ = true;
        hold_ = Held{pad.id, stick, key, SDL_GetTicks64() + PadMapping::RepeatDelayMs};
    }
}

void GamePads::release(Pad& pad, int control, bool stick, std::vector<InputEvent>& out) {
    const int key = PadMapping::key(static_cast<PadMapping::Control>(control), settings_.confirm);
    out.push_back(padKey(InputEvent::KeyRelease, key));
    // The repeat ends only when pad, source and key all match. Hold Left on the buttons, then push
    // the stick up: letting go of Left sends its release, but Up goes on repeating.
    if (held_ && hold_.pad == pad.id && hold_.stick == stick && hold_.key == key) held_ = false;
}

// The result says whether the event was a controller's, not whether it added anything to out.
bool GamePads::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            open(e.cdevice.which);  // a device index
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            close(e.cdevice.which, out);  // an instance
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = find(e.cbutton.which);
            const int control = controlOf(e.cbutton.button);
            // Unknown pads and unmapped buttons are used up without a key.
            if (!pad || control < 0) return true;
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                press(*pad, control, false, out);
            else
                release(*pad, control, false, out);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = find(e.caxis.which);
            if (!pad) return true;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                pad->x = e.caxis.value;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                pad->y = e.caxis.value;
            else
                return true;
            // SDL reports each axis in its own event, so the pad keeps both last values and the
            // direction comes from the pair. The present direction goes in as well.
            const int now = PadMapping::stickDirection(pad->x, pad->y, pad->stick);
            // A moving stick sends a stream of axis events; without this test each would press the
            // key again.
            if (now == pad->stick) return true;
            // The old direction goes up before the new one goes down, so a stick holds one key at
            // a time: from Up to Right gives release Up, press Right. A negative value means no
            // direction.
            if (pad->stick >= 0) release(*pad, pad->stick, true, out);
            pad->stick = now;
            if (now >= 0) press(*pad, now, true, out);
            return true;
        }
        default:
            return false;
    }
}

// now is on the clock of SDL_GetTicks64(), as hold_.next is. Were the interval 100 and the repeat
// due at 1000, a call at 1030 sets the next to 1100, keeping the beat, and a call at 1250 sets it
// to 1350. One call adds at most one press.
void GamePads::repeat(Uint64 now, std::vector<InputEvent>& out) {
    if (!held_ || now < hold_.next) return;
    out.push_back(padKey(InputEvent::KeyPress, hold_.key, true));
    // Late (a long turn): the next one a whole interval on, not a burst.
    hold_.next = now - hold_.next >= static_cast<Uint64>(PadMapping::RepeatIntervalMs)
                     ? now + PadMapping::RepeatIntervalMs
                     : hold_.next + PadMapping::RepeatIntervalMs;
}

// Fits a poll timeout: -1 for no limit, 0 when a repeat is due already.
int GamePads::untilRepeat(Uint64 now) const {
    if (!held_) return -1;
    return now >= hold_.next ? 0 : static_cast<int>(hold_.next - now);
}

void GamePads::letGo(std::vector<InputEvent>& out) {
    if (!held_) return;
    // Matches the press sent earlier, so the application does not go on seeing the key as down.
    out.push_back(padKey(InputEvent::KeyRelease, hold_.key));
    held_ = false;
}

// False means that some pad has no descriptor: a poll will not wake for it, so the caller has to
// ask SDL from time to time. The entries are appended, and drain() needs the index where they
// begin.
bool GamePads::watch(std::vector<pollfd>& fds) const {
    bool all = true;
    for (const Pad& p : pads_) {
        if (p.node >= 0)
            fds.push_back({p.node, POLLIN, 0});
        else
            all = false;
    }
    // Null before start() and after stop().
    if (hotPlug_)
        for (int fd : hotPlug_->descriptors()) fds.push_back({fd, POLLIN, 0});
    return all;
}

void GamePads::drain(const std::vector<pollfd>& fds, size_t first) {
    for (size_t i = first; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        const int fd = fds[i].fd;
        Pad* pad = nullptr;
        for (Pad& p : pads_)
            if (p.node == fd) pad = &p;
        // What belongs to no pad came from the hot-plug watch.
        if (!pad) {
            if (hotPlug_) hotPlug_->drain(fd);
            continue;
        }
        bool failed = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        // The bytes are discarded, since SDL delivers the same input. Left unread, they would make
        // the next poll return at once.
        char buffer[1024];
        while (!failed) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            if (n < 0 && errno == EAGAIN) break;  // read empty
            failed = true;                        // unplugged (ENODEV), or at its end
        }
        if (failed) {
            ::close(fd);
            // A dead descriptor would wake every poll. The pad itself stays in the list until SDL
            // reports it removed, and watch() returns false meanwhile.
            pad->node = -1;
        }
    }
}

QString GamePads::buttonName(Screen::SoftKey key) const {
    if (pads_.empty() || settings_.names == Screen::PadSettings::Never) return QString();
    if (settings_.names == Screen::PadSettings::Auto && !padLast_) return QString();
    // The first pad stands in when last_ matches none, as after the last used pad was unplugged.
    const Pad* pad = &pads_.front();
    for (const Pad& p : pads_)
        if (p.id == last_) pad = &p;
    // Looks up the control from the key, the reverse of press(), with the same confirm setting, so
    // the name shown belongs to the button that really acts.
    const int control = PadMapping::controlFor(key == Screen::LeftSoftKey ? Qt::Key_F1 : Qt::Key_F2,
                                               settings_.confirm);
    if (control < 0) return QString();
    return PadMapping::name(static_cast<PadMapping::Control>(control), pad->layout);
}

}  // namespace phonetk
