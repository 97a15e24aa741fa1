// A conversion as the phone screen carries it: the progress view while the
// converter runs, Cancel half-way, closing and SIGTERM half-way, a failure,
// and the question before an existing output is replaced. The converter is
// the real launcher over the system ffmpeg, made to read its input at its
// own pace (-re), so that "half-way" is a moment that lasts; the main window
// is driven through its real dialogs and boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "PictureCompare.h"
#include "QEvent.h"
#include "QEventLoop.h"
#include "Sandbox.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZMessageDlg.h"
#include "ZNavTabWidget.h"
#include "ZProgressDlg.h"
#include "ZSoftKey.h"
#include "zgui.h"

namespace fs = std::filesystem;

namespace {

// Sees every paint of the progress view (a paint event to it or one of its
// parts) and, the first time ready() holds, runs act() on this thread, inside
// the wait for the converter.
class ViewWatcher : public QObject {
public:
    std::function<bool(ZProgressDlg*)> ready;
    std::function<void()> act;
    bool acted = false;
    bool seen = false;
    std::string format, output;

    void reset() {
        ready = nullptr;
        act = nullptr;
        acted = seen = false;
        format.clear();
        output.clear();
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        QWidget* window = static_cast<QWidget*>(o)->topLevelWidget();
        if (!window || !window->inherits("ZProgressDlg")) return false;
        auto* view = static_cast<ZProgressDlg*>(window);
        seen = true;
        format = view->formatText().utf8();
        output = view->outputText().utf8();
        if (!acted && ready && ready(view)) {
            acted = true;
            if (act) act();
        }
        return false;
    }
};

// Whole percent done as the view shows it; -1 before there is any.
int percentShown(ZProgressDlg* view) {
    const std::string p = view->percentText().utf8();
    return p.empty() ? -1 : std::atoi(p.c_str());
}

class OnThePhone : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "no system ffmpeg";
        ASSERT_EQ(std::system("ffmpeg -nostdin -v error -f lavfi -i sine=duration=20 long.wav && "
                              "ffmpeg -nostdin -v error -f lavfi -i sine=duration=1 short.wav"),
                  0);
        box.write("notmedia.wav", "these are words, not sound\n");
        fs::create_directories(box.file("out"));
        fs::create_directory_symlink(std::string(ART_DIR) + "/img", box.file("img"));
        setenv("PHONETK_RESOURCES", (std::string(ART_DIR) + "/res").c_str(), 1);
        fs::copy_file(TRIVANE_FFMPEG_LAUNCHER, box.file("ffmpeg"));
        // ffmpeg reads its input no faster than it would play.
        box.write("paced-ffmpeg", "#!/bin/sh\nexec /usr/bin/ffmpeg -nostats -re \"$@\"\n", 0755);
        setenv("TRIVANE_SYSTEM_FFMPEG", box.file("paced-ffmpeg").c_str(), 1);
        unsetenv("TRIVANE_REPLACE_OUTPUT");
        harness = std::make_unique<OffscreenApp>(box.file("trivane"));
        gui = new ZGui(nullptr, nullptr, 0);
        harness->app().installEventFilter(&watcher);
    }
    void TearDown() override {
        if (harness) harness->app().removeEventFilter(&watcher);
        delete gui;
        harness.reset();
        unsetenv("TRIVANE_SYSTEM_FFMPEG");
    }
    void paths(const std::string& in, const std::string& out) {
        gui->forTests().inputFile = QString::fromLatin1(box.file(in).c_str());
        gui->forTests().outputFile = QString::fromLatin1(box.file(out).c_str());
    }
    // Queues: at the next idle moment, note the text of the box on top ("" for
    // none) and answer it with key.
    void answerBox(int key = Qt::Key_Return) {
        harness->screen().whenIdle([this, key] {
            QWidget* w = harness->app().activeWindow();
            if (w && w->inherits("ZMessageDlg")) {
                boxes.push_back(static_cast<ZMessageDlg*>(w)->text().utf8());
                harness->screen().postKey(key);
            } else {
                boxes.push_back("");
            }
        });
    }
    // Lets the main loop take the steps still queued.
    void settle() {
        harness->screen().whenIdle([this] { harness->app().quit(); });
        harness->app().exec();
    }
    // The files in out/ that the launcher writes before the output has its name.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(box.file("out")))
            if (e.path().filename().string().find(".trivane-") != std::string::npos)
                found.push_back(e.path().filename().string());
        return found;
    }
    // What the main window shows: its rows on both pages, the page, the focus.
    std::string windowState() const {
        std::string s;
        for (ZListBox* list : {gui->forTests().videoList, gui->forTests().audioList}) {
            for (int i = 0; i < list->count(); ++i)
                s += list->item(i)->getSubItemText(1, 0, false).utf8() + "|";
            s += "current " + std::to_string(list->currentItem()) + ";";
        }
        s += "page " + std::to_string(gui->forTests().tabWidget->currentPageIndex());
        QWidget* focus = gui->focusWidget();
        s += focus ? std::string(" focus ") + focus->className() : " no focus";
        s += harness->app().activeWindow() == gui ? " active" : " not active";
        return s;
    }

    Sandbox box;
    std::unique_ptr<OffscreenApp> harness;
    ZGui* gui = nullptr;
    ViewWatcher watcher;
    std::vector<std::string> boxes;
};

}  // namespace

