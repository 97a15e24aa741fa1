/*
 * Draws and runs a grid of character cells that types into a separate edit field, by key or by
 * pointer. A cell is a kind and an index, and one set of geometry functions turns it into columns
 * and a rectangle, so painting, hit testing and arrow movement agree on where it lies. Keys move
 * the highlight and a press sets it; Select, or a release on the pressed cell, hands the cell to
 * use(), which edits the field, changes page or closes the window. The text itself stays in the
 * field: painting reads it from there, so a change made through the picker has to be followed by
 * update().
 */
#include "ZCharacterPicker.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "QApplication.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZMultiLineEdit.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

namespace {

// How much of the actions row each action takes, in tenths.
constexpr std::array<int, ZCharacterPicker::ActionCount> actionTenths{1, 1, 3, 3, 2};

// The accented letters of Latin-1 from first to last, but × and ÷.
std::u32string latin1Letters(char32_t first, char32_t last) {
    // U+00E0 to U+00FF is 32 code points and loses ÷, which leaves 31; U+00C0 to U+00DE is 31 and
    // loses ×, which leaves 30.
    std::u32string out;
    for (char32_t c = first; c <= last; ++c)
        if (c != U'\u00D7' && c != U'\u00F7') out += c;
    return out;
}

}  // namespace

const QMetaObject* ZCharacterPicker::staticMetaObject() {
    static const QMetaObject meta("ZCharacterPicker", QWidget::staticMetaObject());
    return &meta;
}

ZCharacterPicker::ZCharacterPicker(ZMultiLineEdit* field, const char* name)
    : QWidget(field, name, WType_TopLevel), field_(field) {
    setBackgroundColor(style().color(ZStyle::Window));
    place();
}

QString ZCharacterPicker::pageLabel(int page) {
    switch (page) {
        case LowerCase:
            return "abc";
        case UpperCase:
            return "ABC";
        case Symbols:
            return "123";
        case AccentedLowerCase:
            return QString::fromUcs4(U"\u00E0\u00E9");  // àé
        case AccentedUpperCase:
            return QString::fromUcs4(U"\u00C0\u00C9");  // ÀÉ
        default:
            return QString();
    }
}

// A character's position in this string is the index of its cell, so reordering a string moves the
// cells and its length sets the number of rows. The first three pages hold 26 characters each, the
// accented ones 32 (31 letters and ß) and 30. An unknown page gives an empty string, hence no
// cells.
QString ZCharacterPicker::pageCharacters(int page) {
    switch (page) {
        case LowerCase:
            return "abcdefghijklmnopqrstuvwxyz";
        case UpperCase:
            return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        case Symbols:
            return "0123456789-_.(),+&'!#@[]=~";
        case AccentedLowerCase:
            return QString::fromUcs4(latin1Letters(U'\u00E0', U'\u00FF') + U'\u00DF');
        case AccentedUpperCase:
            return QString::fromUcs4(latin1Letters(U'\u00C0', U'\u00DE'));
        default:
            return QString();
    }
}

QString ZCharacterPicker::actionLabel(int action) {
    switch (action) {
        case CursorLeft:
            return QString::fromUcs4(U"\u25C0");  // ◀
        case CursorRight:
            return QString::fromUcs4(U"\u25B6");  // ▶
        case Space:
            return "Space";
        case Delete:
            return "Delete";
        case Done:
            return "Done";
        default:
            return QString();
    }
}

// The pages differ in length, so a highlighted character may not exist on the new one: index 31 of
// the accented lower-case page becomes 25 on the lower-case page. moveAcross() relies on this, as
// it looks the highlight up among the cells of its row. A highlighted tab or action stays where it
// is.
void ZCharacterPicker::setPage(int page) {
    page_ = std::clamp(page, 0, PageCount - 1);
    const int count = pageCharacters(page_).length();
    if (current_.kind == Cell::Character && current_.index >= count)
        current_.index = std::max(0, count - 1);
    update();
}

void ZCharacterPicker::setCurrent(const Cell& cell) {
    // Refuses kind None and any index outside the shown page, so the page must be set before one
    // of its characters is highlighted.
    if (cellRect(cell).isEmpty()) return;
    current_ = cell;
    wantedColumn_ = span(cell).first;
    update();
}

int ZCharacterPicker::cellWidth() const {
    // At least 1, because columns() and cellAt() divide by it.
    return std::max(1, style().pixelMetric(ZStyle::PM_PickerCellWidth));
}

