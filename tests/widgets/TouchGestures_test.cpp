// A finger on a touch screen, as the application makes taps and drags of it:
// a tap is a press and a release from touch for the widget under the finger,
// a drag goes as scroll events to the first widget up from there that
// scrolls, and nothing of a drag is ever a click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "QApplication.h"
#include "QEventLoop.h"
#include "QMouseEvent.h"
#include "QScrollEvent.h"
#include "QWidget.h"
#include "ZStyle.h"

namespace {

using Notes = std::vector<std::string>;

std::string point(const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// Notes every press, release and scroll event that reaches it; takes drags
// when it scrolls.
class Probe : public QWidget {
public:
    Probe(QWidget* parent, const char* name, const QRect& geometry, bool scrolls, Notes* notes,
          WFlags f = 0)
        : QWidget(parent, name, f), scrolls_(scrolls), notes_(notes) {
        setGeometry(geometry);
    }
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        notes_->push_back(std::string(name()) + " press " + point(e->pos()) +
                          (e->source() == QMouseEvent::FromTouch ? " touch" : " mouse"));
        if (onPress) onPress();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        notes_->push_back(std::string(name()) + " release " + point(e->pos()) +
                          (e->source() == QMouseEvent::FromTouch ? " touch" : " mouse"));
    }
    void scrollEvent(QScrollEvent* e) override {
        static const char* const states[] = {"started", "updated", "finished"};
        notes_->push_back(std::string(name()) + " " + states[e->scrollState()] + " " +
                          point(e->delta()) + " at " + point(e->pos()));
        if (!scrolls_) e->ignore();
    }

private:
    bool scrolls_;
    Notes* notes_;
};

// A window (does not scroll) holding a panel that scrolls, holding a leaf
// that does not: the leaf spans 10,50 to 109,99 on the screen.
class Touch : public OffscreenAppTest {
protected:
    void SetUp() override {
        OffscreenAppTest::SetUp();
        window = new Probe(nullptr, "window", QRect(0, 0, 240, 320), false, &notes);
        panel = new Probe(window, "panel", QRect(0, 40, 240, 200), true, &notes);
        leaf = new Probe(panel, "leaf", QRect(10, 10, 100, 50), false, &notes);
        window->show();
    }
    // A finger down at from, moved to each point in turn, lifted at the last.
    void stroke(const QPoint& from, const std::vector<QPoint>& moves) {
        screen().post(InputEvent::touch(InputEvent::MousePress, from));
        for (const QPoint& p : moves) screen().post(InputEvent::touch(InputEvent::MouseMove, p));
        screen().post(
            InputEvent::touch(InputEvent::MouseRelease, moves.empty() ? from : moves.back()));
        qApp->processEvents();
    }

    Notes notes;
    Probe* window = nullptr;
    Probe* panel = nullptr;
    Probe* leaf = nullptr;
};

}  // namespace

TEST_F(Touch, AFingerThatStaysWithinTheSlopTapsAndOneThatGoesFurtherDrags) {
    ASSERT_EQ(qApp->style().pixelMetric(ZStyle::PM_TouchTapSlop), 6);
    const QPoint at(40, 70);  // the leaf's 30,20
    const struct {
        const char* what;
        std::vector<QPoint> moves;
        bool tap;
    } cases[] = {
        {"still", {}, true},
        {"6 right", {{46, 70}}, true},
        {"6 up", {{40, 64}}, true},
        {"4,4 (5.7 away)", {{44, 74}}, true},
        {"there and back within", {{43, 72}, {36, 67}, {40, 70}}, true},
        {"4,5 (6.4 away)", {{44, 75}}, false},
        {"7 left", {{33, 70}}, false},
        {"out and back", {{40, 90}, {40, 70}}, false},  // once a drag, always a drag
    };
    for (const auto& c : cases) {
        notes.clear();
        stroke(at, c.moves);
        const QPoint lifted = c.moves.empty() ? at : c.moves.back();
        if (c.tap) {
            // Pressed where it touched, released where it lifted, both from touch.
            const QPoint local = lifted - QPoint(10, 50);
            EXPECT_EQ(notes,
                      (Notes{"leaf press 30,20 touch", "leaf release " + point(local) + " touch"}))
                << c.what;
        } else {
            ASSERT_FALSE(notes.empty()) << c.what;
            for (const std::string& n : notes)
                EXPECT_EQ(n.find("press"), std::string::npos) << c.what << ": " << n;
            EXPECT_EQ(notes.front().rfind("leaf started", 0), 0u) << c.what;
        }
    }
}

TEST_F(Touch, TheSlopIsTheStyles) {
    ZStyle wide;
    wide.setPixelMetric(ZStyle::PM_TouchTapSlop, 20);
    qApp->setStyle(wide);
    stroke(QPoint(40, 70), {{55, 70}});
    EXPECT_EQ(notes, (Notes{"leaf press 30,20 touch", "leaf release 45,20 touch"}));
    notes.clear();
    stroke(QPoint(40, 70), {{61, 70}});
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), "leaf started 21,0 at 51,20");
}

TEST_F(Touch, ADragGoesToTheFirstWidgetThatScrollsWhereverTheFingerGoes) {
    // Down on the leaf, up by 30, then on out of the panel and the window's
    // top, and back down a little.
    stroke(QPoint(40, 70), {{40, 62}, {40, 40}, {40, 10}, {40, 0}, {40, 5}});
    EXPECT_EQ(notes, (Notes{
                         // The leaf does not scroll: the panel takes the drag, from
                         // where the finger touched to where it is now.
                         "leaf started 0,-8 at 30,12",
                         "panel started 0,-8 at 40,22",
                         "panel updated 0,-22 at 40,0",
                         "panel updated 0,-30 at 40,-30",
                         "panel updated 0,-10 at 40,-40",
                         "panel updated 0,5 at 40,-35",
                         "panel finished 0,0 at 40,-35",
                     }));
}

