/*
 * Tests windows and widgets against an offscreen application: input routing, focus, painting,
 * window stacking, nested loops, and the reports of the first frame and of text input. Probe
 * widgets write the events that reach them to a shared journal, which a test compares with the
 * exact order it expects; keys stand there as numbers, such as 4115 for Key_Up. The fixture gives
 * each test a fresh application, and a test's windows must be gone before their application ends.
 * Posted input and marked areas take effect in a turn of the loop or a flush, so one of these
 * comes before the checks.
 */
#include "QWidget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "QApplication.h"
#include "QEventLoop.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZKbMainWidget.h"
#include "ZStyle.h"
#include "offscreen/OffscreenScreen.h"

using phonetk::OffscreenScreen;

namespace {

// One list for all probes, so that the order between widgets shows. Tests clear it after show() or
// setFocus() where focus events would otherwise stand before the input under test.
std::vector<std::string> journal;

// A widget that logs what reaches it and takes only the keys it is told to.
class Probe : public QWidget {
public:
    Probe(QWidget* parent, const char* name, std::vector<int> takes = {}, WFlags f = 0)
        : QWidget(parent, name, f), takes_(std::move(takes)) {
        setFocusPolicy(Qt::StrongFocus);
    }
    QColor fill;
    int paints = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        journal.push_back(std::string(name()) + ":key " + std::to_string(e->key()));
        for (int k : takes_)
            if (k == e->key()) return;
        // Only ignore() sends the key on to the parent; returning above without it is what taking
        // a key means.
        e->ignore();
    }
    void mousePressEvent(QMouseEvent* e) override {
        journal.push_back(std::string(name()) + ":press " + std::to_string(e->x()) + "," +
                          std::to_string(e->y()));
        // A press is never taken, so a click is logged by the deepest probe and then by its
        // parents up to the window, in the coordinates of each.
        e->ignore();
    }
    void focusInEvent(QEvent*) override { journal.push_back(std::string(name()) + ":focusIn"); }
    void focusOutEvent(QEvent*) override { journal.push_back(std::string(name()) + ":focusOut"); }
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        if (fill.isValid()) e->painter().fillRect(rect(), fill);
    }

private:
    std::vector<int> takes_;
};

class Widgets : public ::testing::Test {
protected:
    // Also called by hand, after TearDown, in tests that need a second application in one program.
    // app is set anew each time, as the old pointer dies with its OffscreenApp.
    void SetUp() override {
        offscreen = std::make_unique<OffscreenApp>("widgets");
        app = &offscreen->app();
        journal.clear();
    }
    void TearDown() override {
        app = nullptr;
        offscreen.reset();
    }
    OffscreenScreen& screen() { return offscreen->screen(); }
    void press(int key) { offscreen->press(key); }

    std::unique_ptr<OffscreenApp> offscreen;
    QApplication* app = nullptr;
};

}  // namespace

// Four keys climb to different heights: Down stops at inner (1 entry), Left at middle (2), F1 at
// window (3), and Up is logged by all three without being taken (3), which makes 9 entries.
TEST_F(Widgets, KeysGoToTheFocusWidgetAndTravelUpUntilTaken) {
    Probe window(nullptr, "window", {Qt::Key_F1});
    Probe middle(&window, "middle", {Qt::Key_Left});
    Probe inner(&middle, "inner", {Qt::Key_Down});
    window.show();
    inner.setFocus();
    journal.clear();
    press(Qt::Key_Down);  // taken by the focus widget
    press(Qt::Key_Left);  // taken one level up
    press(Qt::Key_F1);    // reaches the window
    press(Qt::Key_Up);    // nobody takes it
    EXPECT_EQ(journal,
              (std::vector<std::string>{"inner:key 4117", "inner:key 4114", "middle:key 4114",
                                        "inner:key 4144", "middle:key 4144", "window:key 4144",
                                        "inner:key 4115", "middle:key 4115", "window:key 4115"}));
}

