/*
 * Runs a popup menu whose items may open further menus, forming a chain linked by parentMenu_ and
 * child_. popup() opens a menu as the root and openSubmenuAt() opens the next one; both pick a
 * first highlight and go through showAt(), while hide() takes down a menu with those above it and
 * unlinks it. Keys and presses lead to chooseItem(), which closes the chain before the item's
 * slots run. showAt(), hide() and chooseItem() hold a QPointer to the menu, since a slot may
 * delete it meanwhile. Painting, presses and scrolling share the positions from itemRect().
 */
#include "ZOptionsMenu.h"

#include <algorithm>
#include <string>

#include "ConnectionFailure.h"
#include "QApplication.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "QScrollEvent.h"
#include "ZStyle.h"

namespace {

constexpr QSignal<"activated()"> itemActivatedSignal;

// Carries the slots bound to one item with connectItem().
class ItemSignal : public QObject {
    Q_OBJECT
public:
    // Named after its item ("item 2 Open"), so a failed connection says which.
    ItemSignal(QObject* parent, const std::string& name) : QObject(parent, name.c_str()) {}
    void fire() { emitSignal(itemActivatedSignal); }
};

const QMetaObject* ItemSignal::staticMetaObject() {
    static const QMetaObject meta("ZOptionsMenuItemSignal", QObject::staticMetaObject(), {},
                                  {QMetaObject::signal(itemActivatedSignal)});
    return &meta;
}

// Members may come with or without the digit that Qt's SLOT and SIGNAL macros put in front (1 for
// a slot, 2 for a signal): "open()" becomes "1open()", and "1open()" passes unchanged. An empty
// text stays empty. The pointer must not be null; the callers check that.
std::string slotMember(const char* member) {
    if (member[0] == '1' || member[0] == '2' || member[0] == '\0') return member;
    return std::string("1") + member;
}

}  // namespace

const QMetaObject* ZOptionsMenu::staticMetaObject() {
    static const QMetaObject meta(
        "ZOptionsMenu", QWidget::staticMetaObject(),
        {
            QMetaObject::slot<"popup()">(&ZOptionsMenu::popup, QMetaData::Public),
            QMetaObject::slot<"clear()">(&ZOptionsMenu::clear, QMetaData::Public),
        },
        {
            QMetaObject::signal(aboutToShowSignal),
            QMetaObject::signal(aboutToHideSignal),
            QMetaObject::signal(hiddenSignal),
            QMetaObject::signal(activatedSignal),
            QMetaObject::signal(highlightedSignal),
        });
    return &meta;
}

// The menu is a popup window whatever flags f brings. It gets no size here: popup() and
// openSubmenuAt() place it when it opens.
ZOptionsMenu::ZOptionsMenu(QRect& rect, QWidget* parent, const char* name, WFlags f,
                           ZSkinService::WidgetClsID cls)
    : QWidget(parent, name, f | WType_TopLevel | WType_Popup),
      area_(rect),
      cls_(cls),
      spacing_(style().pixelMetric(ZStyle::PM_MenuItemSpacing)) {
    setBackgroundColor(style().color(ZStyle::Window));
}

ZOptionsMenu::~ZOptionsMenu() {
    // Close while still whole, so the soft key and a parent menu hear of it.
    if (isVisible()) hide();
}

// ---- items ----

int ZOptionsMenu::freeId() const {
    // Ids made here start below -1, which idAt() returns for no item, and go below the lowest id
    // in use: an empty menu gives -2, ids 5 and -2 give -3.
    int id = -2;
    for (const Item& it : items_) id = std::min(id, it.id - 1);
    return id;
}

