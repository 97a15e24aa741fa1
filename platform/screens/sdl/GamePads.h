#pragma once

#include <SDL.h>
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "InputEvent.h"
#include "Screen.h"
#include "sdl/PadHotPlug.h"
#include "sdl/PadMapping.h"

namespace phonetk {

// The game pads of a window screen: SDL's game controllers turned into the
// keys of PadMapping, every event marked as the pad's (InputEvent::Pad).
//
// Pads come and go through SDL's device events (the pads there at the start
// arrive the same way) and are opened and closed there. A direction held on
// the d-pad or the left stick repeats, one direction at a time: the one
// pressed last. The face buttons, Start and Back do not repeat.
//
// Waiting: SDL reads pads from their device nodes and gives no descriptor
// to wait on. So each opened pad's node (SDL_GameControllerPath) is opened
// here as well, read-only, and watched with the display connection: when it
// becomes readable it is read empty and SDL is pumped, which reads its own
// copy of the same events. PadHotPlug's descriptors do the same for pads
// plugged in later. A pad without a node that can be opened (SDL's virtual
// joysticks, made by the program itself) cannot wake a wait: while one is
// open, watch() says so and the screen waits in short slices.
//
// SDL's HIDAPI drivers are left off (unless SDL_JOYSTICK_HIDAPI asks for
// them): they read raw HID reports, which some pads send hundreds of times
// a second whether anything changed or not, where the kernel's event device
// reports changes only.
class GamePads {
public:
    // The folder the pads' nodes appear in, watched for pads plugged in.
    explicit GamePads(const std::string& deviceFolder = "/dev/input");
    ~GamePads();
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // Starts SDL's game controller part (after its video); false when SDL
    // has none, and the screen then goes on without pads.
    bool start();
    // Closes every pad and stops SDL's game controller part.
    void stop();

    void setSettings(const Screen::PadSettings& settings) { settings_ = settings; }
    const Screen::PadSettings& settings() const { return settings_; }

    // Takes a pad's SDL event and appends the keys it makes to out; false
    // for an event that is not a pad's.
    bool translate(const SDL_Event& e, std::vector<InputEvent>& out);
    // The keyboard or the pointer made input (the soft keys' names may go).
    void otherInput() { padLast_ = false; }
    // Appends a repeat of the held direction when one is due at now (SDL's
    // milliseconds).
    void repeat(Uint64 now, std::vector<InputEvent>& out);
    // Milliseconds from now to the next repeat; -1 when nothing repeats.
    int untilRepeat(Uint64 now) const;
    // Lets go of a held direction (the window lost the input focus): its
    // release, and no more repeats.
    void letGo(std::vector<InputEvent>& out);

    // Appends the descriptors that tell of pad input and pads coming and
    // going. False while an open pad cannot wake a wait (see above).
    bool watch(std::vector<pollfd>& fds) const;
    // After a poll of fds: reads empty what watch() added from index first on
    // and was readable. A node that failed is closed (the pad then counts as
    // one without a node until SDL reports it gone).
    void drain(const std::vector<pollfd>& fds, size_t first);

    // The name printed on the button behind the soft key on the pad that
    // made the last input (or the first one), when the settings want it
    // shown now; else empty.
    QString buttonName(Screen::SoftKey key) const;
    size_t count() const { return pads_.size(); }

#ifdef PHONETK_TEST_BUILD
    // A pad opened from now on without a node of its own (a virtual
    // joystick) watches path instead, standing for its device node.
    void setNodeForTests(const std::string& path) { testNode_ = path; }
#endif

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        PadMapping::Layout layout = PadMapping::Generic;
        int node = -1;  // our own descriptor on its device node
        int x = 0, y = 0;
        int stick = -1;  // the left stick's direction, or -1
    };
    struct Held {
        SDL_JoystickID pad = -1;
        bool stick = false;  // the left stick, else the d-pad
        int key = 0;
        Uint64 next = 0;  // when it repeats
    };

    void open(int deviceIndex);
    void close(SDL_JoystickID id, std::vector<InputEvent>& out);
    Pad* find(SDL_JoystickID id);
    void press(Pad& pad, int control, bool stick, std::vector<InputEvent>& out);
    void release(Pad& pad, int control, bool stick, std::vector<InputEvent>& out);

    std::string deviceFolder_;
    bool started_ = false;
    Screen::PadSettings settings_;
    std::vector<Pad> pads_;
    std::unique_ptr<PadHotPlug> hotPlug_;
    bool held_ = false;
    Held hold_;
    SDL_JoystickID last_ = -1;  // the pad of the last press
    bool padLast_ = false;      // the last input was a pad's
#ifdef PHONETK_TEST_BUILD
    std::string testNode_;
#endif
};

}  // namespace phonetk