TEST_F(Widgets, TopmostShownWindowTakesTheInput) {
    Probe main(nullptr, "main", {Qt::Key_Up});
    main.show();
    auto* dialog = new Probe(nullptr, "dialog", {Qt::Key_Up});
    dialog->show();
    EXPECT_EQ(app->activeWindow(), dialog);
    press(Qt::Key_Up);
    dialog->hide();
    EXPECT_EQ(app->activeWindow(), &main);
    press(Qt::Key_Up);
    // Shown again so that the delete below hits a window on top of the stack; the last key must
    // then reach main and not the freed dialog.
    dialog->show();
    delete dialog;  // a deleted window leaves the stack
    press(Qt::Key_Up);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"dialog:key 4115", "main:key 4115", "main:key 4115"}));

    // A popup owned by a child of the main window is still a window of its own.
    Probe popup(&main, "popup", {}, WType_TopLevel | WType_Popup);
    popup.setGeometry(10, 200, 100, 50);
    popup.show();
    EXPECT_TRUE(popup.isTopLevel());
    EXPECT_EQ(app->activeWindow(), &popup);
    EXPECT_EQ(popup.mapToGlobal(QPoint(1, 1)), QPoint(11, 201));
}

TEST_F(Widgets, FocusMovesWithEventsAndIsForgottenWhenTheWidgetDies) {
    Probe window(nullptr, "window");
    Probe a(&window, "a");
    auto* b = new Probe(&window, "b");
    window.show();
    a.setFocus();
    b->setFocus();
    EXPECT_EQ(journal, (std::vector<std::string>{"a:focusIn", "a:focusOut", "b:focusIn"}));
    EXPECT_TRUE(b->hasFocus());
    EXPECT_FALSE(a.hasFocus());
    // b holds the focus when it is deleted. The window must forget it rather than keep a dangling
    // pointer, and the focus does not fall back to a.
    delete b;
    EXPECT_EQ(window.focusWidget(), nullptr);
    journal.clear();
    press(Qt::Key_Up);  // no focus widget: the window gets it
    EXPECT_EQ(journal, std::vector<std::string>{"window:key 4115"});
}

TEST_F(Widgets, ApplicationFiltersSeeEveryEventFirst) {
    struct Eater : QObject {
        std::vector<std::string> seen;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            seen.push_back(watched->name());
            return static_cast<QKeyEvent*>(e)->key() == Qt::Key_F2;
        }
    } filter;
    Probe window(nullptr, "window", {Qt::Key_F1, Qt::Key_F2});
    Probe child(&window, "child");
    window.show();
    child.setFocus();
    app->installEventFilter(&filter);
    journal.clear();
    press(Qt::Key_F1);
    press(Qt::Key_F2);  // eaten before anyone sees it
    // The filter is asked once for a key, with the focus widget as the watched object: F1 climbs
    // on to the window afterwards, yet seen names only the child.
    EXPECT_EQ(filter.seen, (std::vector<std::string>{"child", "child"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"child:key 4144", "window:key 4144"}));
}

TEST_F(Widgets, MousePressGoesToTheDeepestWidgetUnderThePointer) {
    Probe window(nullptr, "window");
    Probe left(&window, "left");
    Probe right(&window, "right");
    Probe deep(&right, "deep");
    Probe hidden(&window, "hidden");
    window.show();
    left.setGeometry(0, 0, 120, 320);
    right.setGeometry(120, 0, 120, 320);
    deep.setGeometry(10, 10, 20, 20);
    // Created last and as large as the window, hidden would lie over the others; the clicks must
    // pass it by because it is not shown.
    hidden.setGeometry(0, 0, 240, 320);
    hidden.hide();
    journal.clear();
    // deep begins at 120 + 10 across and 0 + 10 down, so (135,15) is (5,5) in deep, (15,15) in
    // right and unchanged in the window.
    screen().postClick(QPoint(135, 15));
    screen().postClick(QPoint(5, 300));
    app->processEvents();
    EXPECT_EQ(journal, (std::vector<std::string>{"deep:press 5,5", "right:press 15,15",
                                                 "window:press 135,15", "left:press 5,300",
                                                 "window:press 5,300"}));
}