int ZCharacterPicker::cellHeight() const {
    return std::max(1, style().pixelMetric(ZStyle::PM_PickerCellHeight));
}

int ZCharacterPicker::columns() const {
    // Counted from the screen's width, not the widget's, so the result does not depend on the
    // geometry that place() is still working out.
    return std::max(1, ZStyle::screenSize().width() / cellWidth());
}

int ZCharacterPicker::gridLeft() const {
    return std::max(0, (width() - columns() * cellWidth()) / 2);
}

int ZCharacterPicker::characterRows(int page) const {
    // Division rounded up: 26 characters in 10 columns take (26 + 9) / 10 = 3 rows.
    return (pageCharacters(page).length() + columns() - 1) / columns();
}

int ZCharacterPicker::mostCharacterRows() const {
    // The height of the longest page is kept free on every page, so the actions row does not jump
    // when the page changes.
    int most = 0;
    for (int p = 0; p < PageCount; ++p) most = std::max(most, characterRows(p));
    return most;
}

std::pair<int, int> ZCharacterPicker::span(const Cell& cell) const {
    // A cell's end is computed by the same formula as its right neighbour's start, so rounding
    // leaves neither gap nor overlap. With 12 columns the tabs begin at 0, 2, 4, 7 and 9, and the
    // last ends at 12. The action shares add up to ten, so that row fills the width too: 0, 1, 2,
    // 6, 9, ending at 12. The array has no bounds check here; cellRect() tests the index before it
    // asks.
    const int n = columns();
    switch (cell.kind) {
        case Cell::Tab:
            return {cell.index * n / PageCount, (cell.index + 1) * n / PageCount};
        case Cell::Character:
            return {cell.index % n, cell.index % n + 1};
        case Cell::ActionKey: {
            int before = 0;
            for (int a = 0; a < cell.index; ++a) before += actionTenths[static_cast<size_t>(a)];
            const int own = actionTenths[static_cast<size_t>(cell.index)];
            return {before * n / 10, (before + own) * n / 10};
        }
        case Cell::None:
            break;
    }
    return {0, 0};
}

QRect ZCharacterPicker::textLineRect() const { return QRect(0, 0, width(), cellHeight()); }

QRect ZCharacterPicker::softKeyBarRect() const {
    const int h = style().pixelMetric(ZStyle::PM_SoftKeyBarHeight);
    return QRect(0, height() - h, width(), h);
}

QRect ZCharacterPicker::cellRect(const Cell& cell) const {
    int line = 0;  // the text line is line 0
    switch (cell.kind) {
        case Cell::Tab:
            if (cell.index < 0 || cell.index >= PageCount) return QRect();
            line = 1;
            break;
        case Cell::Character:
            if (cell.index < 0 || cell.index >= pageCharacters(page_).length()) return QRect();
            line = 2 + cell.index / columns();
            break;
        case Cell::ActionKey:
            if (cell.index < 0 || cell.index >= ActionCount) return QRect();
            line = 2 + mostCharacterRows();
            break;
        case Cell::None:
            return QRect();
    }
    const auto [first, end] = span(cell);
    // With fewer columns than tabs or actions, rounding leaves some of them no column: with 3
    // columns the first tab gets [0, 0). Such a cell has no rectangle and can't be hit or
    // highlighted through setCurrent().
    if (end <= first) return QRect();
    return QRect(gridLeft() + first * cellWidth(), line * cellHeight(), (end - first) * cellWidth(),
                 cellHeight());
}

ZCharacterPicker::Cell ZCharacterPicker::cellAt(const QPoint& pos) const {
    const int line = pos.y() / cellHeight();
    const int column = (pos.x() - gridLeft()) / cellWidth();
    if (pos.y() < 0 || pos.x() < gridLeft() || column >= columns() ||
        softKeyBarRect().contains(pos))
        return Cell();
    std::vector<Cell> candidates;
    if (line == 1) {
        for (int t = 0; t < PageCount; ++t) candidates.push_back({Cell::Tab, t});
    } else if (line >= 2 && line < 2 + mostCharacterRows()) {
        candidates.push_back({Cell::Character, (line - 2) * columns() + column});
    } else if (line == 2 + mostCharacterRows()) {
        for (int a = 0; a < ActionCount; ++a) candidates.push_back({Cell::ActionKey, a});
    }
    for (const Cell& c : candidates)
        if (cellRect(c).contains(pos)) return c;
    return Cell();
}