TEST_F(Touch, ADragNoWidgetTakesDoesNothingAndIsNoClick) {
    // Below the panel: only the window is there, and it does not scroll.
    stroke(QPoint(120, 280), {{120, 270}, {120, 250}});
    EXPECT_EQ(notes, (Notes{"window started 0,-10 at 120,270"}));
}

TEST_F(Touch, ALiftFarAwayWithoutMovesIsADragInOneStep) {
    screen().post(InputEvent::touch(InputEvent::MousePress, QPoint(40, 70)));
    screen().post(InputEvent::touch(InputEvent::MouseRelease, QPoint(40, 120)));
    qApp->processEvents();
    EXPECT_EQ(notes, (Notes{"leaf started 0,50 at 30,70", "panel started 0,50 at 40,80",
                            "panel finished 0,0 at 40,80"}));
}

TEST_F(Touch, OutsideAPopupATapGoesToThePopupAndADragNowhere) {
    Probe popup(nullptr, "popup", QRect(50, 200, 100, 60), true, &notes, WType_TopLevel);
    popup.show();
    tap(QPoint(20, 70));  // on the leaf, under nothing but outside the popup
    EXPECT_EQ(notes, (Notes{"popup press -30,-130 touch", "popup release -30,-130 touch"}));
    notes.clear();
    drag(QPoint(20, 70), QPoint(20, 150));
    EXPECT_TRUE(notes.empty());
    // On the popup, a drag is the popup's.
    drag(QPoint(60, 210), QPoint(60, 250));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().rfind("popup started", 0), 0u);
}

TEST_F(Touch, AFingerBelongsToTheWindowThatWasActiveWhenItTouched) {
    touch(InputEvent::MousePress, QPoint(40, 70));
    Probe popup(nullptr, "popup", QRect(0, 0, 240, 320), true, &notes, WType_TopLevel);
    popup.show();
    touch(InputEvent::MouseRelease, QPoint(40, 70));
    EXPECT_TRUE(notes.empty()) << "neither the window left behind nor the new one is tapped";
    // The next finger is the popup's.
    tap(QPoint(40, 70));
    EXPECT_EQ(notes, (Notes{"popup press 40,70 touch", "popup release 40,70 touch"}));
}

TEST_F(Touch, MovesAndLiftsWithoutATouchAreDroppedAndATouchEndsTheOneBefore) {
    touch(InputEvent::MouseMove, QPoint(40, 70));
    touch(InputEvent::MouseMove, QPoint(40, 120));
    touch(InputEvent::MouseRelease, QPoint(40, 120));
    EXPECT_TRUE(notes.empty());
    // A touch whose lift was lost, then another: the second one counts.
    touch(InputEvent::MousePress, QPoint(150, 280));
    stroke(QPoint(40, 70), {});
    EXPECT_EQ(notes, (Notes{"leaf press 30,20 touch", "leaf release 30,20 touch"}));
}

TEST_F(Touch, TheDesktopMouseIsAsItWas) {
    // The press at once, the release when it comes, and moves are not read.
    screen().post(InputEvent::mouse(InputEvent::MousePress, QPoint(40, 70), Qt::LeftButton));
    qApp->processEvents();
    EXPECT_EQ(notes, (Notes{"leaf press 30,20 mouse"}));
    InputEvent move = InputEvent::mouse(InputEvent::MouseMove, QPoint(40, 150), Qt::LeftButton);
    screen().post(move);
    screen().post(InputEvent::mouse(InputEvent::MouseRelease, QPoint(40, 150), Qt::LeftButton));
    qApp->processEvents();
    // The release goes to what is under the pointer then, as it always did.
    EXPECT_EQ(notes, (Notes{"leaf press 30,20 mouse", "panel release 40,110 mouse"}));
}

TEST_F(Touch, ATapThatRunsANestedLoopLetsTheNextFingerTapInsideIt) {
    Probe popup(nullptr, "popup", QRect(0, 200, 240, 120), true, &notes, WType_TopLevel);
    popup.onPress = [&] { QEventLoop::exitLoop(); };
    leaf->onPress = [&] {
        // As a dialog's exec(): shown, then a loop until a tap on it ends it.
        popup.show();
        screen().whenIdle([&] { screen().postTap(QPoint(100, 250)); });
        QEventLoop::enterLoop();
        popup.hide();
    };
    tap(QPoint(40, 70));
    EXPECT_EQ(notes, (Notes{"leaf press 30,20 touch", "popup press 100,50 touch",
                            "popup release 100,50 touch", "leaf release 30,20 touch"}));
}

TEST_F(Touch, WhileBusyTouchesAreDroppedAndTheirRestDoesNothingAfterwards) {
    screen().post(InputEvent::touch(InputEvent::MousePress, QPoint(40, 70)));
    QEventLoop::busyTurn({}, 0);
    touch(InputEvent::MouseRelease, QPoint(40, 70));
    // Touched before, lifted while busy: no tap either.
    touch(InputEvent::MousePress, QPoint(40, 70));
    screen().post(InputEvent::touch(InputEvent::MouseRelease, QPoint(40, 70)));
    QEventLoop::busyTurn({}, 0);
    touch(InputEvent::MouseMove, QPoint(40, 120));
    touch(InputEvent::MouseRelease, QPoint(40, 120));
    EXPECT_TRUE(notes.empty());
}
