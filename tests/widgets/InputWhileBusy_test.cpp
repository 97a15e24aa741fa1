// Input while the thread is busy: dropped, but for the window named by
// QApplication::InputWhileBusy while it is the active one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "QApplication.h"
#include "QEventLoop.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QWidget.h"

namespace {

// A window that notes the keys and clicks that reach it.
class Noting : public QWidget {
public:
    Noting(const char* name, std::vector<std::string>* notes)
        : QWidget(nullptr, name, WType_TopLevel), notes_(notes) {
        setGeometry(0, 0, 240, 320);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        notes_->push_back(std::string(name()) + ":key " + std::to_string(e->key()));
    }
    void mousePressEvent(QMouseEvent*) override {
        notes_->push_back(std::string(name()) + ":click");
    }

private:
    std::vector<std::string>* notes_;
};

class InputWhileBusy : public OffscreenAppTest {
protected:
    // Posts a key and a click, then takes one busy turn, as a wait for a
    // child program does.
    void busyTurnWithInput() {
        screen().postKey(Qt::Key_F2);
        screen().postClick(QPoint(120, 300));
        QEventLoop::busyTurn({}, 0);
    }
    std::vector<std::string> notes;
};

}  // namespace

TEST_F(InputWhileBusy, OnlyTheNamedActiveWindowGetsInputAndNothingIsKeptForLater) {
    Noting main("main", &notes);
    main.show();
    Noting view("view", &notes);
    view.show();

    busyTurnWithInput();  // nobody named: dropped
    EXPECT_TRUE(notes.empty());
    {
        const QApplication::InputWhileBusy taker(&view);
        busyTurnWithInput();
        EXPECT_EQ(notes, (std::vector<std::string>{"view:key 4145", "view:click"}));
        notes.clear();

        // Named but not on top: another window above it takes nothing either.
        Noting box("box", &notes);
        box.show();
        busyTurnWithInput();
        EXPECT_TRUE(notes.empty());
    }
    // Over: dropped again, and what was dropped never arrives later.
    busyTurnWithInput();
    press(Qt::Key_Up);
    EXPECT_EQ(notes, (std::vector<std::string>{"view:key 4115"}));
}

TEST_F(InputWhileBusy, NestedTakersRestoreTheOuterOneAndADeletedWindowTakesNothing) {
    Noting outer("outer", &notes);
    outer.show();
    const QApplication::InputWhileBusy outerTaker(&outer);
    {
        auto inner = std::make_unique<Noting>("inner", &notes);
        inner->show();
        const QApplication::InputWhileBusy innerTaker(inner.get());
        inner.reset();  // gone while still named
        busyTurnWithInput();
        EXPECT_TRUE(notes.empty());
    }
    busyTurnWithInput();
    EXPECT_EQ(notes, (std::vector<std::string>{"outer:key 4145", "outer:click"}));
}