TEST_F(Widgets, PaintingIsCoalescedAndLimitedToWhatChanged) {
    Probe window(nullptr, "window");
    window.fill = QColor(0, 0, 255);
    Probe box(&window, "box");
    box.fill = QColor(255, 0, 0);
    box.setGeometry(10, 20, 30, 40);
    window.show();
    app->flush();
    // A reference, not a copy: the checks after later flushes read the new state of the frame
    // through it.
    const QImage& f = app->frame();
    EXPECT_EQ(f.pixel(5, 5), QColor(0, 0, 255).rgb());
    EXPECT_EQ(f.pixel(10, 20), QColor(255, 0, 0).rgb());
    // The box covers x 10 to 39 and y 20 to 59: (39,59) is its last pixel, and (40,60) lies just
    // outside the corner.
    EXPECT_EQ(f.pixel(39, 59), QColor(255, 0, 0).rgb());
    EXPECT_EQ(f.pixel(40, 60), QColor(0, 0, 255).rgb());

    const int windowPaints = window.paints;
    const int boxPaints = box.paints;
    box.update();
    box.update();
    // In the box's own coordinates and inside the area already marked, so the three marks add up
    // to the whole box: one paint, one frame, and a dirty rectangle of 30 by 40 at (10,20).
    box.update(QRect(0, 0, 5, 5));
    const int presentedBefore = screen().framesPresented();
    app->processEvents();
    EXPECT_EQ(box.paints, boxPaints + 1);
    EXPECT_EQ(screen().framesPresented(), presentedBefore + 1);
    EXPECT_EQ(screen().lastDirty(), QRect(10, 20, 30, 40));
    // The parent is repainted under the box only, but it is repainted.
    EXPECT_EQ(window.paints, windowPaints + 1);

    // Moving the box repaints where it was and where it is.
    box.move(100, 100);
    app->flush();
    EXPECT_EQ(f.pixel(10, 20), QColor(0, 0, 255).rgb());
    EXPECT_EQ(f.pixel(100, 100), QColor(255, 0, 0).rgb());

    // Nothing marked: nothing painted, nothing presented.
    const int presented = screen().framesPresented();
    app->processEvents();
    EXPECT_EQ(screen().framesPresented(), presented);
}

TEST_F(Widgets, WindowsAreComposedBottomToTop) {
    Probe main(nullptr, "main");
    main.fill = QColor(0, 255, 0);
    main.show();
    Probe box(nullptr, "box");
    box.fill = QColor(255, 255, 0);
    box.setGeometry(20, 100, 200, 80);
    box.show();
    app->flush();
    EXPECT_EQ(app->frame().pixel(0, 0), QColor(0, 255, 0).rgb());
    EXPECT_EQ(app->frame().pixel(30, 110), QColor(255, 255, 0).rgb());
    // Hiding must mark the area the box covered, x 20 to 219 and y 100 to 179; otherwise its
    // yellow would stay in the frame at (30,110).
    box.hide();
    app->flush();
    EXPECT_EQ(app->frame().pixel(30, 110), QColor(0, 255, 0).rgb());
}

TEST_F(Widgets, PhoneWindowPlacesContentAndForwardsSoftKeys) {
    ZKbMainWidget window(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
    Probe content(&window, "content");
    Probe bar(&window, "bar", {Qt::Key_F1});
    window.setContentWidget(&content);
    window.setCSTWidget(&bar);
    window.setMainWidgetTitle("Trivane");
    window.show();
    EXPECT_EQ(window.geometry(), QRect(0, 0, 240, 320));
    // The content gets what the header and the soft-key bar leave of the 320 rows. The heights are
    // asked of the style, so the test does not depend on their values.
    EXPECT_EQ(content.geometry(),
              QRect(0, ZStyle::current().pixelMetric(ZStyle::PM_HeaderHeight), 240,
                    320 - ZStyle::current().pixelMetric(ZStyle::PM_HeaderHeight) -
                        ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight)));
    EXPECT_EQ(bar.geometry(),
              QRect(0, 320 - ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight), 240,
                    ZStyle::current().pixelMetric(ZStyle::PM_SoftKeyBarHeight)));
    content.setFocus();
    journal.clear();
    press(Qt::Key_F1);  // the content ignores it; the window hands it to the bar
    press(Qt::Key_F2);  // the bar ignores it too
    EXPECT_EQ(journal, (std::vector<std::string>{"content:key 4144", "bar:key 4144",
                                                 "content:key 4145", "bar:key 4145"}));
    // The title is drawn in the header: light text pixels on the dark bar.
    app->flush();
    // Counts bright pixels in the first 80 columns instead of comparing glyphs: more than 20 show
    // that text was drawn, whatever its exact shapes.
    int light = 0;
    for (int y = 0; y < ZStyle::current().pixelMetric(ZStyle::PM_HeaderHeight); ++y)
        for (int x = 0; x < 80; ++x)
            if (QColor::fromRgba(app->frame().pixel(x, y)).red() > 200) ++light;
    EXPECT_GT(light, 20);
}

