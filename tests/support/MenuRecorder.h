#pragma once

#include <functional>
#include <string>
#include <vector>

#include "QObject.h"

// Slots named after the main window's menu entries that record their calls.
// hook, when set, runs inside every slot (to look at the screen at that
// moment).
class MenuRecorder : public QObject {
    Q_OBJECT
public:
    MenuRecorder() = default;

    std::vector<std::string> calls;
    std::function<void(const std::string&)> hook;

    void open() { record("open"); }
    void save() { record("save"); }
    void about() { record("about"); }
    void exitApp() { record("exit"); }
    void mp4() { record("mp4"); }
    void avi() { record("avi"); }
    void gp3() { record("gp3"); }
    void ac3() { record("ac3"); }
    void amr() { record("amr"); }
    void other() { record("other"); }

private:
    void record(const std::string& name);
};
