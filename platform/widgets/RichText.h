#pragma once

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "QColor.h"
#include "QFont.h"
#include "QPixmap.h"
#include "QRect.h"
#include "QSize.h"
#include "QString.h"

class QPainter;

namespace phonetk {

// A small subset of HTML, as labels show it: text that begins with "<qt>".
//
// What it understands:
//  * <br> (also <br/>): a line break. Each one ends a line, so two in a row
//    leave an empty line; a break at the very end adds nothing.
//  * <p> and </p>: a paragraph break, half a line of space between the
//    paragraphs.
//  * <font size=...>: "+n" / "-n" make the text n steps larger or smaller
//    than the enclosing text (a step is a factor of 1.2 up, 0.85 down; at
//    most 4 steps either way from the base font); a plain "n" (1 to 7) is
//    the size on a scale where 3 is the base. <big> and <small> are one step
//    up and down, <b> and <strong> bold. Closing tags restore the font of
//    the enclosing text.
//  * <img src=...>: a picture from a file, standing on the baseline like a
//    large character. The src value may be quoted with " or ' or not at all.
//    A picture that cannot be loaded takes no room.
//  * Entities: &lt; &gt; &amp; &quot; &apos; &nbsp; and numeric ones (&#65;,
//    &#x41;). An unknown or unterminated entity is kept as written.
//  * White space collapses to one blank, as in HTML, and blanks at the start
//    and end of a line are dropped. &nbsp; is a blank that neither collapses
//    nor lets the line break.
// Every other tag (including <qt>, <i>, comments) is skipped. A "<" that
// does not start a tag is text. A tag left open at the end of the text runs
// to the end, and what it covers is dropped. Nothing in the input can make
// the parser fail, loop or use more than memory in proportion to the input.
//
// Lines are wrapped at blanks to fit the width asked for; next to a picture
// a line may break too. A word wider than the whole line is broken between
// characters.
//
// The text is parsed once; layouts are computed per width, and those for the
// last four widths are kept.
class RichText {
public:
    // How <img src=...> gets its picture; the default loads the file (a bare
    // name may come from the toolkit's resources, see QPixmap::load()).
    using ImageLoader = std::function<QPixmap(const QString& src)>;

    // One laid-out piece of a line: a run of text in one font, or a picture.
    struct Item {
        bool isImage = false;
        int x = 0;  // from the left of the line
        int width = 0;
        QFont font;     // text only
        QString text;   // text only
        QPixmap image;  // picture only
    };
    struct Line {
        int y = 0;         // top, from the top of the block
        int height = 0;    // ascent + descent of what is in it
        int baseline = 0;  // from the top of the block
        int width = 0;
        std::vector<Item> items;
    };
    struct Layout {
        std::vector<Line> lines;
        QSize size{0, 0};  // widest line, bottom of the last line
    };

    RichText() = default;
    explicit RichText(const QString& text, const QFont& font = QFont(),
                      const ImageLoader& loader = ImageLoader());

    // Whether a label should treat text as rich text: it starts with "<qt>"
    // (in any case, after leading white space).
    static bool isRichText(const QString& text);

    // The text laid out in lines at most width pixels wide (wider only for
    // a picture or a character that does not fit on a line of its own). The
    // reference stays valid until layouts for four other widths have been
    // asked for since.
    const Layout& layout(int width) const;
    QSize size(int width) const { return layout(width).size; }
    int heightForWidth(int width) const { return layout(width).size.height(); }
    // The width with no wrapping at all.
    int naturalWidth() const { return naturalWidth_; }
    // The widest word or picture: the narrowest width that needs no word to
    // be broken.
    int minimumWidth() const { return minWidth_; }

    // Paints the text laid out at r's width. Qt::AlignLeft/Right/HCenter
    // place each line across, Qt::AlignTop/Bottom/VCenter the block down
    // (left and top by default). Text comes in color.
    void draw(QPainter& p, const QRect& r, int flags, const QColor& color) const;

private:
    struct Token {
        enum Kind { Word, Space, Image, LineBreak, ParagraphBreak };
        Kind kind = Word;
        QFont font;
        std::u32string text;  // Word
        QPixmap image;        // Image
    };

    void parse(const std::u32string& s, const ImageLoader& loader);
    void addChar(char32_t c, const QFont& font);
    void computeWidths();

    QFont base_;
    std::vector<Token> tokens_;
    int minWidth_ = 0;
    int naturalWidth_ = 0;
    // The layouts for the last few widths asked for, most recent first.
    static constexpr size_t CachedLayouts = 4;
    mutable std::list<std::pair<int, Layout>> cache_;
};

}  // namespace phonetk