TEST_F(Widgets, NestedDialogLoopReturnsAfterItsHandlerAndQuitUnwindsAll) {
    Probe main(nullptr, "main");
    main.show();
    std::vector<std::string> order;
    screen().whenIdle([&] {
        order.push_back("outer idle");
        QEventLoop::postCall([&] {
            auto* dialog = new Probe(nullptr, "dialog");
            dialog->show();
            // Set before enter_loop, which does not return until this handler has run. The handler
            // can use dialog by reference because the call that declares it is still waiting in
            // enter_loop.
            screen().whenIdle([&] {
                order.push_back("inner idle, dialog active: " +
                                std::string(app->activeWindow() == dialog ? "yes" : "no"));
                dialog->hide();
                // Only asks the inner loop to end: the handler still runs to its last line, so
                // "after exit_loop" comes before "dialog loop returned".
                app->exit_loop();
                order.push_back("after exit_loop");
            });
            app->enter_loop();
            order.push_back("dialog loop returned");
            delete dialog;
            app->exit(4);
        });
    });
    EXPECT_EQ(app->exec(), 4);
    EXPECT_EQ(order, (std::vector<std::string>{"outer idle", "inner idle, dialog active: yes",
                                               "after exit_loop", "dialog loop returned"}));
}

TEST_F(Widgets, ShownWindowFocusesItsFirstFieldAndUpDownMoveBetweenFields) {
    ZKbMainWidget window(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
    QWidget content(&window);
    Probe label(&content, "label");
    label.setFocusPolicy(Qt::NoFocus);
    Probe field(&content, "field", {Qt::Key_Left});
    Probe list(&content, "list", {Qt::Key_Up});  // takes Up, not Down
    window.setContentWidget(&content);
    window.show();
    EXPECT_TRUE(field.hasFocus());
    press(Qt::Key_Down);  // the field does not use it: the list is next
    EXPECT_TRUE(list.hasFocus());
    press(Qt::Key_Up);  // the list uses it: the focus stays
    EXPECT_TRUE(list.hasFocus());
    press(Qt::Key_Down);  // wraps around to the field
    EXPECT_TRUE(field.hasFocus());
    EXPECT_FALSE(label.hasFocus());
}

TEST_F(Widgets, KeysQueuedBehindOneThatOpensADialogGoToTheDialogInOrder) {
    // F1 on the main window opens a "dialog" with a nested loop; the keys
    // typed right after it belong to the dialog, and the key after the one
    // that closes the dialog belongs to the main window again.
    struct Opener : Probe {
        Probe* dialog = nullptr;
        // A class declared inside a function cannot reach the test's own members, so the
        // application is handed in; the same holds for Closer.
        QApplication* app = nullptr;
        Opener() : Probe(nullptr, "main", {Qt::Key_F2}) {}
        void keyPressEvent(QKeyEvent* e) override {
            if (e->key() != Qt::Key_F1) return Probe::keyPressEvent(e);
            journal.push_back("main:opens");
            dialog->show();
            // Blocks inside the key handler while the inner loop hands out Up and Return. F2 is
            // still queued when it returns, and so goes to main.
            app->enter_loop();
            journal.push_back("main:dialog returned");
        }
    } main;
    struct Closer : Probe {
        QApplication* app = nullptr;
        Closer() : Probe(nullptr, "dialog", {Qt::Key_Up}) {}
        void keyPressEvent(QKeyEvent* e) override {
            if (e->key() != Qt::Key_Return) return Probe::keyPressEvent(e);
            journal.push_back("dialog:closes");
            // Hidden before the loop ends, so that main is the active window again when F2 is
            // handed out.
            hide();
            app->exit_loop();
        }
    } dialog;
    main.dialog = &dialog;
    main.app = app;
    dialog.app = app;
    main.show();
    journal.clear();
    for (int k : {Qt::Key_F1, Qt::Key_Up, Qt::Key_Return, Qt::Key_F2}) screen().postKey(k);
    screen().whenIdle([&] { app->quit(); });
    app->exec();
    EXPECT_EQ(journal, (std::vector<std::string>{"main:opens", "dialog:key 4115", "dialog:closes",
                                                 "main:dialog returned", "main:key 4145"}));
}

// The first frame is reported once, after it reached the screen, and only to
// an observer installed before it.
TEST_F(Widgets, FirstFrameIsReportedOnceAfterItReachedTheScreen) {
    std::vector<int> framesSeen;
    int late = 0;
    // Notes how many frames the screen has at the moment of the report: 1 means that the first
    // frame had already been presented.
    QApplication::whenFirstFramePresented(
        [&] { framesSeen.push_back(screen().framesPresented()); });
    {
        app->processEvents();  // nothing marked yet: no frame, no report
        EXPECT_TRUE(framesSeen.empty());
        Probe window(nullptr, "window");
        window.show();
        app->processEvents();
        window.update();
        app->processEvents();
        EXPECT_EQ(framesSeen, std::vector<int>{1});
        EXPECT_GE(screen().framesPresented(), 2);

        // An application that has shown a frame reports no later one.
        QApplication::whenFirstFramePresented([&] { ++late; });
        // The second observer came after this application's first frame, so this frame does not
        // call it. It stays waiting and is called at the next application's first frame, which is
        // why late is 1 at the end.
        window.update();
        app->processEvents();
        EXPECT_EQ(late, 0);
    }
    // The next application's first frame is its own first.
    TearDown();
    SetUp();
    Probe other(nullptr, "other");
    other.show();
    app->processEvents();
    EXPECT_EQ(late, 1);
}

// A quit asked for outside a loop stays pending while its application lives
// (its turns hand out nothing) and ends with it: the next application's loop
// runs.
TEST_F(Widgets, PendingQuitEndsWithItsApplication) {
    {
        app->quit();
        EXPECT_TRUE(QEventLoop::quitRequested());
        Probe window(nullptr, "window", {Qt::Key_F1});
        window.show();
        window.setFocus();
        journal.clear();
        press(Qt::Key_F1);
        EXPECT_TRUE(journal.empty());
    }
    TearDown();
    SetUp();
    EXPECT_FALSE(QEventLoop::quitRequested());
    EXPECT_EQ(QEventLoop::loopLevel(), 0);
    Probe next(nullptr, "next", {Qt::Key_F2});
    next.show();
    next.setFocus();
    press(Qt::Key_F2);
    // Stops on an empty journal, as back() needs an entry. Only the last entry is compared,
    // because focus events may stand before it.
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), "next:key " + std::to_string(Qt::Key_F2));
}

