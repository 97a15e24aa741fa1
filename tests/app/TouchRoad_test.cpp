// A whole conversion on a touch screen, by SDL's finger events on the
// window screen over a private X server (Trivane in this process, the
// fingers put in SDL's queue between the loop's turns): Open, the file
// browser walked from "/" to a clip by taps (with a drag wherever a folder's
// row is out of view), Accept tapped on the soft key, the confirmation closed
// by a tap on the box; Save as... the same way, the name entered by tapping
// the name field and the character picker's cells; Encode > MP4 tapped in
// the menus, the real converter launcher over the system ffmpeg, and the
// output read back with ffprobe; then a second conversion, at the clip's
// own pace, stopped by a tap on Cancel half-way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Fingers.h"
#include "HalfWay.h"
#include "MenuProbes.h"
#include "PrivateXServer.h"
#include "QApplication.h"
#include "Sandbox.h"
#include "WidgetSearch.h"
#include "ZApplication.h"
#include "ZCharacterPicker.h"
#include "ZFileBrowser.h"
#include "ZMainWidget.h"
#include "ZMessageDlg.h"
#include "ZMultiLineEdit.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"
#include "sdl/SdlScreen.h"
#include "zgui.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

QPoint centre(const QRect& r) { return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2); }

class TouchRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
        if (access("/usr/bin/ffmpeg", X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0)
            GTEST_SKIP() << "no system ffmpeg";
        fs::create_directory_symlink(std::string(ART_DIR) + "/img", box.file("img"));
        setenv("PHONETK_RESOURCES", (std::string(ART_DIR) + "/res").c_str(), 1);
        fs::copy_file(TRIVANE_FFMPEG_LAUNCHER, box.file("ffmpeg"));
        unsetenv("TRIVANE_SYSTEM_FFMPEG");
        unsetenv("TRIVANE_REPLACE_OUTPUT");
        media = fs::canonical(box.path()).string() + "/media";
        fs::create_directories(media + "/out");
        ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i "
                               "testsrc=duration=8:size=160x120:rate=15 -f lavfi -i "
                               "sine=duration=8 -shortest -c:v mpeg4 -c:a aac '" +
                               media + "/clip.mp4'")
                                  .c_str()),
                  0);
        box.write("paced-ffmpeg", "#!/bin/sh\nexec /usr/bin/ffmpeg -nostats -re \"$@\"\n", 0755);
        // The window screen on the private X server, at twice the size.
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("QWS_DISPLAY", "sdl", 1);
        setenv("QWS_SCALE", "2", 1);
        unsetenv("QWS_FULLSCREEN");
        program = box.file("trivane");
        argv[0] = program.data();
        app = std::make_unique<ZApplication>(argc, argv);
        ASSERT_STREQ(app->screen()->name(), "sdl");
        gui = new ZGui(nullptr, nullptr, 0);
        app->installEventFilter(&halfWay);
    }
    void TearDown() override {
        if (app) app->removeEventFilter(&halfWay);
        delete gui;
        app.reset();
        unsetenv("QWS_DISPLAY");
        unsetenv("QWS_SCALE");
        unsetenv("TRIVANE_SYSTEM_FFMPEG");
    }

    phonetk::SdlScreen& screen() { return *static_cast<phonetk::SdlScreen*>(app->screen()); }
    QWidget* active() { return app->activeWindow(); }
    // Queues fn for the next moment the program waits for input.
    void then(std::function<void()> fn) { screen().whenIdle(std::move(fn)); }
    // A finger on the window, at phone pixels (the window shows each one as
    // 2x2 window pixels): a tap, and a drag in steps of 4 phone pixels.
    static QPoint inWindow(const QPoint& p) { return QPoint(2 * p.x(), 2 * p.y()); }
    void tapAt(const QPoint& p) const { fingers.tap(inWindow(p)); }
    void dragFrom(const QPoint& from, const QPoint& to) const {
        fingers.drag(inWindow(from), inWindow(to), 8);
    }
    // The right soft key's place: "Cancel" while converting.
    QPoint rightSoftKey(QWidget* window) const {
        const QRect bar = static_cast<ZMainWidget*>(window)->getCSTWidget()->globalRect();
        return QPoint(bar.right() - bar.width() / 4, bar.y() + bar.height() / 2);
    }

    // Queues a tap on the left or right soft key of the window on top.
    void tapSoftKey(bool left) {
        then([this, left] {
            auto* window = dynamic_cast<ZMainWidget*>(active());
            ASSERT_NE(window, nullptr) << "no phone window on top";
            const QRect bar = window->getCSTWidget()->globalRect();
            tapAt(QPoint(left ? bar.x() + bar.width() / 4 : bar.right() - bar.width() / 4,
                         bar.y() + bar.height() / 2));
        });
    }
    // Queues a tap on the entry of the topmost open menu with this text.
    void tapMenu(const std::string& text) {
        then([this, text] {
            const std::vector<ZOptionsMenu*> open = visibleMenus();
            ASSERT_FALSE(open.empty()) << "no menu open for " << text;
            ZOptionsMenu* menu = open.back();
            for (int i = 0; i < menu->count(); ++i)
                if (menu->text(i).utf8() == text) return tapAt(itemCenter(menu, i));
            FAIL() << text << " is not in the menu";
        });
    }
    // Queues a tap on the text of the message box on top, noting its text.
    void tapBox(std::vector<std::string>* texts) {
        then([this, texts] {
            auto* box = dynamic_cast<ZMessageDlg*>(active());
            ASSERT_NE(box, nullptr) << "no message box on top";
            texts->push_back(box->text().utf8());
            const QRect g = box->geometry();
            tapAt(QPoint(g.x() + g.width() / 2, g.y() + 30));
        });
    }
    // Queues: in the browser of the window on top, drag the row named name
    // into the middle of the view when it is not wholly in view (a screenful
    // at most at a time), then tap it.
    void tapRow(const std::string& name) {
        then([this, name] {
            FileBrowser* b = findBrowser(active());
            ASSERT_NE(b, nullptr) << "no browser on top";
            int target = -1;
            for (int i = 0; i < b->count(); ++i)
                if (std::string(b->entryName(i).latin1()) == name) target = i;
            ASSERT_GE(target, 0) << name << " is not listed in " << b->basePath.latin1();
            const int shown = b->numItemsVisible();
            if (target >= b->topItem() && target < b->topItem() + shown) return;
            const int top = std::clamp(target - shown / 2, 0, std::max(0, b->count() - shown));
            const int h = b->itemRect(b->topItem()).height();
            const QRect list = b->globalRect();
            for (int rows = top - b->topItem(); rows != 0;) {
                const int step = std::clamp(rows, -(shown - 2), shown - 2);
                // The finger from near one end of the list towards the other.
                const QPoint from(list.x() + list.width() / 2,
                                  step > 0 ? list.bottom() - h / 2 : list.top() + h / 2);
                dragFrom(from, from - QPoint(0, step * h));
                rows -= step;
                ++drags;
            }
        });
        then([this, name] {
            FileBrowser* b = findBrowser(active());
            ASSERT_NE(b, nullptr);
            for (int i = 0; i < b->count(); ++i) {
                if (std::string(b->entryName(i).latin1()) != name) continue;
                const QRect r = b->itemRect(i);
                ASSERT_FALSE(r.isEmpty()) << name << " is still out of view";
                return tapAt(b->mapToGlobal(centre(r)));
            }
            FAIL() << name << " went away";
        });
    }
    // Queues a tap on the name field of the window on top.
    void tapNameField() {
        then([this] {
            ZMultiLineEdit* field = findField(active());
            ASSERT_NE(field, nullptr) << "no name field on top";
            tapAt(field->mapToGlobal(centre(field->rect())));
        });
    }
    // Queues taps on the character picker on top: for each character its
    // page's tab (when another page is shown) and its cell (a space is the
    // Space action), then Done.
    void enterName(const std::string& name) {
        using Cell = ZCharacterPicker::Cell;
        const QString text = QString::fromUtf8(name.c_str());
        const auto tapCell = [this](const Cell& cell) {
            then([this, cell] {
                auto* picker = dynamic_cast<ZCharacterPicker*>(active());
                ASSERT_NE(picker, nullptr) << "no character picker on top";
                tapAt(picker->mapToGlobal(centre(picker->cellRect(cell))));
            });
        };
        for (int i = 0; i < text.length(); ++i) {
            const char16_t c = text.at(i);
            if (c == u' ') {
                tapCell({Cell::ActionKey, ZCharacterPicker::Space});
                continue;
            }
            int page = -1, at = -1;
            for (int p = 0; p < ZCharacterPicker::PageCount && page < 0; ++p) {
                const QString chars = ZCharacterPicker::pageCharacters(p);
                for (int j = 0; j < chars.length(); ++j)
                    if (chars.at(j) == c) page = p, at = j;
            }
            ASSERT_GE(page, 0) << "no cell for character " << i << " of " << name;
            tapCell({Cell::Tab, page});
            tapCell({Cell::Character, at});
        }
        tapCell({Cell::ActionKey, ZCharacterPicker::Done});
        then([this, name] {
            EXPECT_EQ(active() ? active()->className() : "", std::string("ZFileSaveDialog"));
            ZMultiLineEdit* field = findField(active());
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text().utf8(), name);
        });
    }
    // Walks the browser on top from "/" down an absolute path by taps.
    void walkTo(const std::string& path) {
        for (const auto& part : fs::path(path).relative_path()) tapRow(part.string());
    }

    PrivateXServer x;
    Sandbox box;
    std::string program;
    int argc = 1;
    char* argv[2] = {};
    std::unique_ptr<ZApplication> app;
    Fingers fingers{QSize(480, 640)};
    HalfWay halfWay;
    ZGui* gui = nullptr;
    std::string media;
    int drags = 0;
};

}  // namespace

