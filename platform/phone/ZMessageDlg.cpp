/*
 * Measures, draws and runs a message box that sits along the bottom edge of the screen. The width
 * left beside the icon decides how the text wraps, the wrapped height decides the box height, and
 * painting and scrolling both derive their line counts from that same wrapping. Setters that alter
 * the text or icon therefore place the box again before asking for a repaint. Keys and drags share
 * one scroll position, the first line in view, while presses, taps and answer keys all end in one
 * method that accepts or rejects the dialog.
 */
#include "ZMessageDlg.h"

#include <algorithm>

#include "QApplication.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "QScrollEvent.h"
#include "TextLayout.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

using phonetk::TextLayout;

namespace {

// Tall enough that only the width limits the layout. textArea() and wrappedLines() must measure
// with the same limit and flags, or the box height and the lines drawn would disagree.
constexpr int TallText = 100000;  // height limit when measuring wrapped text

int metric(ZStyle::Metric m) { return ZStyle::current().pixelMetric(m); }
int titleHeight() { return metric(ZStyle::PM_HeaderHeight); }
int margin() { return metric(ZStyle::PM_MessageMargin); }
int keyBarHeight() { return metric(ZStyle::PM_SoftKeyBarHeight); }

}  // namespace

const QMetaObject* ZMessageDlg::staticMetaObject() {
    // Built on the first call, which also obtains the base class's object first, whatever order
    // other static objects are initialised in.
    static const QMetaObject meta("ZMessageDlg", QDialog::staticMetaObject());
    return &meta;
}

ZMessageDlg::ZMessageDlg(const QString& title, const QString& text, MessageDlgType type,
                         int timeout, QWidget* parent, const char* name, bool modal, WFlags f)
    : QDialog(parent, name, modal, f), title_(title), text_(text), type_(type), timeout_(timeout) {
    setBackgroundColor(style().color(ZStyle::Window));
    place();
}

void ZMessageDlg::setTitle(const QString& title) {
    title_ = title;
    update();
}

void ZMessageDlg::setText(const QString& text) {
    text_ = text;
    // The old scroll position means nothing in the new text and could lie past its end.
    firstLine_ = 0;
    place();
    update();
}

void ZMessageDlg::setIcon(const QPixmap& icon) {
    icon_ = icon;
    // An icon takes width from the text, which may then wrap into more lines and need a taller
    // box.
    place();
    update();
}

QString ZMessageDlg::leftKeyText() const {
    switch (type_) {
        case TypeYesNo:
            return "Yes";
        case TypeOK:
        case TypeConfirm:
        default:
            return "OK";
    }
}

QString ZMessageDlg::rightKeyText() const {
    switch (type_) {
        case TypeOK:
            return "Cancel";
        case TypeYesNo:
            return "No";
        case TypeConfirm:
        default:
            return "";
    }
}

QSize ZMessageDlg::iconSize() const {
    if (icon_.isNull()) return QSize(0, 0);
    const int w = icon_.width();
    const int h = icon_.height();
    const int longest = std::max(w, h);
    const int maxIcon = metric(ZStyle::PM_MessageMaxIconSize);
    if (longest <= maxIcon) return QSize(w, h);
    // Scales by the longer side, keeping the proportions: with a limit of 40, a 100x50 icon
    // becomes 40x20. The lower bound of 1 keeps a very thin icon from vanishing: for 200x2 the
    // height would otherwise be 2 * 40 / 200 = 0.
    return QSize(std::max(1, w * maxIcon / longest), std::max(1, h * maxIcon / longest));
}

// Where the text goes, for a box of this width (its height is the text's).
QRect ZMessageDlg::textArea(int boxWidth) const {
    const QSize is = iconSize();
    const int left =
        margin() + (is.width() > 0 ? is.width() + metric(ZStyle::PM_MessageIconGap) : 0);
    const int width = std::max(1, boxWidth - left - margin());
    const QRect measured = QFontMetrics(font()).boundingRect(QRect(0, 0, width, TallText),
                                                             Qt::WordBreak | Qt::AlignLeft, text_);
    // The height is that of the whole text, even when the box cannot hold it; paintEvent() cuts
    // the area to the body.
    return QRect(left, titleHeight() + margin(), width, measured.height());
}

