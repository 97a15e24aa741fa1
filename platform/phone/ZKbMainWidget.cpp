#include "ZKbMainWidget.h"

#include "QApplication.h"
#include "QKeyEvent.h"

const QMetaObject* ZKbMainWidget::staticMetaObject() {
    static const QMetaObject meta("ZKbMainWidget", ZMainWidget::staticMetaObject());
    return &meta;
}

ZKbMainWidget::ZKbMainWidget(ZHeader::HEADER_TYPE header, QWidget* parent, const char* name,
                             WFlags f)
    : ZMainWidget(header, parent, name, f) {}

bool ZKbMainWidget::eventFilter(QObject*, QEvent*) {
    // Installed on the application by windows that want to watch everything;
    // the keypad window itself lets every event through.
    return false;
}

void ZKbMainWidget::keyPressEvent(QKeyEvent* e) {
    // Escape is the right soft key (back, close) of every window but the
    // application's main one, where it would end the program unasked.
    const bool back = e->key() == Qt::Key_Escape && !(qApp && qApp->mainWidget() == this);
    const bool softKey = e->key() == Qt::Key_F1 || e->key() == Qt::Key_F2 || back;
    QWidget* bar = getCSTWidget();
    if (softKey && bar && bar->isVisible()) {
        QKeyEvent forwarded =
            back ? QKeyEvent(QEvent::KeyPress, Qt::Key_F2, 0, e->state(), QString(), false)
                 : QKeyEvent(QEvent::KeyPress, e->key(), e->ascii(), e->state(), e->text(),
                             e->isAutoRepeat());
        if (bar->event(&forwarded) && forwarded.isAccepted()) return;
    }
    // Up and Down that the focus widget did not use move the focus to the
    // window's next or previous widget, as the keypad's way between fields.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) &&
        focusNextPrevChild(e->key() == Qt::Key_Down))
        return;
    e->ignore();
}
