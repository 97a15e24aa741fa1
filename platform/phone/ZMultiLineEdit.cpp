/*
 * Edits and paints one line of text that scrolls sideways under a cursor. Keys and presses change
 * text_ and cursor_; ensureCursorVisible() then works out scroll_, and textOrigin(), which follows
 * from it, places the text for painting and turns a press back into a text position. Edits through
 * insert(), backspace() and del() end in changed(), while setText() emits by itself and leaves the
 * field marked as unedited. Cursor positions run from 0 to the text length and name the gaps
 * between characters.
 */
#include "ZMultiLineEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QLayout.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZCharacterPicker.h"
#include "ZStyle.h"

namespace {

// One control character refuses the whole string, so insert() never takes part of a text. An empty
// string, as a key without text gives, is refused too.
bool printable(const QString& s) {
    if (s.isEmpty()) return false;
    for (int i = 0; i < s.length(); ++i) {
        const char16_t c = s.at(i);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

const QMetaObject* ZMultiLineEdit::staticMetaObject() {
    static const QMetaObject meta(
        "ZMultiLineEdit", QWidget::staticMetaObject(),
        {QMetaObject::slot<"clear()">(&ZMultiLineEdit::clear, QMetaData::Public),
         QMetaObject::slot<"openCharacterPicker()">(&ZMultiLineEdit::openCharacterPicker,
                                                    QMetaData::Public)},
        {QMetaObject::signal(textChangedSignal)});
    return &meta;
}

ZMultiLineEdit::ZMultiLineEdit(QWidget* parent, bool underline, int rows, const char* name)
    : QWidget(parent, name),
      underline_(underline),
      rows_(std::max(1, rows)),
      margin_(style().pixelMetric(ZStyle::PM_EditCellMargin)),
      baselineRatio_(defaultBaselineRatio()),
      rowHeight_(style().pixelMetric(ZStyle::PM_EditRowHeight)) {
    setFocusPolicy(Qt::StrongFocus);
    setTakesText(true);
    setBackgroundColor(style().color(ZStyle::Window));
    // sizeHint() reads margin_, rowHeight_ and rows_, so they must be set by now.
    resize(sizeHint());
}

void ZMultiLineEdit::setText(const QString& text) {
    // Compared before text_ is overwritten. Setting an equal text still moves the cursor to the
    // end and clears the edited flag, but emits nothing.
    const bool differs = text != text_;
    text_ = text;
    cursor_ = text_.length();
    edited_ = false;
    ensureCursorVisible();
    update();
    if (differs) emitSignal(textChangedSignal);
}

void ZMultiLineEdit::setCursorPosition(int position) {
    cursor_ = std::clamp(position, 0, text_.length());
    ensureCursorVisible();
    update();
}

bool ZMultiLineEdit::insert(const QString& text) {
    if (!printable(text)) return false;
    // clear() leaves a null string behind; it is made an empty one before anything is inserted.
    if (text_.isNull()) text_ = "";
    text_.insert(cursor_, text);
    cursor_ += text.length();
    changed();
    return true;
}

bool ZMultiLineEdit::backspace() {
    if (cursor_ == 0) return false;
    // The cursor steps back first and the character after it goes: in "abc" with the cursor at 2,
    // index 1 ("b") is removed and the cursor ends at 1.
    text_.remove(--cursor_, 1);
    changed();
    return true;
}

bool ZMultiLineEdit::del() {
    if (cursor_ == text_.length()) return false;
    text_.remove(cursor_, 1);
    changed();
    return true;
}

void ZMultiLineEdit::openCharacterPicker() {
    if (!isVisible()) return;
    // Built on first use and kept. If the picker is destroyed, the QPointer reads null and the
    // next call builds another.
    if (!picker_) picker_ = new ZCharacterPicker(this, "ZCharacterPicker");
    picker_->show();
}

void ZMultiLineEdit::setCellMargin(int px) {
    margin_ = std::max(0, px);
    ensureCursorVisible();
    update();
}

void ZMultiLineEdit::setBaselineRatio(double ratio) {
    // std::clamp would let a NaN through, so any value that is not finite takes the style's
    // default instead.
    baselineRatio_ = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : defaultBaselineRatio();
    update();
}

void ZMultiLineEdit::setRowHeight(int px) {
    rowHeight_ = std::max(1, px);
    // sizeHint() depends on the row height, so the parent's layout has to ask for it again.
    if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->invalidate();
    update();
}

// The row is centred in the field: 22 high in a field of 30 starts at y 4; in a field of 18 it is
// cut to 18 and starts at 0.
QRect ZMultiLineEdit::rowRect() const {
    const int h = std::min(rowHeight_, height());
    return QRect(0, (height() - h) / 2, width(), h);
}

double ZMultiLineEdit::defaultBaselineRatio() const {
    return style().pixelMetric(ZStyle::PM_EditBaselinePercent) / 100.0;
}

int ZMultiLineEdit::baselineY() const {
    const QRect row = rowRect();
    const QFontMetrics fm(font());
    // In a row 22 high at y 0, a ratio of 0.75 gives 16.5, rounded to 17. An ascent of 12 and a
    // descent of 4 allow 12 to 18, so 17 stands, while a ratio of 1 is pulled back from 22 to 18.
    int b = row.y() + static_cast<int>(std::lround(row.height() * baselineRatio_));
    // Keep the letters inside the row: descenders above its bottom, and above
    // all the tops of the letters.
    b = std::min(b, row.y() + row.height() - fm.descent());
    // This limit comes second so that it wins when the row is too short for both.
    b = std::max(b, row.y() + fm.ascent());
    return b;
}

int ZMultiLineEdit::cursorX() const { return QFontMetrics(font()).width(text_, cursor_); }

int ZMultiLineEdit::textOrigin() const { return margin_ - scroll_; }

// Moves scroll_ just far enough to bring the cursor between the margins, with room for the
// cursor's own width. With 100 pixels available and the cursor at 150, scroll_ becomes 50.
// Deleting 30 pixels at the end then leaves 120 - 50 = 70 in view, so the last step brings scroll_
// back to 20. It must run after a change to the text, cursor, margin or width.
void ZMultiLineEdit::ensureCursorVisible() {
    const int avail =
        std::max(1, width() - 2 * margin_ - style().pixelMetric(ZStyle::PM_EditCursorWidth));
    const int total = QFontMetrics(font()).width(text_);
    const int cx = cursorX();
    if (cx - scroll_ > avail) scroll_ = cx - avail;
    if (cx < scroll_) scroll_ = cx;
    // No blank space after the text while part of it is scrolled out.
    if (scroll_ > 0 && total - scroll_ < avail) scroll_ = std::max(0, total - avail);
}

void ZMultiLineEdit::changed() {
    edited_ = true;
    ensureCursorVisible();
    update();
    // Emitted last, so that a slot reading the field finds the new text, cursor and flag.
    emitSignal(textChangedSignal);
}

QSize ZMultiLineEdit::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(2 * margin_ + style().pixelMetric(ZStyle::PM_EditHintColumns) * fm.width(U'x'),
                 rowHeight_ * rows_);
}

QSize ZMultiLineEdit::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return QSize(2 * margin_ + 2 * fm.width(U'x'), fm.height());
}

// A break leads to e->ignore() and hands the key on; a return means the field has used it.
void ZMultiLineEdit::keyPressEvent(QKeyEvent* e) {
    const int len = text_.length();
    switch (e->key()) {
        case Qt::Key_Left:
            if (cursor_ == 0) break;
            setCursorPosition(cursor_ - 1);
            return;
        case Qt::Key_Right:
            if (cursor_ == len) break;
            setCursorPosition(cursor_ + 1);
            return;
        case Qt::Key_Home:
            setCursorPosition(0);
            return;
        case Qt::Key_End:
            setCursorPosition(len);
            return;
        case Qt::Key_Backspace:
            if (!backspace()) break;
            return;
        case Qt::Key_Delete:
            if (!del()) break;
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openCharacterPicker();
            return;
        // These keys bypass insert(), whatever text their events carry.
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_F1:
        case Qt::Key_F2:
        case Qt::Key_F3:
        case Qt::Key_F4:
            break;
        default:
            if (!insert(e->text())) break;
            return;
    }
    e->ignore();
}

void ZMultiLineEdit::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const QFontMetrics fm(font());
    // From widget to text coordinates: with a margin of 3 and scroll_ at 50 the origin is -47, so
    // a press at 10 lies at 57 in the text.
    const int x = e->x() - textOrigin();
    int best = 0;
    // The strict comparison leaves a tie with the gap on the left: with gaps at 0, 10 and 20, a
    // press at 15 gives gap 1.
    for (int i = 1; i <= text_.length(); ++i)
        if (std::abs(fm.width(text_, i) - x) < std::abs(fm.width(text_, best) - x)) best = i;
    setCursorPosition(best);
    // A finger has no keys to type with: the picker comes up at once.
    if (e->source() == QMouseEvent::FromTouch) openCharacterPicker();
}

