/*
 * Drives the program by queuing lambdas with whenIdle() and playing them from run(). Calls such as
 * keys() and highlight() press nothing themselves: their lambdas read the browser and post keys
 * later, inside exec(). Whatever a step captures must live until then.
 */
#include "Phone.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "KeyNames.h"
#include "QEventLoop.h"
#include "WidgetSearch.h"
#include "ZFileBrowser.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZMessageDlg.h"

using phonetk::KeyNames;

namespace {

// The row of the entry whose name has these bytes.
int rowIndex(FileBrowser* list, const std::string& name) {
    // The first of equal names wins; -1 means not listed.
    for (int i = 0; i < list->count(); ++i)
        if (std::string(list->entryName(i).latin1()) == name) return i;
    return -1;
}

}  // namespace

Phone::Phone() {
    std::filesystem::create_directory_symlink(std::string(ART_DIR) + "/img", box_.file("img"));
    setenv("PHONETK_RESOURCES", (std::string(ART_DIR) + "/res").c_str(), 1);
    std::filesystem::copy_file(RECORDING_CONVERTER, box_.file("ffmpeg"));
    setenv("RECORD_FILE", box_.file("runs").c_str(), 1);
    harness_ = std::make_unique<OffscreenApp>(box_.file("trivane"));
    gui_ = new ZGui(nullptr, nullptr, 0);
}

Phone::~Phone() {
    // The window goes before the application that harness_ holds; after deleteGui() the pointer is
    // null and this does nothing.
    delete gui_;
    harness_.reset();
    unsetenv("RECORD_FILE");
}

Phone& Phone::keys(std::vector<int> keys) {
    screen().whenIdle([this, keys] {
        for (int k : keys) screen().postKey(k);
    });
    return *this;
}

Phone& Phone::type(const std::string& text) {
    screen().whenIdle([this, text] { screen().postText(QString::fromUtf8(text.c_str())); });
    return *this;
}

Phone& Phone::then(std::function<void()> fn) {
    screen().whenIdle(std::move(fn));
    return *this;
}

Phone& Phone::highlight(const std::string& name) {
    // The row is looked up when the step runs, as earlier steps may have changed folder. A failed
    // ASSERT leaves only this lambda, so no arrow keys are posted.
    screen().whenIdle([this, name] {
        FileBrowser* b = activeBrowser();
        ASSERT_NE(b, nullptr) << "no browser in the active window";
        const int target = rowIndex(b, name);
        ASSERT_GE(target, 0) << name << " is not listed in " << b->basePath.latin1();
        // With nothing highlighted the first Down lands on the top row.
        int at = b->currentItem();
        // For target 2 with nothing highlighted, this Down reaches row 0 and the loop adds two
        // more; from row 4 it takes two Ups.
        if (at < 0) {
            screen().postKey(Qt::Key_Down);
            at = 0;
        }
        for (; at < target; ++at) screen().postKey(Qt::Key_Down);
        for (; at > target; --at) screen().postKey(Qt::Key_Up);
    });
    return *this;
}

Phone& Phone::choose(const std::string& name) {
    highlight(name);
    return keys({Qt::Key_Return});
}

Phone& Phone::walkTo(const std::string& absolutePath) {
    std::filesystem::path p(absolutePath);
    // relative_path() drops the root: "/a/b" queues choose("a"), then choose("b"), which is looked
    // up in the folder just opened.
    for (const auto& part : p.relative_path()) choose(part.string());
    return *this;
}

int Phone::run() {
    // Queued last, so quit() follows the steps already added.
    screen().whenIdle([this] { app().quit(); });
    return app().exec();
}

FileBrowser* Phone::activeBrowser() const {
    QWidget* w = harness_->app().activeWindow();
    return w ? findBrowser(w) : nullptr;
}

std::vector<std::string> Phone::rows(ZListBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->getSubItemText(1, 0, false).utf8());
    return out;
}

std::string Phone::activeWindowClass() const {
    QWidget* w = harness_->app().activeWindow();
    return w ? w->className() : "";
}

std::string Phone::activeWindowText() const {
    QWidget* w = harness_->app().activeWindow();
    // The class is checked first because static_cast does not check it.
    if (!w || !w->inherits("ZMessageDlg")) return "";
    return static_cast<ZMessageDlg*>(w)->text().utf8();
}