QSize ZMessageDlg::sizeHint() const {
    const QSize screen = ZStyle::screenSize();
    // Text and icon stand side by side, so the taller of the two sets the height.
    const int content = std::max(textArea(screen.width()).height(), iconSize().height());
    const int h = titleHeight() + margin() + content + margin() + keyBarHeight();
    // The window's title bar stays in sight above the box.
    return QSize(screen.width(), std::min(h, screen.height() - titleHeight()));
}

std::vector<QString> ZMessageDlg::wrappedLines() const {
    // Uses the width the box has now, whereas sizeHint() measures for the full screen width. The
    // text is laid out again on every call, so nothing cached can go stale.
    const QRect area = textArea(width());
    const TextLayout layout(font(), QRect(0, 0, area.width(), TallText),
                            Qt::WordBreak | Qt::AlignLeft, text_);
    std::vector<QString> out;
    for (const TextLayout::Line& l : layout.lines()) out.push_back(QString::fromUcs4(l.text));
    return out;
}

int ZMessageDlg::lineCount() const { return static_cast<int>(wrappedLines().size()); }

int ZMessageDlg::textRoom() const {
    return std::max(0, height() - keyBarHeight() - margin() - (titleHeight() + margin()));
}

int ZMessageDlg::visibleLineCount() const {
    const QFontMetrics fm(font());
    const int room = textRoom();
    // At least one line is reported even when none fits, so a scrolling box still has something to
    // show.
    if (room < fm.height()) return 1;
    // The first line needs only the font height, each further one a full line spacing. With height
    // 16, spacing 20 and room 60 that is 1 + 44 / 20 = 3 lines.
    return 1 + (room - fm.height()) / std::max(1, fm.lineSpacing());
}

void ZMessageDlg::place() {
    // Without an application object there is no screen to place against; show() places the box
    // again.
    if (!qApp) return;
    const QSize screen = qApp->screenSize();
    const QSize s = sizeHint();
    setGeometry(QRect(QPoint(0, screen.height() - s.height()), s));
}

void ZMessageDlg::show() {
    place();
    QDialog::show();
}

void ZMessageDlg::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const QRect title(0, 0, width(), titleHeight());
    const ZStyle& st = style();
    ZStyle::paintBar(p, title, st.color(ZStyle::HeaderTop), st.color(ZStyle::HeaderBottom));
    const QFont bold = st.font(ZStyle::TitleFont);
    p.setFont(bold);
    p.setPen(st.color(ZStyle::HeaderText));
    const QRect titleText = title.adjusted(margin(), 0, -margin(), 0);
    p.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
               QFontMetrics(bold).elidedText(title_, titleText.width()));

    const QRect keys(0, height() - keyBarHeight(), width(), keyBarHeight());
    const QRect body(0, titleHeight(), width(), keys.y() - titleHeight());
    QRect text = textArea(width());
    const QSize is = iconSize();
    const std::vector<QString> lines = wrappedLines();
    const int total = static_cast<int>(lines.size());
    const int shown = visibleLineCount();
    const bool scrolls = total > shown;
    const int content = std::max(text.height(), is.height());
    // Centres the shorter of the two against the taller: text 20 high beside an icon 40 high moves
    // down by 10. Scrolling text stays at the top.
    if (!scrolls) {
        // Text and icon share the middle line of the content.
        text =
            QRect(text.x(), text.y() + (content - text.height()) / 2, text.width(), text.height());
    }
    text = text & body.adjusted(0, 0, 0, -margin());
    if (!icon_.isNull()) {
        const int iconTop = scrolls ? titleHeight() + margin()
                                    : titleHeight() + margin() + (content - is.height()) / 2;
        const QRect iconRect(margin(), iconTop, is.width(), is.height());
        if (is == icon_.size())
            p.drawPixmap(iconRect.topLeft(), icon_);
        else
            p.drawPixmap(iconRect, icon_);
    }
    p.setFont(font());
    p.setPen(st.color(ZStyle::Text));
    if (!scrolls) {
        p.drawText(text, Qt::WordBreak | Qt::AlignLeft | Qt::AlignTop, text_);
    } else {
        const QFontMetrics fm(font());
        // setIcon() can change the wrapping without touching firstLine_, so the position is
        // limited here before it indexes the lines.
        const int first = std::clamp(firstLine_, 0, total - shown);
        for (int k = 0; k < shown; ++k) {
            const QRect line(text.x(), text.y() + k * fm.lineSpacing(), text.width(), fm.height());
            p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::SingleLine,
                       lines[static_cast<size_t>(first + k)]);
        }
        // Which part of the text is in view, along the right edge.
        const int barWidth = st.pixelMetric(ZStyle::PM_MessageScrollBarWidth);
        const QRect track(width() - margin() / 2 - barWidth, text.y(), barWidth,
                          shown * fm.lineSpacing());
        p.fillRect(track, st.color(ZStyle::ScrollTrack));
        const int length = std::max(st.pixelMetric(ZStyle::PM_MessageScrollThumbMinLength),
                                    track.height() * shown / total);
        const int y = track.y() + (track.height() - length) * first / (total - shown);
        p.fillRect(QRect(track.x(), y, barWidth, length), st.color(ZStyle::ScrollThumb));
    }

    // The frame: the sides and the top, under the title strip's edge.
    p.setPen(st.color(ZStyle::Frame));
    p.drawRect(QRect(0, 0, width(), height() - keyBarHeight()));
    ZSoftKey::paintKeyBar(p, keys, leftKeyText(), rightKeyText());
}