// Counts the shown page's own rows, unlike the drawn layout, so Down from the last characters goes
// straight to the actions without stopping on blank rows.
int ZCharacterPicker::rowCount() const { return 2 + characterRows(page_); }

std::vector<ZCharacterPicker::Cell> ZCharacterPicker::rowCells(int row) const {
    std::vector<Cell> cells;
    if (row == 0) {
        for (int t = 0; t < PageCount; ++t) cells.push_back({Cell::Tab, t});
    } else if (row == rowCount() - 1) {
        for (int a = 0; a < ActionCount; ++a) cells.push_back({Cell::ActionKey, a});
    } else {
        const int count = pageCharacters(page_).length();
        for (int i = (row - 1) * columns(); i < std::min(count, row * columns()); ++i)
            cells.push_back({Cell::Character, i});
    }
    return cells;
}

int ZCharacterPicker::rowOf(const Cell& cell) const {
    switch (cell.kind) {
        case Cell::Tab:
            return 0;
        case Cell::Character:
            return 1 + cell.index / columns();
        default:
            return rowCount() - 1;
    }
}

void ZCharacterPicker::moveAcross(int step) {
    const std::vector<Cell> cells = rowCells(rowOf(current_));
    const int n = static_cast<int>(cells.size());
    const int at =
        static_cast<int>(std::find(cells.begin(), cells.end(), current_) - cells.begin());
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // from cell 0 of 10, a step of -1 gives (-1 + 10) % 10 = 9.
    current_ = cells[static_cast<size_t>(((at + step) % n + n) % n)];
    wantedColumn_ = span(current_).first;
    // page_ can be set without setPage() because the highlight is on a tab, which needs no
    // clamping to the page's length.
    if (current_.kind == Cell::Tab) page_ = current_.index;
    update();
}

void ZCharacterPicker::moveUpDown(int step) {
    const int rows = rowCount();
    const int row = ((rowOf(current_) + step) % rows + rows) % rows;
    // wantedColumn_ is left alone here and below, so passing through the tabs or a short row
    // doesn't lose the column.
    if (row == 0) {  // the pages: the one shown, whatever the column
        current_ = {Cell::Tab, page_};
        update();
        return;
    }
    const std::vector<Cell> cells = rowCells(row);
    // With 26 characters in 10 columns and column 8 wanted, the last row ends at column 5, so its
    // cell 25 is taken. The next Down still looks for column 8 and finds Done, which covers 8 and
    // 9.
    current_ = cells.back();  // a shorter row: its last cell
    for (const Cell& c : cells) {
        const auto [first, end] = span(c);
        if (wantedColumn_ >= first && wantedColumn_ < end) {
            current_ = c;
            break;
        }
    }
    update();
}

void ZCharacterPicker::use(const Cell& cell, bool byKey) {
    if (fieldGone()) return;
    switch (cell.kind) {
        case Cell::Tab:
            setPage(cell.index);
            // setPage() has to come first, since setCurrent() checks the cell against the page
            // shown.
            if (byKey) setCurrent({Cell::Character, 0});
            break;
        case Cell::Character:
            field_->insert(pageCharacters(page_).mid(cell.index, 1));
            break;
        case Cell::ActionKey:
            switch (cell.index) {
                case CursorLeft:
                    field_->setCursorPosition(field_->cursorPosition() - 1);
                    break;
                case CursorRight:
                    field_->setCursorPosition(field_->cursorPosition() + 1);
                    break;
                case Space:
                    field_->insert(" ");
                    break;
                case Delete:
                    field_->backspace();
                    break;
                case Done:
                    close();
                    return;
            }
            break;
        case Cell::None:
            return;
    }
    update();
}

void ZCharacterPicker::deleteOrClose() {
    if (fieldGone()) return;
    // The result of backspace() decides: false means nothing was deleted, and the key then acts as
    // Back.
    if (field_->backspace())
        update();
    else
        close();
}

QString ZCharacterPicker::rightKeyText() const {
    return field_ && field_->cursorPosition() > 0 ? "Delete" : "Back";
}

bool ZCharacterPicker::fieldGone() {
    // The pointer turns null when the field is destroyed, and a hidden field counts as gone too.
    // Handlers call this before they use field_ and return at once when it is true.
    if (field_ && field_->isVisible()) return false;
    close();
    return true;
}

