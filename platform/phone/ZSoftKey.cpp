/*
 * Draws the two-key bar and turns key and mouse presses into an opened menu or an emitted signal.
 * Both input handlers end in click(), which looks at the key's menu first and at its connected
 * slot second. Signals from the attached menus come back to menuAboutToShow() and menuHidden(),
 * which repaint, and text() picks the label that fits at that moment. Menus and receivers are held
 * through guarded pointers, which read as null once the object is deleted.
 */
#include "ZSoftKey.h"

#include <string>

#include "QApplication.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZOptionsMenu.h"
#include "ZStyle.h"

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

// The leading 2 is the code that Qt's SIGNAL() macro puts before a signature; the string forms of
// connect() and disconnect() need it.
const char* ZSoftKey::clickedSignal(KEY_IDX key) const {
    return key == LEFT ? "2leftClicked()" : "2rightClicked()";
}

ZOptionsMenu* ZSoftKey::liveMenu(int key) const { return keys_[key].menu; }

void ZSoftKey::setText(KEY_IDX key, const QString& text, TEXT_PRIORITY priority) {
    if (key != LEFT && key != RIGHT) return;
    keys_[key].text = text;
    keys_[key].priority = priority;
    update();
}

QString ZSoftKey::text(KEY_IDX key) const {
    if (key != LEFT && key != RIGHT) return QString();
    // A null menu text falls back to the key's own label, while an empty one that is not null
    // blanks the key.
    if (isMenuShown() && !showText_[key].isNull()) return showText_[key];
    return keys_[key].text;
}

void ZSoftKey::setClickedSlot(KEY_IDX key, QObject* receiver, const char* slot) {
    if (key != LEFT && key != RIGHT) return;
    // The null receiver and member match every connection to this signal, so connections made
    // elsewhere with connect() are dropped too, not just the one set here.
    QObject::disconnect(this, clickedSignal(key), nullptr, nullptr);
    keys_[key].receiver.clear();
    if (!receiver || !slot || !*slot) return;
    // A bare "name()" gets the 1 that SLOT() would add; "1name()" and a signal's "2name()" pass
    // unchanged.
    const std::string member =
        slot[0] == '1' || slot[0] == '2' ? std::string(slot) : std::string("1") + slot;
    // The receiver is recorded only when the connection was made, so hasClickedSlot() and click()
    // treat a failed binding as none.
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
    // Both keys may share one menu, whose signals are connected once for the whole bar. So it is
    // unhooked only when neither key keeps it and hooked only when neither had it; a second
    // connection would run the handlers twice.
    ZOptionsMenu* other = liveMenu(key == LEFT ? RIGHT : LEFT);
    // Stored before the old menu is hidden, so that menuHidden() and whatever it leads to already
    // see the new menu.
    keys_[key].menu = menu;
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

// The null signal and member drop both handlers at once, and nothing else that listens to the menu
// is touched.
void ZSoftKey::unhookMenu(ZOptionsMenu* menu) { QObject::disconnect(menu, nullptr, this, nullptr); }

ZOptionsMenu* ZSoftKey::getOptMenu(KEY_IDX key) const {
    if (key != LEFT && key != RIGHT) return nullptr;
    return liveMenu(key);
}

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

// No state is kept for the label change: text() asks isMenuShown() when the bar is painted, and
// update() only schedules that painting.
void ZSoftKey::menuAboutToShow() { update(); }

void ZSoftKey::menuHidden() {
    // Replaces the left key's own label lastingly, whichever key's menu closed; an earlier
    // setText() for it is lost. A null text leaves the label alone.
    if (!hideText_.isNull()) keys_[LEFT].text = hideText_;
    update();
}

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
    // A false result means click() ran neither a menu nor a slot, so the event can still be
    // changed here.
    if (!click(key)) e->ignore();
}

void ZSoftKey::mousePressEvent(QMouseEvent* e) {
    // On a bar 240 wide, x from 0 to 119 is the left key and from 120 the right. The mouse button
    // is not looked at.
    const KEY_IDX key = e->x() < width() / 2 ? LEFT : RIGHT;
    e->accept();
    if (!click(key)) e->ignore();
}

void ZSoftKey::paintEvent(QPaintEvent* e) {
    paintKeyBar(e->painter(), rect(), text(LEFT), text(RIGHT));
}

void ZSoftKey::paintKeyBar(QPainter& p, const QRect& r, const QString& left, const QString& right) {
    // A static method has no widget to ask, so the look comes from the current style.
    const ZStyle& style = ZStyle::current();
    ZStyle::paintBar(p, r, style.color(ZStyle::BarTop), style.color(ZStyle::BarBottom));
    p.fillRect(QRect(r.x(), r.y(), r.width(), 1), style.color(ZStyle::BarEdge));
    const QFont f = style.font(ZStyle::SoftKeyFont);
    p.setFont(f);
    p.setPen(style.color(ZStyle::BarText));
    const QFontMetrics fm(f);
    const int margin = style.pixelMetric(ZStyle::PM_SoftKeyLabelMargin);
    // Each label gets half the bar less the outer margin and the gap, which keeps long labels
    // apart. With a width of 240, a margin of 6 and a gap of 4, each area is 110 wide: the left
    // spans 6 to 116, the right 124 to 234.
    const int half = r.width() / 2 - margin - style.pixelMetric(ZStyle::PM_SoftKeyLabelGap);
    const QRect leftArea(r.x() + margin, r.y(), half, r.height());
    const QRect rightArea(r.x() + r.width() - margin - half, r.y(), half, r.height());
    p.drawText(leftArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
               fm.elidedText(left, half));
    p.drawText(rightArea, Qt::AlignRight | Qt::AlignVCenter | Qt::SingleLine,
               fm.elidedText(right, half));
}
