/*
 * Draws the test icons with plain rectangles, lines and soft-edged discs, and puts together a
 * phone window that uses them. PhoneWindow's constructor works from the outside in: window,
 * content, soft key, then buildMenus, which needs the finished key as parent for both menus. Icons
 * have to be drawn before the menus are built, because buildMenus reads them through a pointer. A
 * SpyJournal, when given, supplies the spies that menu items and the right key report to. The
 * destructor deletes only the window, under which the other widgets were created.
 */
#include "PhoneWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "QApplication.h"
#include "QPainter.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

// ---- icons ----

namespace {

constexpr int Icon = 20;

// An anti-aliased disc.
void disc(QImage& img, double cx, double cy, double r, QRgb color) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Distances are measured from the pixel's centre, hence the 0.5, so a disc at (10, 10)
            // in a 20-pixel image comes out symmetric.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage falls from 1 to 0 over one pixel across the rim. With r = 9, a centre 8.5
            // away is fully covered, one 9 away gets 0.5 and alpha 128, and one 9.5 away is
            // skipped.
            const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            const int a = static_cast<int>(std::lround(cover * 255));
            const QRgb under = img.pixel(x, y);
            // An empty pixel takes the colour with the coverage as its alpha, replacing whatever
            // alpha the colour had. A pixel that already holds something is painted over instead,
            // so that the rim mixes with what lies below.
            if (qAlpha(under) == 0) {
                img.setPixel(x, y, (color & 0x00ffffffu) | (QRgb(a) << 24));
            } else {
                QPainter p(&img);
                p.fillRect(QRect(x, y, 1, 1), QColor(qRed(color), qGreen(color), qBlue(color), a));
            }
        }
}

QPixmap encodeIcon() {
    // A film frame with a play mark.
    QImage img(Icon, Icon);
    QPainter p(&img);
    p.fillRect(QRect(1, 3, 18, 14), QColor(46, 52, 64));
    // Holes start at x = 3, 7, 11 and 15, and the last ends at 16, inside the frame's right edge
    // at 18.
    for (int x = 3; x < 18; x += 4) {
        p.fillRect(QRect(x, 4, 2, 2), QColor(230, 230, 230));
        p.fillRect(QRect(x, 14, 2, 2), QColor(230, 230, 230));
    }
    // The columns shrink in pairs, with heights 6, 6, 4, 4, 2 from tops 7, 7, 8, 8, 9, so the mark
    // stays centred on the frame's middle.
    for (int k = 0; k < 5; ++k)
        p.fillRect(QRect(8 + k, 7 + k / 2, 1, 6 - (k / 2) * 2), QColor(255, 168, 38));
    return QPixmap::fromImage(img);
}

QPixmap openIcon() {
    // A yellow folder.
    QImage img(Icon, Icon);
    QPainter p(&img);
    p.fillRect(QRect(2, 4, 7, 3), QColor(214, 160, 30));
    p.fillRect(QRect(2, 6, 16, 11), QColor(240, 190, 50));
    p.fillRect(QRect(2, 8, 16, 1), QColor(255, 222, 120));
    p.setPen(QColor(150, 105, 10));
    // The outline comes last, otherwise the body and its light line would cover it.
    p.drawRect(QRect(2, 6, 16, 11));
    return QPixmap::fromImage(img);
}

QPixmap saveIcon() {
    // A diskette.
    QImage img(Icon, Icon);
    QPainter p(&img);
    p.fillRect(QRect(2, 2, 16, 16), QColor(40, 80, 150));
    p.fillRect(QRect(5, 2, 9, 6), QColor(200, 205, 215));
    // Painted in the body's colour, this looks like an opening in the metal shutter.
    p.fillRect(QRect(11, 3, 2, 4), QColor(40, 80, 150));
    p.fillRect(QRect(5, 11, 10, 7), QColor(250, 250, 250));
    p.fillRect(QRect(6, 13, 8, 1), QColor(150, 160, 180));
    p.fillRect(QRect(6, 15, 8, 1), QColor(150, 160, 180));
    return QPixmap::fromImage(img);
}

QPixmap aboutIcon() {
    // An "i" on a blue disc.
    QImage img(Icon, Icon);
    // The disc goes first so that the white letter lies on top of it.
    disc(img, 10, 10, 9, 0xff2f6fcf);
    QPainter p(&img);
    p.fillRect(QRect(9, 5, 2, 2), QColor(255, 255, 255));
    p.fillRect(QRect(9, 8, 2, 7), QColor(255, 255, 255));
    p.fillRect(QRect(8, 14, 4, 1), QColor(255, 255, 255));
    return QPixmap::fromImage(img);
}

QPixmap exitIcon() {
    // A white cross on a red disc.
    QImage img(Icon, Icon);
    disc(img, 10, 10, 9, 0xffd23c32);
    QPainter p(&img);
    p.setPen(QColor(255, 255, 255));
    // The second pass is shifted one pixel to the right, which makes both strokes two pixels wide.
    for (int d = 0; d < 2; ++d) {
        p.drawLine(6 + d, 6, 13 + d, 13);
        p.drawLine(13 + d, 6, 6 + d, 13);
    }
    return QPixmap::fromImage(img);
}

}  // namespace

