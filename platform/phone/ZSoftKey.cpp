/*
 * Draws the two-label bar at the bottom of a phone window and turns F1, F2 and mouse presses on it
 * into actions. The key and mouse handlers both go through click(), which opens the key's menu if
 * one is attached and otherwise emits the clicked signal. Labels are never pushed to the screen:
 * setters store state and call update(), and paintEvent() asks text() which label applies, so the
 * choice follows the menus' visibility at that time. An attached menu's signals trigger those
 * repaints, so setOptMenu() and the destructor must keep connections and stored pointers in step.
 */
#include "ZSoftKey.h"

#include <algorithm>
#include <string>

#include "QApplication.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "Screen.h"
#include "ZOptionsMenu.h"
#include "ZStyle.h"

// Built once, on the first call. setClickedSlot() connects by signature string, so the signal
// names registered here must agree with those clickedSignal() returns.
const QMetaObject* ZSoftKey::staticMetaObject() {
    static const QMetaObject meta(
        "ZSoftKey", QWidget::staticMetaObject(),
        {
            QMetaObject::slot<"menuAboutToShow()">(&ZSoftKey::menuAboutToShow,
                                                   QMetaData::Protected),
            QMetaObject::slot<"menuHidden()">(&ZSoftKey::menuHidden, QMetaData::Protected),
        },
        {QMetaObject::signal(leftClickedSignal), QMetaObject::signal(rightClickedSignal)});
    return &meta;
}

ZSoftKey::ZSoftKey(const QString& name, QWidget* parent, QWidget* owner)
    : QWidget(parent ? parent : owner, name.isNull() ? nullptr : name.latin1()), owner_(owner) {
    resize(sizeHint());
}

ZSoftKey::~ZSoftKey() {
    // The menus are usually children of the bar and die after this body has
    // run; they must not call back into a half-destroyed bar.
    for (int k = 0; k < 2; ++k)
        if (ZOptionsMenu* m = liveMenu(k)) unhookMenu(m);
}

QWidget* ZSoftKey::owner() const { return owner_; }

// The leading 2 is the code the SIGNAL() macro puts before a signature; string-based connect and
// disconnect need it.
const char* ZSoftKey::clickedSignal(KEY_IDX key) const {
    return key == LEFT ? "2leftClicked()" : "2rightClicked()";
}

// Does not check key, which must be 0 or 1 since it indexes keys_; public methods test the range
// first. The guarded pointer yields null once the menu is deleted.
ZOptionsMenu* ZSoftKey::liveMenu(int key) const { return keys_[key].menu; }

// While a menu is up, a text set here may stay hidden behind the one from setTextForOptMenuShow().
// For the left key, menuHidden() then overwrites it if a hide text is set.
void ZSoftKey::setText(KEY_IDX key, const QString& text, TEXT_PRIORITY priority) {
    if (key != LEFT && key != RIGHT) return;
    keys_[key].text = text;
    keys_[key].priority = priority;
    update();
}

QString ZSoftKey::text(KEY_IDX key) const {
    if (key != LEFT && key != RIGHT) return QString();
    // Tests for null, not empty: an empty but non-null menu text blanks the label, while a null
    // one lets the key's own label stay.
    if (isMenuShown() && !showText_[key].isNull()) return showText_[key];
    return keys_[key].text;
}

void ZSoftKey::setClickedSlot(KEY_IDX key, QObject* receiver, const char* slot) {
    if (key != LEFT && key != RIGHT) return;
    // Null receiver and member drop every connection of this key's signal, including ones made
    // outside this method. Clearing the guard as well means an early return or a failed connect
    // leaves the key reported as unbound.
    QObject::disconnect(this, clickedSignal(key), nullptr, nullptr);
    keys_[key].receiver.clear();
    if (!receiver || !slot || !*slot) return;
    // Accepts a bare signature too: "next()" becomes "1next()", the form SLOT() produces. Strings
    // already starting with 1 or 2 pass unchanged.
    const std::string member =
        slot[0] == '1' || slot[0] == '2' ? std::string(slot) : std::string("1") + slot;
    if (QObject::connect(this, clickedSignal(key), receiver, member.c_str()))
        keys_[key].receiver = receiver;
}

bool ZSoftKey::hasClickedSlot(KEY_IDX key) const {
    if (key != LEFT && key != RIGHT) return false;
    return !keys_[key].receiver.isNull();
}