// Cancel half-way: the converter is stopped, nothing is left under the
// output's name or beside it, the window is as it was before Encode, a short
// box says so, Trivane goes on, and the next conversion works. Other keys
// pressed meanwhile are dropped for good.
TEST_F(OnThePhone, CancelHalfWayLeavesNothingAndTrivaneGoesOn) {
    const struct {
        const char* name;
        std::function<void(OffscreenScreen&)> cancel;
    } ways[] = {
        {"right soft key", [](OffscreenScreen& s) { s.postKey(Qt::Key_F2); }},
        {"Escape", [](OffscreenScreen& s) { s.postKey(Qt::Key_Escape); }},
        {"click on Cancel", [](OffscreenScreen& s) { s.postClick(QPoint(210, 310)); }},
        {"tap on Cancel", [](OffscreenScreen& s) { s.postTap(QPoint(210, 310)); }},
    };
    for (const auto& way : ways) {
        paths("long.wav", std::string("out/") + way.name + ".ac3");
        const std::string before = windowState();
        watcher.reset();
        watcher.ready = [](ZProgressDlg* v) { return percentShown(v) >= 5; };
        watcher.act = [&] {
            // The menu key, select and a move first: none of them may act,
            // now or later.
            for (int k : {Qt::Key_F1, Qt::Key_Return, Qt::Key_Down, Qt::Key_Right})
                harness->screen().postKey(k);
            way.cancel(harness->screen());
        };
        boxes.clear();
        answerBox();
        gui->ac3();
        settle();
        EXPECT_TRUE(watcher.acted) << way.name << ": the view never showed 5%";
        EXPECT_EQ(watcher.format, "AC3") << way.name;
        EXPECT_EQ(boxes, std::vector<std::string>{"Conversion stopped."}) << way.name;
        EXPECT_FALSE(box.exists(std::string("out/") + way.name + ".ac3")) << way.name;
        EXPECT_TRUE(temporaries().empty()) << way.name;
        EXPECT_FALSE(QEventLoop::quitRequested()) << way.name;
        EXPECT_EQ(windowState(), before) << way.name;
        EXPECT_FALSE(gui->forTests().softKey->isMenuShown()) << way.name;
    }
    // The next conversion runs to its end: an output, no box.
    paths("short.wav", "out/next.ac3");
    watcher.reset();
    boxes.clear();
    answerBox();
    gui->ac3();
    settle();
    EXPECT_EQ(boxes, std::vector<std::string>{""});
    EXPECT_GT(fs::file_size(box.file("out/next.ac3")), 0u);
    EXPECT_TRUE(temporaries().empty());
}