int ZOptionsMenu::insertItem(const QString& text, ZOptionsMenu* submenu, const QPixmap* icon,
                             bool enabled, int id, int index) {
    Item it;
    // Any negative id asks for a made one, so the caller needs the return value to reach the item
    // later.
    it.id = id < 0 ? freeId() : id;
    it.text = text;
    it.enabled = enabled;
    if (icon && !icon->isNull()) it.icon = *icon;  // a copy: the caller may reload its pixmap
    // A menu given as its own submenu is dropped, and the item stays a plain one.
    if (submenu && submenu != this) it.submenu = submenu;
    const int at = index < 0 || index > count() ? count() : index;
    items_.insert(items_.begin() + at, std::move(it));
    // Keeps the highlight on the same item: inserting at 1 while item 2 is current makes it 3. A
    // current_ of -1 stays, as at is never negative.
    if (current_ >= at) ++current_;
    if (isVisible()) {
        // An open submenu keeps its corner and only changes size; a root hangs from the bottom of
        // its area, so a new height means a new position.
        if (parentMenu())
            resize(sizeHint());
        else
            placeAsRoot();
    }
    update();
    // The local item has been moved from, so the id is read from the stored one.
    return items_[at].id;
}

int ZOptionsMenu::insertSeparator(int id, int index) {
    Item it;
    it.id = id < 0 ? freeId() : id;
    it.separator = true;
    const int at = index < 0 || index > count() ? count() : index;
    items_.insert(items_.begin() + at, std::move(it));
    if (current_ >= at) ++current_;
    if (isVisible()) {
        if (parentMenu())
            resize(sizeHint());
        else
            placeAsRoot();
    }
    update();
    return items_[at].id;
}

void ZOptionsMenu::removeItem(int id) {
    const int index = indexOf(id);
    if (index < 0) return;
    // The submenu opened from this item must not stay on screen without it.
    if (child_ && liveSubmenu(index) == child_) child_->hide();
    // The signal object belongs to the item, and its connections go with it.
    delete items_[index].signal;
    items_.erase(items_.begin() + index);
    if (current_ > index) {
        --current_;
    } else if (current_ == index) {
        current_ = -1;
        // Starting one before the gap tries the item that moved into it first: when B goes from A,
        // B, C, C is now at 1 and takes the highlight. Removing the last item wraps to the start.
        current_ = nextSelectable(index - 1, 1);
    }
    if (isVisible()) {
        if (parentMenu())
            resize(sizeHint());
        else
            placeAsRoot();
    }
    update();
}

void ZOptionsMenu::clear() {
    // Closed while the items still exist; the menu itself is hidden once they are gone.
    if (ZOptionsMenu* c = openSubmenu()) c->hide();
    for (Item& it : items_) delete it.signal;
    items_.clear();
    current_ = -1;
    if (isVisible()) hide();
}

bool ZOptionsMenu::connectItem(int id, QObject* receiver, const char* member) {
    // memberText points into this string, so it has to live until connect() has returned. A null
    // member stays null.
    const std::string slot = member ? slotMember(member) : std::string();
    const char* memberText = member ? slot.c_str() : nullptr;
    const int index = indexOf(id);
    if (index < 0 || items_[index].separator) {
        phonetk::ConnectionFailure::report(this, "item " + std::to_string(id), receiver,
                                           phonetk::ConnectionFailure::endName(memberText),
                                           index < 0 ? "no such item" : "the item is a separator");
        return false;
    }
    Item& it = items_[index];
    // Made when the first slot is bound. An item never connected has none, which chooseItem() and
    // disconnectItem() allow for.
    if (!it.signal)
        it.signal = new ItemSignal(this, "item " + std::to_string(id) + " " + it.text.utf8());
    return QObject::connect(it.signal, "2activated()", receiver, memberText);
}

bool ZOptionsMenu::disconnectItem(int id, QObject* receiver, const char* member) {
    const int index = indexOf(id);
    if (index < 0 || !items_[index].signal) return false;
    const std::string m = member ? slotMember(member) : std::string();
    return QObject::disconnect(items_[index].signal, "2activated()", receiver,
                               member ? m.c_str() : nullptr);
}

void ZOptionsMenu::setItemEnabled(int id, bool enabled) {
    const int index = indexOf(id);
    if (index < 0) return;
    items_[index].enabled = enabled;
    // The item is already marked disabled, so the search cannot come back to it; if nothing else
    // is selectable, current_ becomes -1.
    if (!enabled && current_ == index) current_ = nextSelectable(index, 1);
    // An open menu that had nothing to highlight gets a highlight once an item can take it.
    if (enabled && current_ < 0 && isVisible()) current_ = nextSelectable(-1, 1);
    update();
}