void ZSoftKey::setOptMenu(KEY_IDX key, ZOptionsMenu* menu) {
    if (key != LEFT && key != RIGHT) return;
    ZOptionsMenu* old = liveMenu(key);
    ZOptionsMenu* other = liveMenu(key == LEFT ? RIGHT : LEFT);
    keys_[key].menu = menu;
    // One menu may serve both keys. It is then hooked once, and stays open and hooked until the
    // second key lets go of it; hence the comparisons with other here and below. Hiding has to
    // precede unhooking, or menuHidden() would not run.
    if (old && old != menu && old != other) {
        if (old->isVisible()) old->hide();  // restores the labels through menuHidden()
        unhookMenu(old);
    }
    if (menu && menu != old && menu != other) {
        QObject::connect(menu, ZOptionsMenu::aboutToShowSignal, this, &ZSoftKey::menuAboutToShow);
        QObject::connect(menu, ZOptionsMenu::hiddenSignal, this, &ZSoftKey::menuHidden);
    }
    update();
}

void ZSoftKey::unhookMenu(ZOptionsMenu* menu) { QObject::disconnect(menu, nullptr, this, nullptr); }

ZOptionsMenu* ZSoftKey::getOptMenu(KEY_IDX key) const {
    if (key != LEFT && key != RIGHT) return nullptr;
    return liveMenu(key);
}

// Looks at visibility alone, so an attached menu counts as shown even if something other than its
// key opened it.
bool ZSoftKey::isMenuShown() const {
    for (int k = 0; k < 2; ++k)
        if (ZOptionsMenu* m = liveMenu(k); m && m->isVisible()) return true;
    return false;
}

void ZSoftKey::setTextForOptMenuShow(const QString& left, const QString& right) {
    showText_[LEFT] = left;
    showText_[RIGHT] = right;
    update();
}

void ZSoftKey::setTextForOptMenuHide(const QString& left) { hideText_ = left; }

// The signal arrives before the menu is visible, so the labels change when the scheduled paint
// runs, not here.
void ZSoftKey::menuAboutToShow() { update(); }

// The hide text replaces the stored left label for good, each time an attached menu closes,
// whichever key it belongs to.
void ZSoftKey::menuHidden() {
    if (!hideText_.isNull()) keys_[LEFT].text = hideText_;
    update();
}

// Returns true for a key with a menu even if popup() shows nothing because no item can be chosen;
// the clicked signal is not emitted as a fallback.
bool ZSoftKey::click(KEY_IDX key) {
    if (key != LEFT && key != RIGHT) return false;
    if (ZOptionsMenu* m = liveMenu(key)) {
        m->popup();
        return true;
    }
    if (!hasClickedSlot(key)) return false;
    // The slot may delete this bar; nothing may follow the emission.
    if (key == LEFT)
        emitSignal(leftClickedSignal);
    else
        emitSignal(rightClickedSignal);
    return true;
}

QSize ZSoftKey::sizeHint() const {
    return QSize(ZStyle::screenSize().width(), style().pixelMetric(ZStyle::PM_SoftKeyBarHeight));
}

void ZSoftKey::keyPressEvent(QKeyEvent* e) {
    KEY_IDX key;
    if (e->key() == Qt::Key_F1) {
        key = LEFT;
    } else if (e->key() == Qt::Key_F2) {
        key = RIGHT;
    } else {
        e->ignore();
        return;
    }
    // Decide before acting: the action may delete this bar and the event's
    // sender looks at the event afterwards.
    e->accept();
    // False means nothing was opened or emitted, so only then is the event touched again. No
    // member may be used after click().
    if (!click(key)) e->ignore();
}

void ZSoftKey::mousePressEvent(QMouseEvent* e) {
    // At width 240, x 0 to 119 is the left key and 120 onwards the right.
    const KEY_IDX key = e->x() < width() / 2 ? LEFT : RIGHT;
    e->accept();
    if (!click(key)) e->ignore();
}

void ZSoftKey::paintEvent(QPaintEvent* e) {
    paintKeyBar(e->painter(), rect(), text(LEFT), text(RIGHT));
}