// Closing the window or SIGTERM half-way still end Trivane: the converter is
// stopped, no box, no output and no temporary file.
TEST_F(OnThePhone, CloseOrSigtermHalfWayEndTrivaneAndLeaveNothing) {
    const struct {
        const char* name;
        std::function<void()> end;
    } ways[] = {
        {"close", [this] { harness->screen().post(InputEvent::of(InputEvent::Close)); }},
        {"SIGTERM", [] { raise(SIGTERM); }},
    };
    for (const auto& way : ways) {
        paths("long.wav", std::string("out/") + way.name + ".ac3");
        watcher.reset();
        watcher.ready = [](ZProgressDlg* v) { return percentShown(v) >= 5; };
        watcher.act = way.end;
        gui->ac3();
        EXPECT_TRUE(watcher.acted) << way.name;
        EXPECT_TRUE(QEventLoop::quitRequested()) << way.name;
        EXPECT_FALSE(box.exists(std::string("out/") + way.name + ".ac3")) << way.name;
        EXPECT_TRUE(temporaries().empty()) << way.name;
        boxes.clear();
        answerBox();
        settle();
        EXPECT_EQ(boxes, std::vector<std::string>{""}) << way.name;
        OffscreenApp::clearQuit();
    }
}

// A failure shows its box and leaves no output; a success leaves the window
// exactly as it was, and the progress view was up meanwhile.
TEST_F(OnThePhone, SuccessLeavesTheWindowAsItWasAndAFailureLeavesNoOutput) {
    setenv("TRIVANE_SYSTEM_FFMPEG", "/usr/bin/ffmpeg", 1);
    paths("short.wav", "out/ok.ac3");
    const std::string before = windowState();
    boxes.clear();
    answerBox();
    gui->ac3();
    settle();
    EXPECT_TRUE(watcher.seen);
    EXPECT_EQ(watcher.format, "AC3");
    EXPECT_NE(watcher.output.find("ok.ac3"), std::string::npos) << watcher.output;
    EXPECT_EQ(boxes, std::vector<std::string>{""});
    EXPECT_EQ(windowState(), before);
    EXPECT_GT(fs::file_size(box.file("out/ok.ac3")), 0u);

    paths("notmedia.wav", "out/bad.ac3");
    boxes.clear();
    answerBox();
    gui->ac3();
    settle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Conversion failed: ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(box.file("notmedia.wav")), std::string::npos) << boxes[0];
    EXPECT_FALSE(box.exists("out/bad.ac3"));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(windowState(), before);
}

// An existing output: the phone asks first. No (or Escape) changes nothing
// and runs nothing; Yes converts and replaces the file once the conversion
// has succeeded.
TEST_F(OnThePhone, ExistingOutputIsReplacedOnlyAfterYes) {
    setenv("TRIVANE_SYSTEM_FFMPEG", "/usr/bin/ffmpeg", 1);
    paths("short.wav", "out/there.ac3");
    const struct {
        const char* name;
        int answer;
        bool replaced;
    } cases[] = {
        {"No", Qt::Key_F2, false},
        {"Escape", Qt::Key_Escape, false},
        {"Yes", Qt::Key_F1, true},
    };
    for (const auto& c : cases) {
        box.write("out/there.ac3", "keep me");
        std::string title;
        int type = -1;
        harness->screen().whenIdle([&] {
            QWidget* w = harness->app().activeWindow();
            ASSERT_TRUE(w && w->inherits("ZMessageDlg")) << c.name;
            auto* question = static_cast<ZMessageDlg*>(w);
            boxes.push_back(question->text().utf8());
            type = question->type();
            title = question->title().utf8();
            harness->screen().postKey(c.answer);
        });
        boxes.clear();
        answerBox();  // after the conversion: none
        gui->ac3();
        settle();
        EXPECT_EQ(boxes, (std::vector<std::string>{
                             box.file("out/there.ac3") + " already exists. Replace it?", ""}))
            << c.name;
        EXPECT_EQ(type, ZMessageDlg::TypeYesNo) << c.name;
        EXPECT_EQ(watcher.seen, c.replaced) << c.name << ": the converter ran (or did not)";
        watcher.seen = false;
        if (c.replaced)
            EXPECT_GT(fs::file_size(box.file("out/there.ac3")), 7u) << c.name;
        else
            EXPECT_EQ(box.read("out/there.ac3"), "keep me") << c.name;
        EXPECT_TRUE(temporaries().empty()) << c.name;
    }
}