bool ZOptionsMenu::isItemEnabled(int id) const {
    const int index = indexOf(id);
    return index >= 0 && items_[index].enabled;
}

void ZOptionsMenu::setItemSpacing(int spacing) {
    spacing_ = std::max(0, spacing);
    if (isVisible()) {
        if (parentMenu())
            resize(sizeHint());
        else
            placeAsRoot();
    }
    update();
}

int ZOptionsMenu::idAt(int index) const {
    return index >= 0 && index < count() ? items_[index].id : -1;
}

// If several items share an id, the first one counts.
int ZOptionsMenu::indexOf(int id) const {
    for (int i = 0; i < count(); ++i)
        if (items_[i].id == id) return i;
    return -1;
}

QString ZOptionsMenu::text(int index) const {
    return index >= 0 && index < count() ? items_[index].text : QString();
}

bool ZOptionsMenu::isSeparator(int index) const {
    return index >= 0 && index < count() && items_[index].separator;
}

ZOptionsMenu* ZOptionsMenu::submenu(int index) const { return liveSubmenu(index); }

QPixmap ZOptionsMenu::pixmap(int index) const {
    return index >= 0 && index < count() ? items_[index].icon : QPixmap();
}

ZOptionsMenu* ZOptionsMenu::liveSubmenu(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return items_[index].submenu;
}

bool ZOptionsMenu::selectable(int index) const {
    return index >= 0 && index < count() && !items_[index].separator && items_[index].enabled;
}

// The next selectable index after from in direction step, wrapping; -1 if none.
int ZOptionsMenu::nextSelectable(int from, int step) const {
    const int n = count();
    if (n == 0) return -1;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        // The remainder of a negative number is negative in C++, so n is added: in a menu of 4, a
        // step of -1 from 0 gives -1, then 3. A step of 1 from -1 starts at 0. The starting index
        // itself is tried last.
        i = ((i + step) % n + n) % n;
        if (selectable(i)) return i;
    }
    return -1;
}

void ZOptionsMenu::setCurrentItem(int index) {
    if (!selectable(index) || index == current_) return;
    current_ = index;
    ensureVisible(index);
    update();
    emitHighlighted();
}

void ZOptionsMenu::moveHighlight(int step) {
    // Without a highlight, Down begins its search at the first item and Up at the last, since 0 -
    // 1 wraps round. The result equals current_ when no other item is selectable, and then nothing
    // is emitted.
    const int next = nextSelectable(current_ < 0 ? (step > 0 ? -1 : 0) : current_, step);
    if (next < 0 || next == current_) return;
    current_ = next;
    ensureVisible(next);
    update();
    emitHighlighted();
}

void ZOptionsMenu::emitHighlighted() {
    int id = items_[current_].id;
    emitSignal(highlightedSignal, id);
}

bool ZOptionsMenu::hasIcons() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const Item& it) { return !it.icon.isNull(); });
}

bool ZOptionsMenu::hasSubmenus() const {
    for (int i = 0; i < count(); ++i)
        if (liveSubmenu(i)) return true;
    return false;
}

// ---- the chain of open menus ----

ZOptionsMenu* ZOptionsMenu::openSubmenu() const {
    return child_ && child_->isVisible() ? child_.get() : nullptr;
}

ZOptionsMenu* ZOptionsMenu::parentMenu() const { return parentMenu_; }

ZOptionsMenu* ZOptionsMenu::rootMenu() {
    ZOptionsMenu* m = this;
    while (ZOptionsMenu* p = m->parentMenu()) m = p;
    return m;
}

void ZOptionsMenu::popup() {
    // A menu with nothing to select does not open at all.
    if (nextSelectable(-1, 1) < 0) return;
    if (isVisible()) {
        if (!parentMenu()) return;  // already open as a root
        hide();                     // leave the chain it was open in
    }
    parentMenu_.clear();
    // Set before showAt(), which scrolls to the current item.
    current_ = nextSelectable(-1, 1);
    placeAsRoot();
    showAt(geometry());
}

