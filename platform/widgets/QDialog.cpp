#include "QDialog.h"

#include <algorithm>
#include <vector>

#include "QApplication.h"
#include "QEventLoop.h"
#include "QKeyEvent.h"
#include "ZStyle.h"

// One exec() in progress: the dialog (which may die meanwhile) and the level
// of the loop it runs. Kept innermost last.
struct QDialog::Run {
    QPointer<QDialog> dialog;
    int level;
};

std::vector<QDialog::Run>& QDialog::runs() {
    static std::vector<Run> list;
    return list;
}

const QMetaObject* QDialog::staticMetaObject() {
    static const QMetaObject meta(
        "QDialog", QWidget::staticMetaObject(),
        {
            QMetaObject::slot<"done(int)">(&QDialog::done, QMetaData::Protected),
            QMetaObject::slot<"accept()">(&QDialog::accept, QMetaData::Protected),
            QMetaObject::slot<"reject()">(&QDialog::reject, QMetaData::Protected),
        });
    return &meta;
}

QDialog::QDialog(QWidget* parent, const char* name, bool modal, WFlags f)
    : QWidget(parent, name, f | WType_TopLevel | (modal ? WType_Modal : 0)) {}

QDialog::~QDialog() {
    // A dialog deleted while its exec() waits: that loop must not wait for a
    // done() that can no longer come.
    if (running_ && !finished_ && qApp && qApp->loopLevel() == loopLevel_) qApp->exit_loop();
}

void QDialog::show() {
    if (geometry().isEmpty() && qApp) {
        const QSize screen = qApp->screenSize();
        QSize s = sizeHint();
        if (s.isEmpty())
            s = QSize(style().pixelMetric(ZStyle::PM_DialogWidth),
                      style().pixelMetric(ZStyle::PM_DialogHeight));
        s = s.boundedTo(screen);
        setGeometry(
            QRect(QPoint((screen.width() - s.width()) / 2, (screen.height() - s.height()) / 2), s));
    }
    QWidget::show();
}

int QDialog::exec() {
    if (running_ || !qApp) return Rejected;
    result_ = Rejected;
    finished_ = false;
    show();
    if (QEventLoop::quitRequested()) {
        hide();
        return Rejected;
    }
    running_ = true;
    loopLevel_ = qApp->loopLevel() + 1;
    const QPointer<QDialog> self(this);
    const int level = loopLevel_;
    runs().push_back({self, level});

    qApp->enter_loop();

    auto& list = runs();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [level](const Run& r) { return r.level == level; }),
               list.end());
    if (!self) {
        finishPendingRuns();
        return Rejected;
    }
    running_ = false;
    if (!finished_) {
        // The loop ended without done(): the application is quitting.
        hide();
        result_ = Rejected;
    }
    finished_ = false;
    finishPendingRuns();
    return result_;
}

void QDialog::finishPendingRuns() {
    // The dialog below the one that just returned may have been finished (or
    // deleted) while the upper one ran; its loop is the innermost now.
    const auto& list = runs();
    if (list.empty() || !qApp) return;
    const Run& top = list.back();
    if (top.level != qApp->loopLevel()) return;
    if (!top.dialog || top.dialog->finished_) qApp->exit_loop();
}

void QDialog::done(int r) {
    hide();
    result_ = r;
    if (running_ && !finished_) {
        finished_ = true;
        // Only the innermost loop can be ended; a dialog with others running
        // above it returns once they have (finishPendingRuns).
        if (qApp && qApp->loopLevel() == loopLevel_) qApp->exit_loop();
    }
    if (qApp && qApp->mainWidget() == this) qApp->quit();
}

void QDialog::accept() { done(Accepted); }

void QDialog::reject() { done(Rejected); }

void QDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QWidget::keyPressEvent(e);
}