TEST_F(TouchRoad, OpenSaveAndEncodeByTapsAndDrags) {
    std::vector<std::string> boxes;
    std::vector<std::string> windows;
    const auto note = [&] { windows.push_back(active() ? active()->className() : ""); };

    // Open: the clip, found from "/".
    tapSoftKey(true);  // "Menu"
    tapMenu("Open");
    then(note);
    walkTo(media);
    tapRow("clip.mp4");
    tapSoftKey(true);  // "Accept"
    tapBox(&boxes);    // the path picked: a tap on the box closes it

    // Save as...: into media/out.
    tapSoftKey(true);
    tapMenu("Save as...");
    then(note);
    walkTo(media + "/out");
    // The name: a tap on the name field opens the character picker, a tap
    // on each character's page and cell types it, a tap on Done closes it.
    tapNameField();
    enterName("Touch 2.mp4");
    tapSoftKey(true);  // "Accept"
    tapBox(&boxes);

    // Encode > MP4.
    tapSoftKey(true);
    tapMenu("Encode");
    tapMenu("MP4");
    then(note);  // the conversion has run

    // A second conversion, at the clip's own pace: Cancel tapped half-way.
    then([this] {
        setenv("TRIVANE_SYSTEM_FFMPEG", box.file("paced-ffmpeg").c_str(), 1);
        halfWay.act = [this] { tapAt(rightSoftKey(active())); };
    });
    tapSoftKey(true);
    tapMenu("Save as...");
    then(note);
    walkTo(media + "/out");
    tapNameField();
    enterName("stop.mp4");
    tapSoftKey(true);  // "Accept"
    tapBox(&boxes);
    tapSoftKey(true);
    tapMenu("Encode");
    tapMenu("MP4");
    tapBox(&boxes);  // "Conversion stopped."
    then(note);
    then([this] { app->quit(); });
    EXPECT_EQ(app->exec(), 0);

    const std::string input = media + "/clip.mp4";
    const std::string output = media + "/out/Touch 2.mp4";
    EXPECT_EQ(windows, (std::vector<std::string>{"ZFileOpenDialog", "ZFileSaveDialog", "ZGui",
                                                 "ZFileSaveDialog", "ZGui"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{input, output, media + "/out/stop.mp4",
                                               "Conversion stopped."}));
    EXPECT_TRUE(halfWay.acted) << "the progress never showed 5 %";
    EXPECT_FALSE(fs::exists(media + "/out/stop.mp4"));
    for (const auto& e : fs::directory_iterator(media + "/out"))
        EXPECT_EQ(e.path().filename().string().find(".trivane-"), std::string::npos)
            << "a temporary output is left: " << e.path();
    EXPECT_EQ(gui->forTests().inputFile, QString::fromLatin1(input.c_str()));
    EXPECT_EQ(gui->forTests().outputFile, QString::fromLatin1((media + "/out/stop.mp4").c_str()));
    // "/" holds more folders than fit on the screen on any system this runs on.
    EXPECT_GE(drags, 1);
    EXPECT_EQ(active(), gui) << "a box or a menu is left on top";
    EXPECT_TRUE(visibleMenus().empty());

    ASSERT_TRUE(fs::exists(output));
    EXPECT_EQ(run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + output +
                  "' 2>/dev/null | cut -d, -f1 | grep . | sort"),
              "ac3\nmpeg4\n");
    EXPECT_EQ(run("ffprobe -v error -select_streams v -show_entries stream=width,height -of "
                  "csv=p=0 '" +
                  output + "' 2>/dev/null"),
              "320,240\n");
}
