#pragma once

#include <vector>

#include "QPoint.h"

class ZOptionsMenu;

// Every options menu that is shown at the moment.
std::vector<ZOptionsMenu*> visibleMenus();
// The screen position of the middle of a menu item.
QPoint itemCenter(const ZOptionsMenu* menu, int index);