void ZMultiLineEdit::focusInEvent(QEvent*) { update(); }

void ZMultiLineEdit::focusOutEvent(QEvent*) { update(); }

void ZMultiLineEdit::resizeEvent(QResizeEvent*) { ensureCursorVisible(); }

void ZMultiLineEdit::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const QFontMetrics fm(font());
    const QRect row = rowRect();
    const bool focused = hasFocus();
    const QColor rule = style().color(focused ? ZStyle::Highlight : ZStyle::Frame);
    if (underline_) {
        p.fillRect(QRect(0, row.y() + row.height() - 1, width(), 1), rule);
    } else {
        p.setPen(rule);
        p.drawRect(rect());
    }

    // The text is cut at the margins.
    p.save();
    // The clip includes the painter's origin, while the drawing calls take widget coordinates.
    // Intersecting with the old clip keeps it from growing.
    const QRect inner(p.origin().x() + margin_, p.origin().y(), std::max(0, width() - 2 * margin_),
                      height());
    p.setClipRect(inner & p.clipRect());
    const int base = baselineY();
    p.setPen(style().color(ZStyle::Text));
    p.drawText(textOrigin(), base, text_);
    if (focused) {
        // The cursor is as tall as the letters but is cut to the row, and ends above the rule.
        const int top = std::max(row.y(), base - fm.ascent());
        const int bottom = std::min(row.y() + row.height() - 1, base + fm.descent());
        p.fillRect(QRect(textOrigin() + cursorX(), top,
                         style().pixelMetric(ZStyle::PM_EditCursorWidth), bottom - top),
                   style().color(ZStyle::Text));
    }
    p.restore();
}
