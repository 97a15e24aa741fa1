#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QImage.h"
#include "QObject.h"
#include "QPixmap.h"
#include "QPoint.h"
#include "ZApplication.h"
#include "ZKbMainWidget.h"
#include "offscreen/OffscreenScreen.h"

class ZOptionsMenu;
class ZSoftKey;

// An application on the offscreen screen. Input is real: keys and clicks go
// into the screen's queue and reach the widgets through the event loop.
class Phone {
public:
    Phone();
    ~Phone();

    ZApplication& app() { return *app_; }
    phonetk::OffscreenScreen& screen() { return *static_cast<phonetk::OffscreenScreen*>(app_->screen()); }

    // Posts a key (press and release) and runs one turn, which delivers it.
    void press(int key, const QString& text = QString());
    void pressAll(const std::vector<int>& keys);
    void type(const QString& text);
    void click(const QPoint& screenPos);
    // Paints what is pending and returns the frame.
    const QImage& frame();

    // After a quit() every loop returns at once until the outer loop is run
    // again; this runs it for one turn so later loops work normally.
    static void clearQuit();

private:
    int argc_ = 1;
    char* argv_[2] = {};
    std::string program_ = "menu_tests";
    std::unique_ptr<ZApplication> app_;
};

// Slots that record their calls. hook, when set, runs inside every slot (to
// look at the screen at that moment).
class Recorder : public QObject {
    Q_OBJECT
public:
    Recorder() = default;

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

// The five options-menu icons, drawn here (20x20, transparent background).
struct MenuIcons {
    QPixmap encode, open, save, about, exit;
    static MenuIcons draw();
};
// A question-mark picture for message boxes (32x32).
QPixmap questionIcon();

// Builds the main window's pair of menus the way the application does: a
// format menu and an options menu ("Encode" > formats, separator, "Open",
// "Save as...", separator, "About", "Exit"), both children of the soft key,
// icons loaded one after another into a single pixmap. audio: the formats
// AC3 and AMR instead of MP4, AVI and 3GP.
struct MenuPair {
    ZOptionsMenu* options = nullptr;
    ZOptionsMenu* formats = nullptr;
};
MenuPair buildMenus(ZSoftKey* softKey, Recorder* receiver, bool audio = false,
                    const MenuIcons* icons = nullptr);

// A phone window with a soft-key bar set up as the application does: left
// key "Menu" opening the options menu, right key "Exit" bound to
// Recorder::exitApp(), "Chose"/"Cancel" while the menu is open.
struct PhoneWindow {
    explicit PhoneWindow(Recorder* receiver, bool withIcons = false);
    ~PhoneWindow();

    ZKbMainWidget* window = nullptr;
    QWidget* content = nullptr;
    ZSoftKey* softKey = nullptr;
    MenuPair menus;
    MenuIcons icons;
};

// Every options menu that is shown at the moment.
std::vector<ZOptionsMenu*> visibleMenus();
// The screen position of the middle of a menu item.
QPoint itemCenter(const ZOptionsMenu* menu, int index);

// Compares image with references/<name>.png, every pixel within tolerance
// per channel. On a mismatch (or with no reference) the rendered image goes
// to <test binary dir>/<name>.actual.png and the failure says where.
// PHONETK_UPDATE_REFERENCES=1 writes the reference instead.
::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                            int tolerance);
