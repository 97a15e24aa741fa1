#include "ZApplication.h"

#include "Screen.h"
#include "ZMainWidget.h"

namespace {

constexpr QSignal<"signalRaise()"> signalRaiseSignal;
constexpr QSignal<"askReturnToIdle(int)", int> askReturnToIdleSignal;

}  // namespace

const QMetaObject* ZApplication::staticMetaObject() {
    static const QMetaObject meta(
        "ZApplication", QApplication::staticMetaObject(), {},
        {QMetaObject::signal(signalRaiseSignal), QMetaObject::signal(askReturnToIdleSignal)});
    return &meta;
}

ZApplication::ZApplication(int& argc, char** argv, QApplication::Type type)
    : QApplication(argc, argv, type) {}

void ZApplication::showMainWidget(QWidget* w) {
    setMainWidget(w);
    // The desktop names the program's window after its main window.
    if (auto* main = dynamic_cast<ZMainWidget*>(w); main && screen())
        screen()->setTitle(main->getMainWidgetTitle());
    if (w) w->show();
}

void ZApplication::signalRaise() { emitSignal(signalRaiseSignal); }

void ZApplication::askReturnToIdle(int reason) { emitSignal(askReturnToIdleSignal, reason); }
