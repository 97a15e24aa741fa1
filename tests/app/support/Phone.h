#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "Sandbox.h"
#include "zgui.h"

class FileBrowser;
class ZListBox;

// Trivane as a user meets it, on the offscreen screen: started from a
// sandbox holding its pictures, with the recording converter as ./ffmpeg.
// A scenario is a queue of steps; each runs when the program waits for
// input (in the main loop or in a dialog's nested loop), usually pressing
// keys. run() plays the queue and returns the event loop's result.
class Phone {
public:
    Phone();
    ~Phone();

    ZGui& gui() { return *gui_; }
    // Deletes the main window before the end of the test.
    void deleteGui() {
        delete gui_;
        gui_ = nullptr;
    }
    ZApplication& app() { return harness_->app(); }
    phonetk::OffscreenScreen& screen() { return harness_->screen(); }
    Sandbox& box() { return box_; }

    // Queues a step that presses the keys (Qt::Key codes) in order.
    Phone& keys(std::vector<int> keys);
    // Queues typing text (UTF-8), one character per key.
    Phone& type(const std::string& text);
    // Queues a step that runs fn (for assertions in the middle of a scenario).
    Phone& then(std::function<void()> fn);
    // Queues: in the browser of the active dialog, highlight the row named
    // name and (select) choose it.
    Phone& highlight(const std::string& name);
    Phone& choose(const std::string& name);
    // Walks from the browser's current folder down an absolute path, folder
    // by folder, choosing each.
    Phone& walkTo(const std::string& absolutePath);
    // Plays the queue, ends with quit(), returns exec()'s result.
    int run();

    // The browser of the topmost window, or null.
    FileBrowser* activeBrowser() const;
    // The texts of a list's rows, top to bottom.
    static std::vector<std::string> rows(ZListBox* list);
    std::vector<ConverterRun> converterRuns() const { return readConverterRuns(box_.file("runs")); }
    // The class name of the topmost window ("" when none).
    std::string activeWindowClass() const;
    std::string activeWindowText() const;

private:
    Sandbox box_;
    std::unique_ptr<OffscreenApp> harness_;
    ZGui* gui_ = nullptr;
};
