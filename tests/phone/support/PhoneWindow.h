#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MenuProbes.h"
#include "QImage.h"
#include "QObject.h"
#include "QPixmap.h"
#include "QPoint.h"
#include "SpyJournal.h"
#include "ZKbMainWidget.h"

class ZOptionsMenu;
class ZSoftKey;

// The five options-menu icons, drawn here (20x20, transparent background).
struct MenuIcons {
    QPixmap encode, open, save, about, exit;
    static MenuIcons draw();
};
// A question-mark picture for message boxes (32x32).
QPixmap questionIcon();

// Builds a pair of menus of the main window's shape (the main window's own
// menus are tested in tests/app): a format menu and an options menu ("Encode" > formats, separator,
// "Open", "Save as...", separator, "About", "Exit"), both children of the soft key, icons loaded
// one after another into a single pixmap. audio: the formats AC3 and AMR instead of MP4, AVI and
// 3GP.
struct MenuPair {
    ZOptionsMenu* options = nullptr;
    ZOptionsMenu* formats = nullptr;
};
MenuPair buildMenus(ZSoftKey* softKey, SpyJournal* receiver, bool audio = false,
                    const MenuIcons* icons = nullptr);

// A phone window with a soft-key bar set up as the application does: left
// key "Menu" opening the options menu, right key "Exit" bound to
// the journal's "exit" spy (null: menus and key unbound), "Chose"/"Cancel" while the menu is open.
struct PhoneWindow {
    explicit PhoneWindow(SpyJournal* receiver, bool withIcons = false);
    ~PhoneWindow();

    ZKbMainWidget* window = nullptr;
    QWidget* content = nullptr;
    ZSoftKey* softKey = nullptr;
    MenuPair menus;
    MenuIcons icons;
};
