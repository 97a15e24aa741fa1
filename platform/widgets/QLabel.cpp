/*
 * Holds either a text or a pixmap as a widget's content, measures it for layouts and paints it.
 * Setters that can alter the size end in changed(), which resizes if asked, invalidates the
 * parent's layout and repaints. Measuring and painting both go through richText(), which parses
 * rich text on demand and caches the result; other text goes to QFontMetrics and QPainter. Text is
 * measured without the indents, which are added back before a size is returned.
 */
#include "QLabel.h"

#include <algorithm>

#include "QFontMetrics.h"
#include "QLayout.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "Qt.h"
#include "RichText.h"
#include "ZStyle.h"

using phonetk::RichText;

namespace {

constexpr int HorizontalMask = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter;

// A width or height no label's text reaches.
constexpr int Unbounded = 1 << 24;

}  // namespace

const QMetaObject* QLabel::staticMetaObject() {
    static const QMetaObject meta(
        "QLabel", QWidget::staticMetaObject(),
        {QMetaObject::slot<"setText(const QString&)">(&QLabel::setText, QMetaData::Public),
         QMetaObject::slot<"setPixmap(const QPixmap&)">(&QLabel::setPixmap, QMetaData::Public),
         QMetaObject::slot<"setNum(int)">(&QLabel::setNum, QMetaData::Public),
         QMetaObject::slot<"clear()">(&QLabel::clear, QMetaData::Public)});
    return &meta;
}

QLabel::QLabel(QWidget* parent, const char* name, WFlags f)
    : QWidget(parent, name, f),
      align_(Qt::AlignLeft | Qt::AlignVCenter),
      color_(style().color(ZStyle::LabelText)) {}

QLabel::QLabel(const QString& text, QWidget* parent, const char* name, WFlags f)
    : QLabel(parent, name, f) {
    text_ = text;
    rich_ = RichText::isRichText(text);
}

// Defined here because the header only forward-declares RichText, and unique_ptr needs the
// complete type to delete it.
QLabel::~QLabel() = default;

void QLabel::setText(const QString& text) {
    // Equal text is skipped only while text is showing: after setPixmap() text_ is null, and
    // setting an empty text must still remove the picture.
    if (!showsPixmap_ && text == text_) return;
    text_ = text;
    rich_ = RichText::isRichText(text);
    // richText() compares only the font, so without this reset it would go on returning the
    // document built from the old text.
    doc_.reset();
    showsPixmap_ = false;
    pixmap_ = QPixmap();
    changed();
}

void QLabel::setNum(int n) { setText(QString::number(n)); }

void QLabel::clear() { setText(""); }

void QLabel::setPixmap(const QPixmap& pixmap) {
    text_ = QString();
    rich_ = false;
    doc_.reset();
    pixmap_ = pixmap;
    showsPixmap_ = true;
    changed();
}

void QLabel::setAlignment(int alignment) {
    if (alignment == align_) return;
    align_ = alignment;
    changed();
}

void QLabel::setIndent(int indent) {
    if (indent == indent_) return;
    indent_ = indent;
    changed();
}

void QLabel::setAutoResize(bool on) {
    if (on == autoResize_) return;
    autoResize_ = on;
    // Switching off keeps the current size, so only switching on has work to do.
    if (on) changed();
}

void QLabel::setScaledContents(bool on) {
    if (on == scaled_) return;
    scaled_ = on;
    changed();
}

void QLabel::setTextColor(const QColor& c) {
    color_ = c;
    // No size depends on the colour and the cached document receives it when drawn, so a repaint
    // is enough.
    update();
}

void QLabel::changed() {
    if (autoResize_) resize(sizeHint());
    if (QWidget* p = parentWidget())
        if (QLayout* l = p->layout()) l->invalidate();
    update();
}

const RichText* QLabel::richText() const {
    if (!isRich()) return nullptr;
    // Parsed on first use and again once the font differs. The pointer is good only until the
    // content or font changes, so callers fetch it anew each time.
    if (!doc_ || docFont_ != font()) {
        doc_ = std::make_unique<RichText>(text_, font());
        docFont_ = font();
    }
    return doc_.get();
}

bool QLabel::wraps() const { return isRich() || (!showsPixmap_ && (align_ & Qt::WordBreak)); }

bool QLabel::hasHeightForWidth() const { return wraps(); }

// An alignment with no horizontal flag counts as left. With indent 8, AlignRight gives 0 here and
// 8 in rightIndent(); AlignHCenter gives 0 in both.
int QLabel::leftIndent() const {
    const int h = align_ & HorizontalMask;
    return (h & Qt::AlignRight) || (h & Qt::AlignHCenter) ? 0 : std::max(indent_, 0);
}

int QLabel::rightIndent() const {
    return (align_ & Qt::AlignRight) && !(align_ & Qt::AlignLeft) ? std::max(indent_, 0) : 0;
}

