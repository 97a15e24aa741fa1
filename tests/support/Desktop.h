#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "QImage.h"
#include "QRect.h"
#include "TempDir.h"

// A private desktop of a test's own, on which a window program is driven
// from outside as a user would: screenshots of the whole screen, keys and
// text from a keyboard, the window of a process found by its process id.
// WaylandSession (sway) and XSession (Xvfb) are the two.
//
// A session that cannot come up says why (unavailable()); when a program it
// needs is not installed, missingTools() holds too and tests skip.
class Desktop {
public:
    static constexpr int Width = 640;
    static constexpr int Height = 800;

    Desktop();
    virtual ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Empty when the session is up; otherwise why it is not (a missing
    // program: tests skip with this), or what went wrong starting it.
    const std::string& unavailable() const { return unavailable_; }
    bool missingTools() const { return missingTools_; }
    bool ready() const { return unavailable_.empty(); }

    // Makes this process and the programs it starts from now on clients of
    // this session only (its variables set, the other desktop's removed).
    virtual void enter() const = 0;
    // Undoes enter(): the variables as they were before it.
    static void leave();

    // The whole screen (Width x Height), or a null image.
    virtual QImage screenshot() const = 0;
    // Types text (UTF-8); false when the typing tool fails.
    virtual bool type(const std::string& text) = 0;
    // Presses and releases each key, named as X keysyms are ("Return",
    // "F1", "Down", "BackSpace"), in order.
    virtual bool keys(const std::vector<std::string>& names) = 0;
    // Where the window of process pid is on the screen, its content without
    // decorations; empty while it has none (not yet mapped).
    virtual QRect windowRectNow(pid_t pid) const = 0;
    // The same, waiting up to about ten seconds for it to be mapped.
    QRect windowRect(pid_t pid) const;
    // The title of the window of process pid as the desktop has it.
    virtual std::string windowTitle(pid_t pid) const = 0;
    // Asks the window of process pid to close, as its close button would.
    virtual bool closeWindow(pid_t pid) = 0;
    // The session's own messages so far (for failure messages).
    std::string log() const;

protected:
    // Whether program is in a folder of PATH.
    static bool onPath(const char* program);
    // Sets each variable to its value (unset where the value is null),
    // noting the values before the first change for leave().
    static void change(const std::vector<std::pair<const char*, const char*>>& variables);
    // Starts argv (searched on PATH) with the environment env, as nobody when
    // asked; its standard output to output (nowhere when -1), its errors to
    // the log. It ends when the test program ends.
    pid_t spawn(const std::vector<std::string>& argv, std::vector<std::string> env, bool asNobody,
                int output) const;
    // Runs argv with the environment env; its standard output in *out; true
    // when it exits with status 0 within twenty seconds.
    bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::string* out = nullptr) const;
    // This process's environment without the variables named (their
    // "NAME=" prefixes), followed by extra.
    static std::vector<std::string> environmentWithout(const std::vector<std::string>& prefixes,
                                                       std::vector<std::string> extra);

    std::string unavailable_;
    bool missingTools_ = false;
    TempDir logs_{"trivane-desktop-log"};
};