// Yes to replacing, but the conversion fails: the existing output stays.
// A file the user may not write is never replaced: the launcher refuses it as
// ffmpeg would, and the box says so. (Run as an unprivileged user, so that
// root's right to write anything does not count.)
TEST_F(OnThePhone, ReplacedOnlyOnSuccessAndNeverWhenNotWritable) {
    setenv("TRIVANE_SYSTEM_FFMPEG", "/usr/bin/ffmpeg", 1);
    box.write("out/kept.ac3", "keep me");
    paths("notmedia.wav", "out/kept.ac3");
    boxes.clear();
    answerBox(Qt::Key_F1);  // Yes
    answerBox();            // the failure
    gui->ac3();
    settle();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind("Conversion failed: ", 0), 0u) << boxes[1];
    EXPECT_EQ(box.read("out/kept.ac3"), "keep me");
    EXPECT_TRUE(temporaries().empty());

    if (geteuid() == 0) {
        chmod(box.path().c_str(), 0755);
        chmod(box.file("out").c_str(), 0777);
        fs::rename(box.file("ffmpeg"), box.file("trivane-ffmpeg"));
        box.write("ffmpeg",
                  "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups "
                  "./trivane-ffmpeg \"$@\"\n",
                  0755);
    }
    box.write("out/locked.ac3", "keep me");
    chmod(box.file("out/locked.ac3").c_str(), 0444);
    paths("short.wav", "out/locked.ac3");
    boxes.clear();
    answerBox(Qt::Key_F1);  // Yes
    answerBox();
    gui->ac3();
    settle();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Conversion failed: " + box.file("out/locked.ac3") + ": Permission denied");
    EXPECT_EQ(box.read("out/locked.ac3"), "keep me");
    EXPECT_TRUE(temporaries().empty());
}

// The replace permission reaches the converter only after Yes, for that one
// conversion: an inherited one never does.
TEST_F(OnThePhone, ReplacePermissionGoesOnlyWithYes) {
    box.write("ffmpeg", "#!/bin/sh\necho \"${TRIVANE_REPLACE_OUTPUT-none}\" >> permission\n", 0755);
    setenv("TRIVANE_REPLACE_OUTPUT", "1", 1);  // inherited: not the user's answer
    paths("short.wav", "out/new.ac3");
    gui->ac3();
    box.write("out/there.ac3", "x");
    paths("short.wav", "out/there.ac3");
    answerBox(Qt::Key_F1);  // Yes
    gui->ac3();
    answerBox(Qt::Key_F2);  // No: nothing runs
    gui->ac3();
    settle();
    unsetenv("TRIVANE_REPLACE_OUTPUT");
    EXPECT_EQ(box.read("permission"), "none\n1\n");
}

// The box after Cancel, and the question before replacing, as the user sees
// them.
TEST_F(OnThePhone, PicturesOfTheStoppedBoxAndTheReplaceQuestion) {
    paths("long.wav", "out/clip.ac3");
    watcher.ready = [](ZProgressDlg* v) { return percentShown(v) >= 5; };
    watcher.act = [this] { harness->screen().postKey(Qt::Key_F2); };
    harness->screen().whenIdle([this] {
        harness->app().flush();
        EXPECT_TRUE(matchesReference(harness->app().frame(), "conversion_stopped", 24));
        harness->screen().postKey(Qt::Key_Return);
    });
    gui->ac3();
    settle();
    EXPECT_TRUE(watcher.acted);

    box.write("out/clip.ac3", "there");
    // Named from the working directory (the sandbox), so the picture does
    // not depend on where the sandbox is.
    gui->forTests().outputFile = "out/clip.ac3";
    harness->screen().whenIdle([this] {
        harness->app().flush();
        EXPECT_TRUE(matchesReference(harness->app().frame(), "replace_question", 24));
        harness->screen().postKey(Qt::Key_F2);
    });
    gui->ac3();
    settle();
    EXPECT_EQ(box.read("out/clip.ac3"), "there");
}
