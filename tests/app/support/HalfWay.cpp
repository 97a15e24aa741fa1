/*
 * Reads the percentage off the progress view as it is painted and fires a callback once,
 * swallowing no event.
 */
#include "HalfWay.h"

#include <cstdlib>
#include <string>

#include "QEvent.h"
#include "QWidget.h"
#include "ZProgressDlg.h"

bool HalfWay::eventFilter(QObject* o, QEvent* e) {
    if (acted || !act || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(o)->topLevelWidget();
    if (!window || !window->inherits("ZProgressDlg")) return false;
    const std::string percent = static_cast<ZProgressDlg*>(window)->percentText().utf8();
    if (!percent.empty() && std::atoi(percent.c_str()) >= 5) {
        // Set first, so a paint arriving during act() cannot run it again.
        acted = true;
        act();
    }
    return false;
}