int QLabel::topIndent() const { return (align_ & Qt::AlignTop) ? std::max(indent_, 0) : 0; }

int QLabel::bottomIndent() const {
    return (align_ & Qt::AlignBottom) && !(align_ & Qt::AlignTop) ? std::max(indent_, 0) : 0;
}

QSize QLabel::indents() const {
    return {leftIndent() + rightIndent(), topIndent() + bottomIndent()};
}

QRect QLabel::contentsRect() const {
    return rect().adjusted(leftIndent(), topIndent(), -rightIndent(), -bottomIndent());
}

// The text's size when wrapped at width (no wrapping for plain text that
// does not ask for it).
QSize QLabel::textSize(int width) const {
    if (const RichText* doc = richText()) return doc->size(width);
    // Placement flags are dropped because only the size is wanted; WordBreak stays, as it changes
    // the result.
    const int flags =
        align_ & ~(Qt::AlignRight | Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter);
    if (!(align_ & Qt::WordBreak)) return QFontMetrics(font()).size(flags, text_);
    return QFontMetrics(font()).boundingRect(QRect(0, 0, width, Unbounded), flags, text_).size();
}

QSize QLabel::unwrappedSize() const {
    if (const RichText* doc = richText()) return doc->size(doc->naturalWidth());
    return textSize(Unbounded);
}

QSize QLabel::sizeHint() const {
    QSize s(0, 0);
    if (showsPixmap_) {
        s = pixmap_.isNull() ? QSize(0, 0) : pixmap_.size();
    } else if (wraps()) {
        const QSize natural = unwrappedSize();
        const int least = minimumSizeHint().width() - indents().width();
        // With a wrap width of 200, indents of 10 and a natural width of 500, the text is wrapped
        // at 190. If the widest word needs 230, that wins and the hint exceeds the wrap width.
        const int width =
            std::max(std::min(natural.width(),
                              style().pixelMetric(ZStyle::PM_LabelWrapWidth) - indents().width()),
                     least);
        s = textSize(width);
    } else {
        s = textSize(0);
    }
    return {s.width() + indents().width(), s.height() + indents().height()};
}

// sizeHint() calls this only for wrapping text, and this calls sizeHint() only for content that
// does not wrap; keep the two conditions opposite or they recurse forever.
QSize QLabel::minimumSizeHint() const {
    if (showsPixmap_) return scaled_ ? indents() : sizeHint();
    const QSize in = indents();
    if (!wraps()) return sizeHint();
    int widest = 0;
    if (const RichText* doc = richText()) {
        widest = doc->minimumWidth();
    } else {
        // The widest word of the plain text.
        const QFontMetrics fm(font());
        int start = 0;
        const int n = text_.length();
        // Running to n inclusive ends the last word too: "ab cde" measures "ab" at i = 2 and "cde"
        // at i = 6. Repeated separators leave i equal to start and measure nothing.
        for (int i = 0; i <= n; ++i) {
            const char16_t c = text_.at(i);
            if (i == n || c == u' ' || c == u'\t' || c == u'\n') {
                if (i > start) widest = std::max(widest, fm.width(text_.mid(start, i - start)));
                start = i + 1;
            }
        }
    }
    // This height belongs to the unwrapped text, so it can be too small at the minimum width;
    // heightForWidth() tells what a given width needs.
    return {widest + in.width(), unwrappedSize().height() + in.height()};
}

int QLabel::heightForWidth(int w) const {
    if (!wraps()) return sizeHint().height();
    const QSize in = indents();
    // The indents come off before wrapping, and a width smaller than them is wrapped at 0 rather
    // than at a negative width.
    return textSize(std::max(w - in.width(), 0)).height() + in.height();
}

void QLabel::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const QRect cr = contentsRect();
    if (showsPixmap_) {
        if (pixmap_.isNull() || cr.isEmpty()) return;
        if (scaled_) {
            p.drawPixmap(cr, pixmap_);
            return;
        }
        int x = cr.left();
        int y = cr.top();
        // Right wins over centred, and no flag means left. Centring a 40 pixel picture in 100
        // starts it at 30; one of 140 starts at -20 and overhangs both sides equally.
        if (align_ & Qt::AlignRight)
            x = cr.left() + cr.width() - pixmap_.width();
        else if (align_ & Qt::AlignHCenter)
            x = cr.left() + (cr.width() - pixmap_.width()) / 2;
        if (align_ & Qt::AlignBottom)
            y = cr.top() + cr.height() - pixmap_.height();
        else if (align_ & Qt::AlignVCenter)
            y = cr.top() + (cr.height() - pixmap_.height()) / 2;
        p.drawPixmap(x, y, pixmap_);
        return;
    }
    if (const RichText* doc = richText()) {
        doc->draw(p, cr, align_, color_);
        return;
    }
    p.setPen(color_);
    p.drawText(cr, align_, text_);
}
