// Trivane driven by a game pad from start to end, as a user with only a pad
// (a handheld, a TV box) does it: Trivane in this process on the window
// screen over a private X server, a virtual pad (SDL's virtual joystick,
// which exists only in the process that made it) pressed between the
// loop's turns. Start opens the menu, the d-pad and A choose Open and walk
// the browser from "/" to the clip, Start accepts; Save as... walks to a
// folder and enters the name in the character picker (A on the name field,
// the d-pad to each character, A to type it, Start when done); Encode > MP4 gives a real MP4 (the
// launcher over the system ffmpeg, checked with ffprobe); a second conversion, made to go at the
// clip's own pace, is stopped with B half-way.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HalfWay.h"
#include "PictureCompare.h"
#include "PrivateXServer.h"
#include "QEvent.h"
#include "Sandbox.h"
#include "VirtualPad.h"
#include "WidgetSearch.h"
#include "ZApplication.h"
#include "ZCharacterPicker.h"
#include "ZFileBrowser.h"
#include "ZMessageDlg.h"
#include "ZMultiLineEdit.h"
#include "ZProgressDlg.h"
#include "sdl/SdlScreen.h"
#include "zgui.h"

namespace fs = std::filesystem;

namespace {

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

class PadRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.ready()) GTEST_SKIP() << "Xvfb is not available";
        if (access("/usr/bin/ffmpeg", X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0)
            GTEST_SKIP() << "no system ffmpeg";
        media = fs::canonical(box.path()).string() + "/media";
        fs::create_directories(media + "/out");
        ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i "
                               "testsrc=size=160x120:rate=15:duration=8 -f lavfi -i "
                               "sine=duration=8 -c:v mpeg4 -c:a mp2 " +
                               quoted(media + "/clip.avi"))
                                  .c_str()),
                  0);
        fs::create_directory_symlink(std::string(ART_DIR) + "/img", box.file("img"));
        setenv("PHONETK_RESOURCES", (std::string(ART_DIR) + "/res").c_str(), 1);
        fs::copy_file(TRIVANE_FFMPEG_LAUNCHER, box.file("ffmpeg"));
        box.write("paced-ffmpeg", "#!/bin/sh\nexec /usr/bin/ffmpeg -nostats -re \"$@\"\n", 0755);
        setenv("TRIVANE_SYSTEM_FFMPEG", "/usr/bin/ffmpeg", 1);
        box.write("Trivane.cfg",
                  "[CONFIG]\nINSTALLED = yes\n[PAD]\nCONFIRM = south\nBUTTON_NAMES = auto\n");
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("QWS_DISPLAY", "sdl", 1);
        unsetenv("QWS_FULLSCREEN");
        unsetenv("QWS_SCALE");
        program = box.file("trivane");
        argv[0] = program.data();
        app = std::make_unique<ZApplication>(argc, argv);
        ASSERT_STREQ(app->screen()->name(), "sdl");
        screen = static_cast<phonetk::SdlScreen*>(app->screen());
        gui = new ZGui(nullptr, nullptr, 0);
        app->installEventFilter(&halfWay);
        pad = std::make_unique<VirtualPad>(0x054c, 0x05c4);  // a PlayStation 4 pad
        ASSERT_TRUE(pad->attached()) << SDL_GetError();
    }
    void TearDown() override {
        if (app) app->removeEventFilter(&halfWay);
        delete gui;
        pad.reset();
        app.reset();
        unsetenv("QWS_DISPLAY");
        unsetenv("TRIVANE_SYSTEM_FFMPEG");
    }

    // The road: steps run one at an idle moment of the loop, in order; a
    // step may put more steps at the front (to walk to a row it finds).
    void step(std::function<void()> fn) { road.push_back(std::move(fn)); }
    void now(std::vector<std::function<void()>> fns) {
        road.insert(road.begin(), fns.begin(), fns.end());
    }
    // A press and a release, at two idle moments: the pad's state reaches
    // SDL only when the screen pumps it.
    std::vector<std::function<void()>> tapping(SDL_GameControllerButton b) {
        return {[this, b] { pad->button(b, true); }, [this, b] { pad->button(b, false); }};
    }
    void tap(SDL_GameControllerButton b) {
        for (auto& fn : tapping(b)) step(std::move(fn));
    }
    void taps(std::initializer_list<SDL_GameControllerButton> buttons) {
        for (auto b : buttons) tap(b);
    }
    // In the active window's browser, the d-pad to the row named name, then
    // A to choose it.
    void choose(const std::string& name) {
        step([this, name] {
            QWidget* w = app->activeWindow();
            FileBrowser* b = w ? findBrowser(w) : nullptr;
            ASSERT_NE(b, nullptr) << "no browser in the active window";
            int target = -1;
            for (int i = 0; i < b->count(); ++i)
                if (b->entryName(i).utf8() == name) target = i;
            ASSERT_GE(target, 0) << name << " is not listed in " << b->basePath.utf8();
            std::vector<std::function<void()>> moves;
            int at = b->currentItem();
            if (at < 0) {  // with nothing highlighted the first Down lands on the top row
                moves = tapping(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                at = 0;
            }
            for (; at != target; at += at < target ? 1 : -1)
                for (auto& fn : tapping(at < target ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                                                    : SDL_CONTROLLER_BUTTON_DPAD_UP))
                    moves.push_back(std::move(fn));
            for (auto& fn : tapping(SDL_CONTROLLER_BUTTON_A)) moves.push_back(std::move(fn));
            now(std::move(moves));
        });
    }
    void walkTo(const std::string& absolutePath) {
        for (const auto& part : fs::path(absolutePath).relative_path()) choose(part.string());
    }
    // Select on the name field opens the character picker; the d-pad walks
    // to each character of name in turn (looking where the highlight is
    // after every move) and A types it; Start is Done.
    void enterName(const std::string& name) {
        tap(SDL_CONTROLLER_BUTTON_A);
        step([this] { ASSERT_EQ(activeWindow(), "ZCharacterPicker"); });
        const QString text = QString::fromUtf8(name.c_str());
        for (int i = 0; i < text.length(); ++i) moveTo(text.at(i));
        tap(SDL_CONTROLLER_BUTTON_START);
        step([this, name] {
            EXPECT_EQ(activeWindow(), "ZFileSaveDialog");
            ZMultiLineEdit* field = findField(app->activeWindow());
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text().utf8(), name);
        });
    }
    // The picker's cell for c: a character of one of its pages, or the
    // Space action.
    static std::pair<int, ZCharacterPicker::Cell> cellFor(char16_t c) {
        using Cell = ZCharacterPicker::Cell;
        if (c == u' ') return {-1, Cell{Cell::ActionKey, ZCharacterPicker::Space}};
        for (int page = 0; page < ZCharacterPicker::PageCount; ++page) {
            const QString chars = ZCharacterPicker::pageCharacters(page);
            for (int i = 0; i < chars.length(); ++i)
                if (chars.at(i) == c) return {page, Cell{Cell::Character, i}};
        }
        return {-1, Cell{}};
    }
    void moveTo(char16_t c) { step(walkingTo(c)); }
    // One move towards c's cell, then the next, until A types it.
    std::function<void()> walkingTo(char16_t c) {
        return [this, c] {
            using Cell = ZCharacterPicker::Cell;
            QWidget* w = app->activeWindow();
            ASSERT_TRUE(w && w->inherits("ZCharacterPicker")) << activeWindow();
            auto* picker = static_cast<ZCharacterPicker*>(w);
            const auto [page, target] = cellFor(c);
            ASSERT_NE(target.kind, Cell::None) << "no cell for U+" << std::hex << int(c);
            const Cell at = picker->current();
            SDL_GameControllerButton move;
            if (page >= 0 && page != picker->page()) {
                // up to the row of pages, then across to the page
                move = at.kind == Cell::Tab ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                                            : SDL_CONTROLLER_BUTTON_DPAD_UP;
            } else if (at == target) {
                move = SDL_CONTROLLER_BUTTON_A;
            } else {
                const QRect from = picker->cellRect(at), to = picker->cellRect(target);
                if (from.y() != to.y())
                    move = from.y() < to.y() ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                                             : SDL_CONTROLLER_BUTTON_DPAD_UP;
                else
                    move = from.x() < to.x() ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                                             : SDL_CONTROLLER_BUTTON_DPAD_LEFT;
            }
            ASSERT_LT(++pickerMoves, 400) << "the highlight never reaches U+" << std::hex << int(c);
            std::vector<std::function<void()>> moves = tapping(move);
            if (move != SDL_CONTROLLER_BUTTON_A) moves.push_back(walkingTo(c));
            now(std::move(moves));
        };
    }
    void saveAs(const std::string& name) {
        taps({SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
              SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A});
        step([this] { EXPECT_EQ(activeWindow(), "ZFileSaveDialog"); });
        tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // from the name field to the list
        walkTo(media + "/out");
        tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // back to the name field
        enterName(name);
        tap(SDL_CONTROLLER_BUTTON_START);  // Accept
        step([this, name] { EXPECT_EQ(boxText(), media + "/out/" + name); });
        tap(SDL_CONTROLLER_BUTTON_A);  // closes the confirmation
    }
    // Plays the road; the window needs the input focus before pads count.
    void run() {
        step([this] { app->quit(); });
        const std::function<void()> next = [this, &next] {
            if (road.empty()) return;
            auto fn = std::move(road.front());
            road.pop_front();
            fn();
            screen->whenIdle(next);
        };
        for (int i = 0; i < 500 && !SDL_GetKeyboardFocus(); ++i) {
            app->processEvents();
            SDL_Delay(5);
        }
        ASSERT_NE(SDL_GetKeyboardFocus(), nullptr) << "the window never got the input focus";
        screen->whenIdle(next);
        app->exec();
        EXPECT_TRUE(road.empty()) << road.size() << " steps left";
    }

    std::string activeWindow() const {
        QWidget* w = app->activeWindow();
        return w ? w->className() : "";
    }
    std::string boxText() const {
        QWidget* w = app->activeWindow();
        if (!w || !w->inherits("ZMessageDlg")) return "(no box: " + activeWindow() + ")";
        return static_cast<ZMessageDlg*>(w)->text().utf8();
    }
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(media + "/out"))
            if (e.path().filename().string().find(".trivane-") != std::string::npos)
                found.push_back(e.path().filename().string());
        return found;
    }

    PrivateXServer x;
    Sandbox box;
    std::string media;
    std::string program;
    int argc = 1;
    char* argv[2] = {};
    std::unique_ptr<ZApplication> app;
    phonetk::SdlScreen* screen = nullptr;
    ZGui* gui = nullptr;
    std::unique_ptr<VirtualPad> pad;
    HalfWay halfWay;
    std::deque<std::function<void()>> road;
    int pickerMoves = 0;
};

}  // namespace