void ZCharacterPicker::place() {
    const QSize screen = ZStyle::screenSize();
    // The 3 stands for the text line, the tabs and the actions.
    const int content = (3 + mostCharacterRows()) * cellHeight();
    const int bar = style().pixelMetric(ZStyle::PM_SoftKeyBarHeight);
    // The top on a whole cell, so that each row of cells does too.
    const int room = screen.height() - bar - content;
    // Rounded down to whole cells: a room of 130 with cells 20 high gives a top of 120, and the 10
    // left over widen the space above the soft-key bar. Without room the picker starts at the top
    // of the screen.
    const int top = room > 0 ? room / cellHeight() * cellHeight() : 0;
    setGeometry(QRect(0, top, screen.width(), screen.height() - top));
}

void ZCharacterPicker::show() {
    // Worked out again at each show, so a screen size or style metric that changed while the
    // picker was closed is taken up.
    place();
    QWidget::show();
}

int ZCharacterPicker::textOrigin() const {
    const int margin = style().pixelMetric(ZStyle::PM_EditCellMargin);
    if (!field_) return margin;
    const QFontMetrics fm(font());
    const int room = width() - 2 * margin - style().pixelMetric(ZStyle::PM_EditCursorWidth);
    const int cursorX = fm.width(field_->text(), field_->cursorPosition());
    // The text moves left just far enough for the cursor to fit. With width 200, margin 4 and a
    // cursor 1 wide, room is 191; a cursor at 250 gives 4 - 59 = -55, so it is drawn at 195,
    // against the right margin.
    return margin - std::max(0, cursorX - room);
}

void ZCharacterPicker::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const ZStyle& st = style();
    const QFontMetrics fm(font());

    // The text line: the field's text and its cursor on a ruled row, as the
    // focused field draws them.
    const QRect line = textLineRect();
    p.fillRect(QRect(0, 0, width(), 1), st.color(ZStyle::Frame));
    p.fillRect(QRect(0, line.bottom(), width(), 1), st.color(ZStyle::Highlight));
    if (field_) {
        const int margin = st.pixelMetric(ZStyle::PM_EditCellMargin);
        const int top = line.y() + (line.height() - fm.height()) / 2;
        p.save();
        // The clip is given with the painter's origin added, whereas the drawing calls take the
        // picker's own coordinates. It is intersected with the current clip so as not to widen the
        // area being painted, and restore() lifts it before the grid is drawn.
        const QRect inner(p.origin().x() + margin, p.origin().y() + line.y(),
                          std::max(0, width() - 2 * margin), line.height());
        p.setClipRect(inner & p.clipRect());
        p.setPen(st.color(ZStyle::Text));
        p.drawText(textOrigin(), top + fm.ascent(), field_->text());
        p.fillRect(QRect(textOrigin() + fm.width(field_->text(), field_->cursorPosition()), top,
                         st.pixelMetric(ZStyle::PM_EditCursorWidth), fm.height()),
                   st.color(ZStyle::Text));
        p.restore();
    }

    // A lit label fills its whole rectangle, so backgrounds have to be painted before it and the
    // edges after it, or they would be lost.
    const auto label = [&](const QRect& r, const QString& text, bool lit, const QFont& f) {
        if (lit) p.fillRect(r, st.color(ZStyle::Highlight));
        p.setFont(f);
        p.setPen(st.color(lit ? ZStyle::HighlightText : ZStyle::Text));
        p.drawText(r, Qt::AlignCenter | Qt::SingleLine, text);
    };
    // Only the right and bottom sides are drawn, so neighbouring cells share a single line.
    const auto edges = [&](const QRect& r) {
        p.fillRect(QRect(r.right(), r.y(), 1, r.height()), st.color(ZStyle::PickerLine));
        p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), st.color(ZStyle::PickerLine));
    };

    // The pages: the one shown opens into the grid below, as a tab does.
    const int accent = st.pixelMetric(ZStyle::PM_TabAccentHeight);
    for (int t = 0; t < PageCount; ++t) {
        const Cell tab{Cell::Tab, t};
        const QRect r = cellRect(tab);
        if (r.isEmpty()) continue;
        if (t == page_) {
            p.fillRect(QRect(r.x(), r.y(), r.width(), accent), st.color(ZStyle::Highlight));
        } else {
            p.fillRect(r, st.color(ZStyle::PickerKey));
            p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), st.color(ZStyle::Frame));
        }
        // No divider on either side of the shown tab, and none after the last.
        if (t + 1 < PageCount && t != page_ && t + 1 != page_)
            p.fillRect(QRect(r.right(), r.y(), 1, r.height()), st.color(ZStyle::PickerLine));
        // The shown tab's label starts below the accent strip, so that the highlight doesn't paint
        // over it.
        label(r.adjusted(0, t == page_ ? accent : 0, 0, 0), pageLabel(t), current_ == tab, font());
    }

    const QString characters = pageCharacters(page_);
    for (int i = 0; i < characters.length(); ++i) {
        const Cell c{Cell::Character, i};
        const QRect r = cellRect(c);
        label(r, characters.mid(i, 1), current_ == c, st.font(ZStyle::PickerFont));
        edges(r);
    }

    for (int a = 0; a < ActionCount; ++a) {
        const Cell c{Cell::ActionKey, a};
        const QRect r = cellRect(c);
        if (r.isEmpty()) continue;
        p.fillRect(r, st.color(ZStyle::PickerKey));
        p.fillRect(QRect(r.x(), r.y(), r.width(), 1), st.color(ZStyle::Frame));
        label(r, actionLabel(a), current_ == c, font());
        edges(r);
    }

    ZSoftKey::paintKeyBar(p, softKeyBarRect(), actionLabel(Done), rightKeyText());
}

