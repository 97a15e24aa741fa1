#include "ZMessageDlg.h"

#include <algorithm>

#include "QApplication.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QMouseEvent.h"
#include "QPainter.h"
#include "TextLayout.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

using phonetk::TextLayout;

namespace {

constexpr int TitleHeight = ZStyle::HeaderHeight;
constexpr int Margin = 8;
constexpr int IconGap = 8;
constexpr int KeyBarHeight = ZStyle::SoftKeyBarHeight;
constexpr int TallText = 100000;  // height limit when measuring wrapped text
constexpr int ScrollBarWidth = 3;

}  // namespace

const QMetaObject* ZMessageDlg::staticMetaObject() {
    static const QMetaObject meta("ZMessageDlg", QDialog::staticMetaObject());
    return &meta;
}

ZMessageDlg::ZMessageDlg(const QString& title, const QString& text, MessageDlgType type,
                         int timeout, QWidget* parent, const char* name, bool modal, WFlags f)
    : QDialog(parent, name, modal, f), title_(title), text_(text), type_(type), timeout_(timeout) {
    setBackgroundColor(ZStyle::windowBackground());
    place();
}

void ZMessageDlg::setTitle(const QString& title) {
    title_ = title;
    update();
}

void ZMessageDlg::setText(const QString& text) {
    text_ = text;
    firstLine_ = 0;
    place();
    update();
}

void ZMessageDlg::setIcon(const QPixmap& icon) {
    icon_ = icon;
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
    if (longest <= MaxIconSize) return QSize(w, h);
    return QSize(std::max(1, w * MaxIconSize / longest), std::max(1, h * MaxIconSize / longest));
}

// Where the text goes, for a box of this width (its height is the text's).
QRect ZMessageDlg::textArea(int boxWidth) const {
    const QSize is = iconSize();
    const int left = Margin + (is.width() > 0 ? is.width() + IconGap : 0);
    const int width = std::max(1, boxWidth - left - Margin);
    const QRect measured = QFontMetrics(font()).boundingRect(QRect(0, 0, width, TallText),
                                                             Qt::WordBreak | Qt::AlignLeft, text_);
    return QRect(left, TitleHeight + Margin, width, measured.height());
}

QSize ZMessageDlg::sizeHint() const {
    const QSize screen = ZStyle::screenSize();
    const int content = std::max(textArea(screen.width()).height(), iconSize().height());
    const int h = TitleHeight + Margin + content + Margin + KeyBarHeight;
    // The window's title bar stays in sight above the box.
    return QSize(screen.width(), std::min(h, screen.height() - ZStyle::HeaderHeight));
}

std::vector<QString> ZMessageDlg::wrappedLines() const {
    const QRect area = textArea(width());
    const TextLayout layout(font(), QRect(0, 0, area.width(), TallText),
                            Qt::WordBreak | Qt::AlignLeft, text_);
    std::vector<QString> out;
    for (const TextLayout::Line& l : layout.lines()) out.push_back(QString::fromUcs4(l.text));
    return out;
}

int ZMessageDlg::lineCount() const { return static_cast<int>(wrappedLines().size()); }

int ZMessageDlg::textRoom() const {
    return std::max(0, height() - KeyBarHeight - Margin - (TitleHeight + Margin));
}

int ZMessageDlg::visibleLineCount() const {
    const QFontMetrics fm(font());
    const int room = textRoom();
    if (room < fm.height()) return 1;
    return 1 + (room - fm.height()) / std::max(1, fm.lineSpacing());
}

void ZMessageDlg::place() {
    if (!qApp) return;
    const QSize screen = qApp->screenSize();
    const QSize s = sizeHint();
    setGeometry(QRect(QPoint(0, screen.height() - s.height()), s));
}

void ZMessageDlg::show() {
    place();
    QDialog::show();
}

void ZMessageDlg::paintEvent(QPaintEvent*) {
    QPainter& p = painter();
    const QRect title(0, 0, width(), TitleHeight);
    ZStyle::paintBar(p, title, ZStyle::headerTop(), ZStyle::headerBottom());
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(ZStyle::headerText());
    const QRect titleText = title.adjusted(Margin, 0, -Margin, 0);
    p.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
               QFontMetrics(bold).elidedText(title_, titleText.width()));

    const QRect keys(0, height() - KeyBarHeight, width(), KeyBarHeight);
    const QRect body(0, TitleHeight, width(), keys.y() - TitleHeight);
    QRect text = textArea(width());
    const QSize is = iconSize();
    const std::vector<QString> lines = wrappedLines();
    const int total = static_cast<int>(lines.size());
    const int shown = visibleLineCount();
    const bool scrolls = total > shown;
    const int content = std::max(text.height(), is.height());
    if (!scrolls) {
        // Text and icon share the middle line of the content.
        text =
            QRect(text.x(), text.y() + (content - text.height()) / 2, text.width(), text.height());
    }
    text = text & body.adjusted(0, 0, 0, -Margin);
    if (!icon_.isNull()) {
        const int iconTop =
            scrolls ? TitleHeight + Margin : TitleHeight + Margin + (content - is.height()) / 2;
        const QRect iconRect(Margin, iconTop, is.width(), is.height());
        if (is == icon_.size())
            p.drawPixmap(iconRect.topLeft(), icon_);
        else
            p.drawPixmap(iconRect, icon_);
    }
    p.setFont(font());
    p.setPen(ZStyle::text());
    if (!scrolls) {
        p.drawText(text, Qt::WordBreak | Qt::AlignLeft | Qt::AlignTop, text_);
    } else {
        const QFontMetrics fm(font());
        const int first = std::clamp(firstLine_, 0, total - shown);
        for (int k = 0; k < shown; ++k) {
            const QRect line(text.x(), text.y() + k * fm.lineSpacing(), text.width(), fm.height());
            p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::SingleLine,
                       lines[static_cast<size_t>(first + k)]);
        }
        // Which part of the text is in view, along the right edge.
        const QRect track(width() - Margin / 2 - ScrollBarWidth, text.y(), ScrollBarWidth,
                          shown * fm.lineSpacing());
        const QColor f = ZStyle::frame();
        p.fillRect(track, ZStyle::scrollTrack());
        const int length = std::max(8, track.height() * shown / total);
        const int y = track.y() + (track.height() - length) * first / (total - shown);
        p.fillRect(QRect(track.x(), y, ScrollBarWidth, length), f);
    }

    // The frame: the sides and the top, under the title strip's edge.
    p.setPen(ZStyle::frame());
    p.drawRect(QRect(0, 0, width(), height() - KeyBarHeight));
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
    const QRect keys(0, height() - KeyBarHeight, width(), KeyBarHeight);
    if (!keys.contains(e->pos())) return;
    pressKey(e->x() < width() / 2);
}