namespace {

// Draws a game pad's button name as a key cap at the left (or right) end of
// area, centred in its height; returns the width it took.
int paintButtonName(QPainter& p, const QRect& area, const QString& name, bool atLeft) {
    const ZStyle& style = ZStyle::current();
    // A symbol alone would be as small as a letter's middle at the letters' size.
    const bool symbol = name.length() == 1 && name.at(0) > 0x7f;
    const QFont f =
        style.font(symbol ? ZStyle::SoftKeyButtonSymbolFont : ZStyle::SoftKeyButtonFont);
    const QFontMetrics fm(f);
    const int height = std::min(style.pixelMetric(ZStyle::PM_SoftKeyButtonHeight), area.height());
    const int padding = style.pixelMetric(ZStyle::PM_SoftKeyButtonPadding);
    // Never more than half the key's room: the label keeps the rest.
    const int width = std::min(std::max(height, fm.width(name) + 2 * padding), area.width() / 2);
    if (width <= 0 || height <= 0) return 0;
    const int x = atLeft ? area.x() : area.x() + area.width() - width;
    const int y = area.y() + (area.height() - height) / 2;
    // A cap with its corners rounded off by two pixels.
    const QColor cap = style.color(ZStyle::SoftKeyButton);
    // Three overlapping rectangles leave the top and bottom rows 2 pixels short at each end, the
    // next rows 1 pixel short, and the rest full width.
    p.fillRect(QRect(x + 2, y, width - 4, height), cap);
    p.fillRect(QRect(x + 1, y + 1, width - 2, height - 2), cap);
    p.fillRect(QRect(x, y + 2, width, height - 4), cap);
    p.setFont(f);
    p.setPen(style.color(ZStyle::SoftKeyButtonText));
    p.drawText(QRect(x, y, width, height), Qt::AlignCenter | Qt::SingleLine,
               fm.elidedText(name, width - 2));
    return width;
}

}  // namespace

void ZSoftKey::paintKeyBar(QPainter& p, const QRect& r, const QString& left, const QString& right) {
    const ZStyle& style = ZStyle::current();
    ZStyle::paintBar(p, r, style.color(ZStyle::BarTop), style.color(ZStyle::BarBottom));
    p.fillRect(QRect(r.x(), r.y(), r.width(), 1), style.color(ZStyle::BarEdge));
    const int margin = style.pixelMetric(ZStyle::PM_SoftKeyLabelMargin);
    // Each label gets half the bar less margin and gap, keeping two gaps between them. With width
    // 240, margin 4 and gap 4, half is 112: the left area covers 4 to 115 and the right 124 to
    // 235.
    const int half = r.width() / 2 - margin - style.pixelMetric(ZStyle::PM_SoftKeyLabelGap);
    QRect leftArea(r.x() + margin, r.y(), half, r.height());
    QRect rightArea(r.x() + r.width() - margin - half, r.y(), half, r.height());
    // With a game pad in use, the name of the button behind each key that
    // has a label, at the bar's outer ends, the labels beside them.
    if (phonetk::Screen* screen = qApp ? qApp->screen() : nullptr) {
        const int gap = style.pixelMetric(ZStyle::PM_SoftKeyButtonGap);
        const QString leftName =
            left.isEmpty() ? QString() : screen->padButtonName(phonetk::Screen::LeftSoftKey);
        const QString rightName =
            right.isEmpty() ? QString() : screen->padButtonName(phonetk::Screen::RightSoftKey);
        if (!leftName.isEmpty()) {
            // The label area shrinks by the cap plus the gap. In a very narrow bar that can exceed
            // the area, so its width is held at 0 rather than going negative.
            const int w = paintButtonName(p, leftArea, leftName, true) + gap;
            leftArea = QRect(leftArea.x() + w, leftArea.y(), std::max(0, leftArea.width() - w),
                             leftArea.height());
        }
        if (!rightName.isEmpty()) {
            const int w = paintButtonName(p, rightArea, rightName, false) + gap;
            rightArea = QRect(rightArea.x(), rightArea.y(), std::max(0, rightArea.width() - w),
                              rightArea.height());
        }
    }
    const QFont f = style.font(ZStyle::SoftKeyFont);
    p.setFont(f);
    p.setPen(style.color(ZStyle::BarText));
    const QFontMetrics fm(f);
    p.drawText(leftArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
               fm.elidedText(left, leftArea.width()));
    p.drawText(rightArea, Qt::AlignRight | Qt::AlignVCenter | Qt::SingleLine,
               fm.elidedText(right, rightArea.width()));
}