void ZMessageDlg::pressKey(bool left) {
    if (type_ == TypeConfirm || left)
        accept();
    else
        reject();
}

void ZMessageDlg::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F1:
            pressKey(true);
            return;
        case Qt::Key_F2:
            pressKey(false);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int most = lineCount() - visibleLineCount();
            // Leaves the key to QDialog. When the text does scroll, the key is consumed even at
            // either end.
            if (most <= 0) break;  // everything is in view
            const int to = std::clamp(firstLine_ + (e->key() == Qt::Key_Down ? 1 : -1), 0, most);
            if (to != firstLine_) {
                firstLine_ = to;
                update();
            }
            return;
        }
        default:
            break;
    }
    QDialog::keyPressEvent(e);
}

void ZMessageDlg::mousePressEvent(QMouseEvent* e) {
    e->accept();
    const QRect keys(0, height() - keyBarHeight(), width(), keyBarHeight());
    if (keys.contains(e->pos())) {
        // With an odd width the middle pixel counts as right: for 241, x from 0 to 119 is the left
        // key.
        pressKey(e->x() < width() / 2);
        return;
    }
    if (e->source() == QMouseEvent::FromTouch && type_ == TypeConfirm && rect().contains(e->pos()))
        pressKey(true);
}

void ZMessageDlg::scrollEvent(QScrollEvent* e) {
    const int most = lineCount() - visibleLineCount();
    if (e->scrollState() == QScrollEvent::ScrollStarted) {
        if (most <= 0) {
            e->ignore();  // everything is in view
            return;
        }
        // Drops what an earlier drag left over, so it cannot shift this one.
        dragRest_ = 0;
    }
    e->accept();
    // The lines follow the finger: up shows the ones below.
    const int h = std::max(1, QFontMetrics(font()).lineSpacing());
    dragRest_ += e->delta().y();
    // Rounds to the nearest line; the sign is handled apart because integer division truncates
    // towards zero. With h = 20, a rest of 9 gives 0, 10 gives 1 and -10 gives -1. A rest of 35
    // gives 2 lines and leaves -5 to carry on with.
    const int lines = (dragRest_ >= 0 ? dragRest_ + h / 2 : dragRest_ - h / 2) / h;
    if (lines == 0) return;
    // Moving down is positive and brings back earlier lines, hence the subtraction. Only the start
    // of a drag is turned away for short text, so most may be negative here, and std::clamp needs
    // its bounds in order.
    const int to = std::clamp(firstLine_ - lines, 0, std::max(0, most));
    // At either end the finger's way on is not kept: back is back at once.
    dragRest_ = firstLine_ - to == lines ? dragRest_ - lines * h : 0;
    if (to != firstLine_) {
        firstLine_ = to;
        update();
    }
}