MenuIcons MenuIcons::draw() {
    // The order must match the declaration of the members. All five have the same type, so a swap
    // would still compile and only show up as wrong pictures.
    return {encodeIcon(), openIcon(), saveIcon(), aboutIcon(), exitIcon()};
}

QPixmap questionIcon() {
    QImage img(32, 32);
    disc(img, 16, 16, 15, 0xff3a7d44);
    QPainter p(&img);
    p.setFont(QFont(22, true));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter | Qt::SingleLine, "?");
    return QPixmap::fromImage(img);
}

// ---- menus and window ----

MenuPair buildMenus(ZSoftKey* softKey, SpyJournal* receiver, bool audio, const MenuIcons* icons) {
    MenuPair m;
    // Without a journal the items stay unbound.
    const auto bind = [receiver](ZOptionsMenu* menu, int id, const char* label) {
        // The id has to be the one given to insertItem. Separators use up ids too, which is why
        // "Open" is bound as 2 and "About" as 5.
        if (receiver) menu->connectItem(id, receiver->spy(label), SignalSpy::Slot);
    };
    QPixmap pixmap;
    QRect formatRect;
    // The formats menu is built first because the "Encode" item below takes it as its submenu.
    m.formats = new ZOptionsMenu(formatRect, softKey, nullptr, 0, ZSkinService::clsOptionsMenu);
    if (audio) {
        m.formats->insertItem("AC3", nullptr, nullptr, true, 0, 0);
        m.formats->insertItem("AMR", nullptr, nullptr, true, 1, 1);
        bind(m.formats, 0, "ac3");
        bind(m.formats, 1, "amr");
    } else {
        m.formats->insertItem("MP4", nullptr, nullptr, true, 0, 0);
        m.formats->insertItem("AVI", nullptr, nullptr, true, 1, 1);
        m.formats->insertItem("3GP", nullptr, nullptr, true, 2, 2);
        bind(m.formats, 0, "mp4");
        bind(m.formats, 1, "avi");
        // The journal label is "gp3", unlike the menu text, and a test has to ask for it under
        // that label.
        bind(m.formats, 2, "gp3");
    }

    QRect optionsRect;
    m.options =
        new ZOptionsMenu(optionsRect, softKey, nullptr, 0,
                         audio ? ZSkinService::clsOptionsMenuAlt : ZSkinService::clsOptionsMenu);
    m.options->setItemSpacing(10);
    // Each call overwrites the one shared pixmap and returns the same address, so the result is
    // meant for the insertItem call it stands in. Without icons the item gets a pointer to an
    // empty pixmap, not a null pointer.
    const auto load = [&](const QPixmap MenuIcons::*which) {
        pixmap = icons ? icons->*which : QPixmap();
        return &pixmap;
    };
    // "Encode" gets no spy of its own, since it leads to the formats, which are bound separately.
    m.options->insertItem("Encode", m.formats, load(&MenuIcons::encode), true, 0, 0);
    m.options->insertSeparator(1, 1);
    m.options->insertItem("Open", nullptr, load(&MenuIcons::open), true, 2, 2);
    m.options->insertItem("Save as...", nullptr, load(&MenuIcons::save), true, 3, 3);
    m.options->insertSeparator(4, 4);
    m.options->insertItem("About", nullptr, load(&MenuIcons::about), true, 5, 5);
    m.options->insertItem("Exit", nullptr, load(&MenuIcons::exit), true, 6, 6);
    bind(m.options, 2, "open");
    bind(m.options, 3, "save");
    bind(m.options, 5, "about");
    bind(m.options, 6, "exit");
    return m;
}

PhoneWindow::PhoneWindow(SpyJournal* receiver, bool withIcons) {
    if (withIcons) icons = MenuIcons::draw();
    window = new ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
    window->setMainWidgetTitle("Trivane");
    content = new QWidget(window);
    // The colour is taken from the style current at this moment, so a test that wants another
    // style has to set it before building the window.
    content->setBackgroundColor(ZStyle::current().color(ZStyle::Window));
    window->setContentWidget(content);
    softKey = new ZSoftKey(QString(), window, window);
    menus = buildMenus(softKey, receiver, false, withIcons ? &icons : nullptr);
    softKey->setOptMenu(ZSoftKey::LEFT, menus.options);
    // The menu's "Exit" item asks the journal for the same label, so the label alone doesn't tell
    // the key from the item.
    softKey->setClickedSlot(ZSoftKey::RIGHT, receiver ? receiver->spy("exit") : nullptr,
                            SignalSpy::Slot);
    softKey->setText(ZSoftKey::LEFT, "Menu", ZSoftKey::PRIORITY_LOW);
    softKey->setTextForOptMenuHide("Menu");
    softKey->setTextForOptMenuShow("Chose", "Cancel");
    softKey->setText(ZSoftKey::RIGHT, "Exit", ZSoftKey::PRIORITY_LOW);
    window->setSoftKey(softKey);
    window->show();
}

// The window must still be alive here, so a test must not delete it itself.
PhoneWindow::~PhoneWindow() { delete window; }