TEST_F(PadRoad, OpenSaveEncodeAndCancelWithThePadAlone) {
    // Start: the options menu, the pad's button names on the soft keys.
    tap(SDL_CONTROLLER_BUTTON_START);
    step([this] {
        EXPECT_EQ(activeWindow(), "ZOptionsMenu");
        EXPECT_EQ(screen->padButtonName(phonetk::Screen::LeftSoftKey), "Options");
        EXPECT_EQ(screen->padButtonName(phonetk::Screen::RightSoftKey).utf8(), "\u25CB");
        app->flush();
        EXPECT_TRUE(matchesReference(app->frame(), "pad_menu", 24));
    });
    // Open: walk from "/" to the clip, Start accepts it.
    taps({SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A});
    step([this] {
        EXPECT_EQ(activeWindow(), "ZFileOpenDialog");
        FileBrowser* b = findBrowser(app->activeWindow());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->basePath, "/");
    });
    walkTo(media);
    step([this] { EXPECT_EQ(activeWindow(), "ZFileOpenDialog"); });
    // highlight the clip (choosing a file does nothing more), then Accept
    choose("clip.avi");
    tap(SDL_CONTROLLER_BUTTON_START);
    step([this] { EXPECT_EQ(boxText(), media + "/clip.avi"); });
    tap(SDL_CONTROLLER_BUTTON_A);

    saveAs("Pad road (é)-1.mp4");
    // Encode > MP4 (the video formats open on it): it runs to its end.
    taps({SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_A});
    step([this] {
        EXPECT_EQ(activeWindow(), "ZGui");
        EXPECT_TRUE(fs::exists(media + "/out/Pad road (é)-1.mp4"));
        EXPECT_FALSE(halfWay.acted);
    });

    // The second conversion goes at the clip's pace; B stops it half-way.
    step([this] {
        setenv("TRIVANE_SYSTEM_FFMPEG", box.file("paced-ffmpeg").c_str(), 1);
        halfWay.act = [this] { pad->button(SDL_CONTROLLER_BUTTON_B, true); };
    });
    saveAs("stopped.mp4");
    taps({SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_A});
    step([this] {
        EXPECT_TRUE(halfWay.acted) << "the progress never showed 5 %";
        EXPECT_EQ(boxText(), "Conversion stopped.");
        pad->button(SDL_CONTROLLER_BUTTON_B, false);
    });
    tap(SDL_CONTROLLER_BUTTON_A);
    step([this] { EXPECT_EQ(activeWindow(), "ZGui"); });
    run();

    EXPECT_EQ(gui->forTests().inputFile.utf8(), media + "/clip.avi");
    const std::string result = media + "/out/Pad road (é)-1.mp4";
    EXPECT_EQ(output("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                     quoted(result) + " 2>/dev/null | cut -d, -f1 | grep . | sort"),
              "ac3\nmpeg4\n");
    EXPECT_EQ(output("ffprobe -v error -select_streams v -show_entries stream=width,height "
                     "-of csv=p=0 " +
                     quoted(result) + " 2>/dev/null"),
              "320,240\n");
    EXPECT_FALSE(fs::exists(media + "/out/stopped.mp4"));
    EXPECT_TRUE(temporaries().empty());
}