void ZOptionsMenu::openSubmenuAt(int index) {
    ZOptionsMenu* sub = liveSubmenu(index);
    if (!sub || sub->nextSelectable(-1, 1) < 0) return;
    // The walk up includes this menu, so menus that refer to each other cannot open in a loop.
    for (ZOptionsMenu* m = this; m; m = m->parentMenu())
        if (m == sub) return;  // already open in this chain
    if (ZOptionsMenu* open = openSubmenu()) {
        if (open == sub) return;
        open->hide();
    }
    // The same submenu may be open elsewhere, as a root or under another menu; hide() unlinks it
    // there before it is linked here.
    if (sub->isVisible()) sub->hide();
    sub->parentMenu_ = this;
    child_ = sub;
    sub->current_ = sub->nextSelectable(-1, 1);

    const QRect area = sub->area_.isValid() ? sub->area_ : sub->defaultArea();
    // A menu taller than the area gets the area's height and scrolls.
    const QSize s = sub->sizeHint().boundedTo(area.size());
    int left = x() + width() - style().pixelMetric(ZStyle::PM_MenuSubmenuOverlap);
    // Kept inside the area, with the left edge winning. A menu at x 0, 100 wide, with an overlap
    // of 4 asks for 96; in an area 176 wide from 0, a submenu of 90 is moved back to 86.
    left = std::max(area.left(), std::min(left, area.left() + area.width() - s.width()));
    // Taking off the frame and padding puts the submenu's first item level with the item it opens
    // from, before the limits below apply.
    int top = y() + itemRect(index).y() - style().pixelMetric(ZStyle::PM_MenuFrameWidth) -
              style().pixelMetric(ZStyle::PM_MenuPadding);
    top = std::max(area.top(), std::min(top, area.top() + area.height() - s.height()));
    sub->showAt(QRect(QPoint(left, top), s));
}

QRect ZOptionsMenu::defaultArea() const {
    return QRect(0, 0, qApp->screenSize().width(),
                 qApp->screenSize().height() - style().pixelMetric(ZStyle::PM_SoftKeyBarHeight));
}

void ZOptionsMenu::placeAsRoot() {
    const QRect area = area_.isValid() ? area_ : defaultArea();
    const QSize s = sizeHint().boundedTo(area.size());
    // A root sits at the bottom left of its area and grows upwards: in an area 200 high from y 0,
    // a menu of 80 starts at 120.
    setGeometry(QRect(QPoint(area.left(), area.top() + area.height() - s.height()), s));
}

void ZOptionsMenu::showAt(const QRect& g) {
    const QPointer<ZOptionsMenu> self(this);
    emitSignal(aboutToShowSignal);
    if (!self) return;
    // The size comes first, because ensureVisible() and the scroll limit read the menu's height.
    // The offset left from the last opening is dropped.
    setGeometry(g);
    scroll_ = 0;
    ensureVisible(current_);
    QWidget::show();
}

void ZOptionsMenu::hide() {
    if (isHidden()) return;
    // The recursion closes the chain from its far end, so no submenu is left open over a hidden
    // menu.
    if (ZOptionsMenu* c = openSubmenu()) c->hide();
    const QPointer<ZOptionsMenu> self(this);
    emitSignal(aboutToHideSignal);
    // The slot may have deleted this menu or hidden it already; going on would use a dead object
    // or emit hiddenSignal twice.
    if (!self || isHidden()) return;
    QWidget::hide();
    // The links are cleared before hiddenSignal goes out. A slot may open this menu again and set
    // them anew, and clearing them afterwards would wipe that.
    if (ZOptionsMenu* p = parentMenu(); p && p->child_ == this) p->child_.clear();
    parentMenu_.clear();
    child_.clear();
    emitSignal(hiddenSignal);
}

// ---- choosing ----