void ZCharacterPicker::keyPressEvent(QKeyEvent* e) {
    // Past this point field_ is valid, so the cases below use it directly. Those that break have
    // touched the field and share the update() at the end; those that return leave repainting to
    // the method they call.
    if (fieldGone()) return;
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            moveAcross(e->key() == Qt::Key_Right ? 1 : -1);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            moveUpDown(e->key() == Qt::Key_Down ? 1 : -1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            use(current_, true);
            return;
        case Qt::Key_F1:
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_F2:
            deleteOrClose();
            return;
        case Qt::Key_Backspace:
            field_->backspace();
            break;
        case Qt::Key_Delete:
            field_->del();
            break;
        case Qt::Key_Home:
            field_->setCursorPosition(0);
            break;
        case Qt::Key_End:
            field_->setCursorPosition(field_->text().length());
            break;
        default:
            // Text the field doesn't take leaves the event ignored, so the key isn't swallowed
            // here.
            if (!field_->insert(e->text())) {
                e->ignore();
                return;
            }
            break;
    }
    update();
}

void ZCharacterPicker::mousePressEvent(QMouseEvent* e) {
    e->accept();
    // Any earlier press is forgotten first, so a press on the text line or on no cell leaves
    // nothing for the release to act on.
    pressed_ = Cell();
    pressedSoftKey_ = -1;
    if (!rect().contains(e->pos())) {
        close();
        return;
    }
    if (fieldGone()) return;
    if (softKeyBarRect().contains(e->pos())) {
        pressedSoftKey_ = e->x() < width() / 2 ? 0 : 1;
        return;
    }
    if (textLineRect().contains(e->pos())) {
        // The cursor to the nearest gap between characters.
        const QFontMetrics fm(font());
        const QString text = field_->text();
        const int x = e->x() - textOrigin();
        int best = 0;
        // Position i is the gap after i characters. The strict comparison keeps the left gap on a
        // tie: with gaps at 0, 8 and 16, x = 11 and x = 12 both give 1, and 13 gives 2.
        for (int i = 1; i <= text.length(); ++i)
            if (std::abs(fm.width(text, i) - x) < std::abs(fm.width(text, best) - x)) best = i;
        field_->setCursorPosition(best);
        update();
        return;
    }
    const Cell cell = cellAt(e->pos());
    if (cell.kind == Cell::None) return;
    pressed_ = cell;
    setCurrent(cell);
}

void ZCharacterPicker::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // The press is copied and cleared before anything acts on it, so closing the picker from here
    // leaves no press behind for the next time it is shown.
    const Cell pressed = pressed_;
    const int softKey = pressedSoftKey_;
    pressed_ = Cell();
    pressedSoftKey_ = -1;
    if (softKey >= 0 && softKeyBarRect().contains(e->pos()) &&
        (e->x() < width() / 2 ? 0 : 1) == softKey) {
        if (softKey == 0)
            close();
        else
            deleteOrClose();
        return;
    }
    // Sliding off the cell before letting go cancels the tap, though the highlight set by the
    // press remains.
    if (pressed.kind != Cell::None && cellAt(e->pos()) == pressed) use(pressed, false);
}
