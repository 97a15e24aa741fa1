/*
 * Finds the options menus on screen among the application's top-level windows and works out where
 * to click on their items.
 */
#include "MenuProbes.h"

#include "QApplication.h"
#include "QRect.h"
#include "ZOptionsMenu.h"

std::vector<ZOptionsMenu*> visibleMenus() {
    std::vector<ZOptionsMenu*> out;
    for (QWidget* w : qApp->windows())
        if (auto* m = dynamic_cast<ZOptionsMenu*>(w); m && m->isVisible()) out.push_back(m);
    return out;
}

QPoint itemCenter(const ZOptionsMenu* menu, int index) {
    // The rectangle is in the menu's own coordinates, hence the mapping afterwards.
    const QRect r = menu->itemRect(index);
    return menu->mapToGlobal(QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2));
}
