#include "ZApplication.h"

#include "QWidget.h"

const QMetaObject* ZApplication::staticMetaObject() {
    static const QMetaObject meta("ZApplication", QApplication::staticMetaObject(), {},
                                  {QMetaObject::signal("signalRaise()"),
                                   QMetaObject::signal("askReturnToIdle(int)")});
    return &meta;
}

ZApplication::ZApplication(int& argc, char** argv, QApplication::Type type)
    : QApplication(argc, argv, type) {}

void ZApplication::showMainWidget(QWidget* w) {
    setMainWidget(w);
    if (w) w->show();
}