TEST_F(Widgets, TheScreenRunsItsTextInputWhileAWidgetThatTakesTextHasTheFocus) {
    Probe main(nullptr, "main");
    Probe field(&main, "field");
    field.setTakesText(true);
    Probe list(&main, "list");
    main.show();  // the field, first, has the focus
    struct Step {
        const char* what;
        std::function<void()> change;
        bool textInput;
        // The count grows only when the state flips, so in this table an odd count goes with text
        // input on and an even one with it off.
        int told;  // how often the screen has been told so far
    } steps[] = {
        {"the field", [] {}, true, 1},
        {"the list", [&] { list.setFocus(); }, false, 2},
        {"nothing changed: nothing said", [] {}, false, 2},
        {"the field again", [&] { field.setFocus(); }, true, 3},
        {"a dialog without a field over it", [] {}, false, 4},
        {"a field of the dialog", [] {}, true, 5},
        {"the dialog gone: the field below", [] {}, true, 5},
        {"the field hidden", [&] { field.hide(); }, false, 6},
        {"and shown", [&] { field.show(); }, true, 7},
        {"no focus at all", [&] { field.clearFocus(); }, false, 8},
    };
    auto* dialog = new Probe(nullptr, "dialog");
    Probe* dialogField = nullptr;
    // Filled in here because these rows need dialog and dialogField, which are declared after the
    // table; the indexes 4 to 6 must follow its order.
    steps[4].change = [&] { dialog->show(); };
    steps[5].change = [&] {
        dialogField = new Probe(dialog, "dialog field");
        dialogField->setTakesText(true);
        dialogField->show();
        dialogField->setFocus();
    };
    // The focus passes from the dialog's text field to the one in main, so the state stays true
    // and the count stays at 5.
    steps[6].change = [&] { delete dialog; };
    for (const Step& s : steps) {
        s.change();
        press(Qt::Key_F3);  // a turn of the loop
        EXPECT_EQ(screen().textInput(), s.textInput) << s.what;
        EXPECT_EQ(screen().textInputChanges(), s.told) << s.what;
    }
}
