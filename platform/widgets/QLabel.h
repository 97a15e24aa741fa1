#pragma once

#include <memory>

#include "QColor.h"
#include "QPixmap.h"
#include "QString.h"
#include "QWidget.h"

namespace phonetk {
class RichText;
}

// Shows a text or a picture.
//
// Text that begins with "<qt>" is rich text (see RichText): line breaks,
// font sizes, bold and inline pictures, wrapped to the label's width. Other
// text is drawn as it is, one line per line feed, wrapped at the label's
// width only when the alignment includes Qt::WordBreak. Text comes in the
// widget's font and the text colour (black unless set).
//
// The alignment (Qt::AlignLeft | Qt::AlignVCenter by default) places the
// content in the label. The indent is blank space on the side the content
// is aligned to: on the left unless it is aligned right or centred across,
// and on the top or bottom when aligned to Qt::AlignTop or Qt::AlignBottom.
//
// A picture is shown at its own size, placed by the alignment, or scaled to
// fill the label (less the indent) with scaled contents.
//
// When the content changes the label repaints, asks the layout of its parent
// widget (if any) to lay out again, and with auto-resize on resizes itself
// to its size hint.
class QLabel : public QWidget {
    Q_OBJECT
public:
    explicit QLabel(QWidget* parent, const char* name = nullptr, WFlags f = 0);
    QLabel(const QString& text, QWidget* parent, const char* name = nullptr, WFlags f = 0);
    ~QLabel() override;

    // The text as set (null while a picture is shown).
    QString text() const { return text_; }
    void setText(const QString& text);
    void setNum(int n);
    // Shows nothing.
    void clear();

    // The picture shown, or null when the label shows text. A null pixmap
    // set with setPixmap() shows nothing but is still the label's picture.
    const QPixmap* pixmap() const { return showsPixmap_ ? &pixmap_ : nullptr; }
    void setPixmap(const QPixmap& pixmap);

    int alignment() const { return align_; }
    void setAlignment(int alignment);
    // Pixels of blank space on the aligned side; negative counts as 0.
    int indent() const { return indent_; }
    void setIndent(int indent);
    bool autoResize() const { return autoResize_; }
    // Resizes the label to its size hint now and whenever the content changes.
    void setAutoResize(bool on);
    bool hasScaledContents() const { return scaled_; }
    void setScaledContents(bool on);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& c);

    // The content's size plus the indent. Rich text and word-wrapped text
    // count as wrapped to at most the style's PM_LabelWrapWidth pixels, or wider when a
    // word or picture needs it.
    QSize sizeHint() const override;
    // For wrapped text: as narrow as the widest word, as tall as the text
    // unwrapped. Otherwise the size hint (nothing for a scaled picture).
    QSize minimumSizeHint() const override;
    // Wrapped text needs more height when narrower.
    bool hasHeightForWidth() const;
    int heightForWidth(int w) const;

    // The parsed rich text, or null when the label does not show rich text.
    const phonetk::RichText* richText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isRich() const { return !showsPixmap_ && rich_; }
    bool wraps() const;
    int leftIndent() const;
    int rightIndent() const;
    int topIndent() const;
    int bottomIndent() const;
    QSize indents() const;
    QRect contentsRect() const;
    QSize textSize(int width) const;
    QSize unwrappedSize() const;
    void changed();

    QString text_;
    bool rich_ = false;
    QPixmap pixmap_;
    bool showsPixmap_ = false;
    int align_;
    int indent_ = 0;
    bool autoResize_ = false;
    bool scaled_ = false;
    QColor color_;
    // Built for the font it was laid out with; rebuilt when that changes.
    mutable std::unique_ptr<phonetk::RichText> doc_;
    mutable QFont docFont_;
};