void ZOptionsMenu::chooseItem(int index) {
    // Callers may pass current_ while it is -1; that, a separator and a disabled item all end
    // here.
    if (!selectable(index)) return;
    if (index != current_) setCurrentItem(index);
    // An item with a submenu only opens it: its own slots do not run and activatedSignal is not
    // emitted.
    if (liveSubmenu(index)) {
        openSubmenuAt(index);
        return;
    }
    // The id and the signal object are noted before the menus close, since slots run by hide() may
    // remove the item or delete the menu.
    int id = items_[index].id;
    const QPointer<ItemSignal> signal(static_cast<ItemSignal*>(items_[index].signal));
    const QPointer<ZOptionsMenu> self(this);
    // All menus go first: the slot may run a modal dialog, which must find
    // the menus closed and its own window on top.
    rootMenu()->hide();
    // The slots bound to the item run before those of activatedSignal, and they too may delete the
    // menu, hence the check that follows.
    if (signal) signal->fire();
    if (self) emitSignal(activatedSignal, id);
}

void ZOptionsMenu::keyPressEvent(QKeyEvent* e) {
    // A popup eats every key while it is open.
    e->accept();
    switch (e->key()) {
        case Qt::Key_Up:
            moveHighlight(-1);
            break;
        case Qt::Key_Down:
            moveHighlight(1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F1:
            chooseItem(current_);
            break;
        case Qt::Key_Right:
            if (liveSubmenu(current_) && selectable(current_)) openSubmenuAt(current_);
            break;
        case Qt::Key_Left:
            // Left goes back one level; in a root menu it does nothing.
            if (parentMenu()) hide();
            break;
        case Qt::Key_F2:
        case Qt::Key_Escape:
            // Closes this level only: a parent menu stays open.
            hide();
            break;
        default:
            break;
    }
}

void ZOptionsMenu::mousePressEvent(QMouseEvent* e) {
    e->accept();
    const QPoint g = e->globalPos();
    // This is the topmost menu; the press may be meant for one below it.
    for (ZOptionsMenu* m = this; m; m = m->parentMenu()) {
        if (!m->globalRect().contains(g)) continue;
        const QPointer<ZOptionsMenu> menu(m);
        // Menus above the pressed one close first, so pressing the item whose submenu is open
        // closes that submenu and opens it anew. A press on a separator, a disabled item or the
        // padding does no more than this.
        if (ZOptionsMenu* above = m->openSubmenu()) above->hide();
        // A slot run by hide() may have deleted the pressed menu.
        if (!menu) return;
        const int index = m->indexAt(m->mapFromGlobal(g));
        if (m->selectable(index)) m->chooseItem(index);
        return;
    }
    // On the soft-key bar the menus hang from, the halves act as its keys do
    // while the menus are open.
    ZOptionsMenu* root = rootMenu();
    QWidget* bar = root->parentWidget();
    if (bar && bar->inherits("ZSoftKey") && bar->isVisible() && bar->globalRect().contains(g)) {
        // The left half chooses in this topmost menu, as Key_F1 does; the right half closes this
        // level only, as Key_F2 does.
        if (bar->mapFromGlobal(g).x() < bar->width() / 2)
            chooseItem(current_);
        else
            hide();
        return;
    }
    // A press outside the menus and the bar closes the whole chain.
    root->hide();
}

void ZOptionsMenu::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void ZOptionsMenu::resizeEvent(QResizeEvent*) {
    // A taller menu has less to scroll: 200 pixels of content allow an offset of 100 at height
    // 100, but only 50 at height 150.
    scroll_ = std::min(scroll_, maximumScrollOffset());
}

// ---- geometry and painting ----

int ZOptionsMenu::itemHeight(const Item& item) const {
    if (item.separator) return style().pixelMetric(ZStyle::PM_MenuSeparatorHeight);
    // One icon anywhere makes room for icons in every item row, so the rows stay equal. With a
    // font height of 16, icons of 20 and a spacing of 4, each is 24 high instead of 20.
    const int icon = hasIcons() ? style().pixelMetric(ZStyle::PM_MenuIconSize) : 0;
    const int content = std::max(QFontMetrics(font()).height(), icon);
    return content + spacing_;
}

QRect ZOptionsMenu::itemRect(int index) const {
    if (index < 0 || index >= count()) return QRect();
    const int border = style().pixelMetric(ZStyle::PM_MenuFrameWidth);
    // In widget coordinates, so a scrolled item may lie above 0: with a frame of 1, padding of 2,
    // scroll_ at 10 and rows of 20, item 0 starts at -7 and item 1 at 13.
    int y = border + style().pixelMetric(ZStyle::PM_MenuPadding) - scroll_;
    for (int i = 0; i < index; ++i) y += itemHeight(items_[i]);
    return QRect(border, y, width() - 2 * border, itemHeight(items_[index]));
}

QRect ZOptionsMenu::itemArea() const {
    const int border = style().pixelMetric(ZStyle::PM_MenuFrameWidth);
    return rect().adjusted(border, border, -border, -border);
}

int ZOptionsMenu::maximumScrollOffset() const {
    // sizeHint() gives the height of the full content, whatever size the menu was cut to.
    return std::max(0, sizeHint().height() - height());
}

void ZOptionsMenu::scrollTo(int offset) {
    offset = std::clamp(offset, 0, maximumScrollOffset());
    if (offset == scroll_) return;
    scroll_ = offset;
    update();
}

void ZOptionsMenu::ensureVisible(int index) {
    const QRect r = itemRect(index);
    // Inside the frame and the padding, so that the first and the last
    // items come with the room the menu has around them.
    const int padding = style().pixelMetric(ZStyle::PM_MenuPadding);
    const QRect band = itemArea().adjusted(0, padding, 0, -padding);
    // An index of -1 gives an empty rectangle and leaves the offset alone.
    if (r.isEmpty() || band.isEmpty()) return;
    // Scrolls by the least that brings the item into the band. With a band from 3 to 96, an item
    // from 90 to 109 moves up by 13, to 77 to 96. The smaller of the two distances is used going
    // down, so an item taller than the band shows its top.
    if (r.top() < band.top())
        scrollTo(scroll_ - (band.top() - r.top()));
    else if (r.bottom() > band.bottom())
        scrollTo(scroll_ + std::min(r.bottom() - band.bottom(), r.top() - band.top()));
}

void ZOptionsMenu::scrollEvent(QScrollEvent* e) {
    // Only the start of a scroll is declined. Later events are accepted even at either end, where
    // scrollTo() holds the offset within its limits.
    if (e->scrollState() == QScrollEvent::ScrollStarted && maximumScrollOffset() == 0) {
        e->ignore();  // everything is in view
        return;
    }
    e->accept();
    // The items follow the finger: up shows the ones below.
    scrollTo(scroll_ - e->delta().y());
}

int ZOptionsMenu::indexAt(const QPoint& pos) const {
    // Parts of items scrolled under the frame or beyond it cannot be hit.
    if (!itemArea().contains(pos)) return -1;
    for (int i = 0; i < count(); ++i)
        if (itemRect(i).contains(pos)) return i;
    return -1;
}

QSize ZOptionsMenu::sizeHint() const {
    const QFontMetrics fm(font());
    const ZStyle& st = style();
    const int border = st.pixelMetric(ZStyle::PM_MenuFrameWidth);
    int textWidth = 0;
    int h = 2 * (border + st.pixelMetric(ZStyle::PM_MenuPadding));
    for (const Item& it : items_) {
        h += itemHeight(it);
        // Separators add to the height but have no text to make the menu wider.
        if (!it.separator) textWidth = std::max(textWidth, fm.width(it.text));
    }
    // These are the columns paintEvent() lays out; a change has to be made in both, or the widest
    // label may end in an ellipsis.
    const int left = textLeft();
    const int right = (hasSubmenus() ? st.pixelMetric(ZStyle::PM_MenuArrowColumn) : 0) +
                      st.pixelMetric(ZStyle::PM_MenuTextRightMargin);
    return QSize(
        std::max(st.pixelMetric(ZStyle::PM_MenuMinWidth), 2 * border + left + textWidth + right),
        h);
}

// Measured from the left edge of the row. As soon as one item has an icon, the labels of all items
// move over, so that they line up.
int ZOptionsMenu::textLeft() const {
    const ZStyle& st = style();
    if (!hasIcons()) return st.pixelMetric(ZStyle::PM_MenuTextMargin);
    return st.pixelMetric(ZStyle::PM_MenuIconMargin) + st.pixelMetric(ZStyle::PM_MenuIconSize) +
           st.pixelMetric(ZStyle::PM_MenuIconGap);
}

void ZOptionsMenu::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const QFontMetrics fm(font());
    const ZStyle& st = style();
    const int border = st.pixelMetric(ZStyle::PM_MenuFrameWidth);
    const int textLeft = this->textLeft();
    const int textRight = st.pixelMetric(ZStyle::PM_MenuTextRightMargin);
    const int arrowColumn = st.pixelMetric(ZStyle::PM_MenuArrowColumn);
    const int arrows = hasSubmenus() ? arrowColumn : 0;
    const int arrowSize = st.pixelMetric(ZStyle::PM_MenuArrowSize);
    const int iconLeft = st.pixelMetric(ZStyle::PM_MenuIconMargin);
    const int iconSize = st.pixelMetric(ZStyle::PM_MenuIconSize);
    const int separatorInset = st.pixelMetric(ZStyle::PM_MenuSeparatorInset);
    const int hInset = st.pixelMetric(ZStyle::PM_MenuHighlightHInset);
    const int vInset = st.pixelMetric(ZStyle::PM_MenuHighlightVInset);

    // Items scrolled partly out of view stop at the frame.
    p.save();
    const QPoint origin = p.origin();
    // The clip includes the painter's origin, while the drawing calls below take widget
    // coordinates.
    p.setClipRect(itemArea().translated(origin.x(), origin.y()) & p.clipRect());
    for (int i = 0; i < count(); ++i) {
        const Item& it = items_[i];
        const QRect r = itemRect(i);
        if (r.bottom() < 0 || r.top() >= height()) continue;
        if (it.separator) {
            const int y = r.y() + r.height() / 2;
            p.fillRect(QRect(r.x() + separatorInset, y, r.width() - 2 * separatorInset, 1),
                       st.color(ZStyle::Separator));
            continue;
        }
        const bool lit = i == current_ && selectable(i);
        if (lit)
            p.fillRect(r.adjusted(hInset, vInset, -hInset, -vInset), st.color(ZStyle::Highlight));
        if (!it.icon.isNull()) {
            const QRect iconRect(r.x() + iconLeft, r.y() + (r.height() - iconSize) / 2, iconSize,
                                 iconSize);
            // An icon of exactly the right size is drawn as it is; others are scaled to the
            // square.
            if (it.icon.width() == iconSize && it.icon.height() == iconSize)
                p.drawPixmap(iconRect.topLeft(), it.icon);
            else
                p.drawPixmap(iconRect, it.icon);
        }
        p.setPen(st.color(!it.enabled ? ZStyle::DisabledText
                                      : (lit ? ZStyle::HighlightText : ZStyle::Text)));
        // At the width sizeHint() asks for, the widest label gets its own width plus the border's,
        // so labels are shortened only in a narrower menu.
        const QRect textRect(r.x() + textLeft, r.y(),
                             r.width() - textLeft - arrows - textRight + border, r.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
                   fm.elidedText(it.text, textRect.width()));
        if (liveSubmenu(i)) {
            // A small triangle pointing right.
            const int ax =
                r.x() + r.width() - arrowColumn + st.pixelMetric(ZStyle::PM_MenuArrowMargin);
            const int cy = r.y() + r.height() / 2;
            // One column per step, each two pixels shorter and starting one lower: a size of 4
            // gives heights of 7, 5, 3 and 1, all centred on cy.
            for (int k = 0; k < arrowSize; ++k)
                p.fillRect(QRect(ax + k, cy - (arrowSize - 1) + k, 1, 2 * arrowSize - 1 - 2 * k),
                           p.pen());
        }
    }
    p.restore();
    // The frame lies outside the clip used for the items, so it is drawn after the restore, one
    // ring for each pixel of its width, from the outside in.
    p.setPen(st.color(ZStyle::Frame));
    for (int i = 0; i < border; ++i) p.drawRect(rect().adjusted(i, i, -i, -i));
}
