/*
 * Turns marked-up text into tokens once, then arranges them into lines for a requested width and
 * paints them. The constructor runs parse(), which fills tokens_ with words, blanks, pictures and
 * breaks, and then computeWidths(), which needs the finished tokens. layout() replays the tokens
 * into a LineBuilder, which holds the open line and the vertical position, and keeps the result in
 * cache_ by width. draw() takes its positions from layout(), so measuring and painting at one
 * width share the same lines. Although const, layout() reorders and fills cache_, so const calls
 * still write to the object.
 */
#include "RichText.h"

#include <algorithm>
#include <cstdint>

#include "FontEngine.h"
#include "QPainter.h"
#include "Qt.h"
#include "TextLayout.h"

namespace phonetk {

namespace {

// Font size steps reach this far from the base size either way.
constexpr int MaxStep = 4;
// Nested font changes deeper than this are ignored (their text keeps the
// font of the level above).
constexpr size_t MaxStyleDepth = 64;

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f';
}
bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
char32_t lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }

// Halves rounding down, also below zero, where plain division rounds towards zero: -5 gives -3,
// not -2. Centring content larger than its space then rounds the same way as content that fits.
int floorDiv2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The pixel size step steps away from base.
int scaledSize(int base, int step) {
    double size = base;
    for (int i = 0; i < step; ++i) size *= 1.2;
    for (int i = 0; i > step; --i) size *= 0.85;
    return static_cast<int>(size + 0.5);
}

// An integer with an optional sign, saturating; false when there are no digits.
bool parseSize(const std::u32string& v, int* value, bool* relative) {
    size_t i = 0;
    while (i < v.size() && isSpace(v[i])) ++i;
    int sign = 0;
    if (i < v.size() && (v[i] == U'+' || v[i] == U'-')) sign = v[i++] == U'-' ? -1 : 1;
    if (i >= v.size() || !isAsciiDigit(v[i])) return false;
    int n = 0;
    // Capping at 1000 in each round keeps the next n * 10 + digit far inside the range of int,
    // however many digits follow.
    for (; i < v.size() && isAsciiDigit(v[i]); ++i) n = std::min(n * 10 + int(v[i] - U'0'), 1000);
    *relative = sign != 0;
    *value = sign < 0 ? -n : n;
    return true;
}

struct Attribute {
    std::u32string name;  // lower case
    std::u32string value;
};

struct Tag {
    std::u32string name;  // lower case; empty for comments and declarations
    bool closing = false;
    std::vector<Attribute> attributes;

    // The first attribute of that name wins when a tag repeats one. The pointer refers into this
    // Tag and lasts only as long as its attribute list is unchanged.
    const std::u32string* attribute(const char32_t* n) const {
        for (const Attribute& a : attributes)
            if (a.name == n) return &a.value;
        return nullptr;
    }
};

// Decodes the entity at s[i] == '&'. On success sets *c and returns the
// position after it; otherwise returns i.
size_t decodeEntity(const std::u32string& s, size_t i, char32_t* c) {
    size_t j = i + 1;
    // The closing semicolon must lie within 40 characters of the '&'. The bound keeps a text full
    // of stray ampersands from being scanned to its end for each of them.
    const size_t limit = std::min(s.size(), i + 40);
    if (j < limit && s[j] == U'#') {
        ++j;
        const bool hex = j < limit && (s[j] == U'x' || s[j] == U'X');
        if (hex) ++j;
        const size_t digits = j;
        uint32_t v = 0;
        for (; j < limit; ++j) {
            const char32_t d = s[j];
            int digit;
            if (isAsciiDigit(d))
                digit = int(d - U'0');
            else if (hex && lower(d) >= U'a' && lower(d) <= U'f')
                digit = int(lower(d) - U'a') + 10;
            else
                break;
            // Sticks at 0x110000, one past the last code point, so a long number cannot wrap round
            // to a valid one. For "&#x41;" the rounds give 4, then 4 * 16 + 1 = 65.
            v = std::min<uint32_t>(v * (hex ? 16 : 10) + uint32_t(digit), 0x110000);
        }
        if (j == digits || j >= limit || s[j] != U';') return i;
        // Zero, surrogates and numbers past the last code point still count as an entity: they are
        // consumed and shown as U+FFFD instead of staying as written.
        const bool valid = v > 0 && v < 0x110000 && !(v >= 0xD800 && v <= 0xDFFF);
        *c = valid ? char32_t(v) : U'\uFFFD';
        return j + 1;
    }
    std::u32string name;
    for (; j < limit && (isAsciiLetter(s[j]) || isAsciiDigit(s[j])); ++j) name.push_back(s[j]);
    if (j >= limit || s[j] != U';') return i;
    static const struct {
        const char32_t* name;
        char32_t c;
    } known[] = {{U"lt", U'<'},   {U"gt", U'>'},    {U"amp", U'&'},
                 {U"quot", U'"'}, {U"apos", U'\''}, {U"nbsp", U'\u00A0'}};
    for (const auto& k : known) {
        if (name == k.name) {
            *c = k.c;
            return j + 1;
        }
    }
    return i;
}

// Makes a single pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::u32string decodeEntities(const std::u32string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        const size_t next = s[i] == U'&' ? decodeEntity(s, i, &c) : i;
        if (next != i) {
            out.push_back(c);
            i = next;
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

// Whether s[i] == '<' starts markup rather than being a plain character.
bool startsTag(const std::u32string& s, size_t i) {
    if (i + 1 >= s.size()) return false;
    const char32_t c = s[i + 1];
    if (isAsciiLetter(c) || c == U'!' || c == U'?') return true;
    return c == U'/' && i + 2 < s.size() && isAsciiLetter(s[i + 2]);
}

// Reads the tag starting at s[i] == '<' (startsTag() is true) and returns
// the position after it; an unterminated tag runs to the end.
size_t readTag(const std::u32string& s, size_t i, Tag* tag) {
    const size_t n = s.size();
    size_t j = i + 1;
    if (s[j] == U'!' || s[j] == U'?') {
        // A comment ends at "-->" and not at the first '>', so it may contain tags. Both branches
        // leave the tag's name empty, which makes parse() skip it.
        if (s.compare(j, 3, U"!--") == 0) {
            const size_t end = s.find(U"-->", j + 3);
            return end == std::u32string::npos ? n : end + 3;
        }
        const size_t end = s.find(U'>', j);
        return end == std::u32string::npos ? n : end + 1;
    }
    if (s[j] == U'/') {
        tag->closing = true;
        ++j;
    }
    while (j < n && (isAsciiLetter(s[j]) || isAsciiDigit(s[j]))) tag->name.push_back(lower(s[j++]));
    while (j < n) {
        while (j < n && (isSpace(s[j]) || s[j] == U'/')) ++j;
        if (j >= n) break;
        if (s[j] == U'>') return j + 1;
        Attribute a;
        // Any character but these belongs to the name, so each round moves on.
        while (j < n && !isSpace(s[j]) && s[j] != U'=' && s[j] != U'>' &&
               !(s[j] == U'/' && !a.name.empty()))
            a.name.push_back(lower(s[j++]));
        while (j < n && isSpace(s[j])) ++j;
        if (j < n && s[j] == U'=') {
            ++j;
            while (j < n && isSpace(s[j])) ++j;
            if (j < n && (s[j] == U'"' || s[j] == U'\'')) {
                const char32_t quote = s[j++];
                const size_t end = s.find(quote, j);
                // With no closing quote the rest of the text belongs to the tag. This attribute is
                // lost, but those read before it stay in the tag.
                if (end == std::u32string::npos) return n;
                a.value = s.substr(j, end - j);
                j = end + 1;
            } else {
                const size_t start = j;
                while (j < n && !isSpace(s[j]) && s[j] != U'>') ++j;
                // end is separate from j so that a dropped slash shortens only the value; j stays
                // on the '>' and the next round of the loop returns there.
                size_t end = j;
                // "<img src=a.png/>": the slash closes the tag.
                if (j < n && s[j] == U'>' && end > start && s[end - 1] == U'/') --end;
                a.value = s.substr(start, end - start);
            }
            // Decoding waits until the value has been cut out, so a &quot; inside a quoted value
            // does not end it early.
            a.value = decodeEntities(a.value);
        }
        if (!a.name.empty()) tag->attributes.push_back(std::move(a));
    }
    return n;
}

const FontEngine::Metrics& metricsOf(const QFont& f) {
    return FontEngine::current().cachedMetrics(f.pixelSize(), f.bold());
}

int widthOf(const QFont& f, const std::u32string& text) { return TextLayout::width(f, text); }

// Builds the lines of a layout, item by item.
class LineBuilder {
public:
    explicit LineBuilder(RichText::Layout* out) : out_(out) {}

    bool lineEmpty() const { return line_.items.empty(); }
    int x() const { return x_; }

    void setSpace(const QFont& font) {
        if (lineEmpty()) return;
        space_ = true;
        spaceFont_ = font;
        spaceWidth_ = widthOf(font, U" ");
    }
    // What the next item will be moved right by. Callers add it to x() when testing whether that
    // item still fits.
    int pendingSpace() const { return space_ && !lineEmpty() ? spaceWidth_ : 0; }

    // Text in one font, placed without any check of the width.
    void addText(const QFont& font, const std::u32string& text, int width) {
        if (space_ && !lineEmpty()) {
            RichText::Item& last = line_.items.back();
            // A blank joins the text of the item before it only if both words and the blank share
            // one font. Otherwise it becomes a bare gap in x_ and the new text starts its own
            // item.
            if (!last.isImage && last.font == font && spaceFont_ == font) {
                last.text += " ";
                last.text += QString::fromUcs4(text);
                last.width += spaceWidth_ + width;
                x_ += spaceWidth_ + width;
                space_ = false;
                return;
            }
            x_ += spaceWidth_;
        }
        space_ = false;
        if (!lineEmpty()) {
            RichText::Item& last = line_.items.back();
            // The position test keeps text after a bare gap out of the previous item, which would
            // otherwise lose the gap. Pieces of one font that touch are joined, so they are drawn
            // in one call.
            if (!last.isImage && last.font == font && last.x + last.width == x_) {
                last.text += QString::fromUcs4(text);
                last.width += width;
                x_ += width;
                return;
            }
        }
        RichText::Item item;
        item.x = x_;
        item.width = width;
        item.font = font;
        item.text = QString::fromUcs4(text);
        line_.items.push_back(std::move(item));
        x_ += width;
    }

    void addImage(const QPixmap& image) {
        x_ += pendingSpace();
        space_ = false;
        RichText::Item item;
        item.isImage = true;
        item.x = x_;
        item.width = image.width();
        item.image = image;
        line_.items.push_back(std::move(item));
        x_ += image.width();
    }

    // Ends the line; an empty one gets the height of emptyFont.
    void endLine(const QFont& emptyFont) {
        int ascent = 0;
        int descent = 0;
        int leading = 0;
        if (line_.items.empty()) {
            const FontEngine::Metrics& m = metricsOf(emptyFont);
            ascent = m.ascent;
            descent = m.descent;
            leading = m.leading;
        }
        for (const RichText::Item& item : line_.items) {
            if (item.isImage) {
                ascent = std::max(ascent, item.image.height());
            } else {
                const FontEngine::Metrics& m = metricsOf(item.font);
                ascent = std::max(ascent, m.ascent);
                descent = std::max(descent, m.descent);
                leading = std::max(leading, m.leading);
            }
        }
        line_.y = y_ + gap_;
        line_.height = ascent + descent;
        line_.baseline = line_.y + ascent;
        line_.width = x_;
        out_->size.setWidth(std::max(out_->size.width(), x_));
        // The block ends at the bottom of this line; leading goes into y_ alone, so it separates
        // lines without adding space below the last one.
        out_->size.setHeight(line_.y + line_.height);
        y_ = line_.y + line_.height + leading;
        gap_ = 0;
        out_->lines.push_back(std::move(line_));
        line_ = RichText::Line();
        x_ = 0;
        space_ = false;
    }

    // The next line starts a new paragraph.
    void paragraph(const QFont& font) {
        if (!lineEmpty()) endLine(font);
        if (!out_->lines.empty()) gap_ = (metricsOf(font).ascent + metricsOf(font).descent) / 2;
    }

    void finish() {
        // The font passed here has no effect, since endLine() consults it only for an empty line.
        if (!lineEmpty()) endLine(QFont());
    }

private:
    RichText::Layout* out_;
    RichText::Line line_;
    int x_ = 0;
    int y_ = 0;
    int gap_ = 0;
    bool space_ = false;
    QFont spaceFont_;
    int spaceWidth_ = 0;
};

}  // namespace

RichText::RichText(const QString& text, const QFont& font, const ImageLoader& loader)
    : base_(font) {
    parse(text.toUcs4(), loader);
    computeWidths();
}

// The character after "qt" must end the name, so "<qtx>" does not count. Only the opening is
// examined; no closing tag is required.
bool RichText::isRichText(const QString& text) {
    int i = 0;
    while (i < text.length() && isSpace(text.at(i))) ++i;
    return text.at(i) == u'<' && lower(text.at(i + 1)) == U'q' && lower(text.at(i + 2)) == U't' &&
           (text.at(i + 3) == u'>' || isSpace(text.at(i + 3)));
}

// Extends the last word while the font stays the same. A font change inside a word starts another
// Word token with no Space between, and layout() and computeWidths() treat such neighbours as one
// word: "a<b>b</b>" is two tokens but cannot break at the seam unless it is wider than a line.
void RichText::addChar(char32_t c, const QFont& font) {
    if (!tokens_.empty() && tokens_.back().kind == Token::Word && tokens_.back().font == font) {
        tokens_.back().text.push_back(c);
        return;
    }
    Token t;
    t.kind = Token::Word;
    t.font = font;
    t.text.push_back(c);
    tokens_.push_back(std::move(t));
}

void RichText::parse(const std::u32string& s, const ImageLoader& loader) {
    // One open tag with the complete font in force inside it, so closing a tag needs no
    // recalculation. step counts from the base font and not from the enclosing tag.
    struct Style {
        std::u32string tag;
        QFont font;
        int step;
    };
    std::vector<Style> styles;
    auto font = [&]() -> const QFont& { return styles.empty() ? base_ : styles.back().font; };
    auto step = [&]() { return styles.empty() ? 0 : styles.back().step; };
    auto push = [&](const std::u32string& tag, QFont f, int st) {
        if (styles.size() < MaxStyleDepth) styles.push_back(Style{tag, f, st});
    };
    auto withStep = [&](int st) {
        QFont f = font();
        // The clamped step is what gets stored, so a <small> inside six nested <big> tags gives
        // step 3, not 5.
        st = std::clamp(st, -MaxStep, MaxStep);
        // Always scaled from the base size, so a <small> inside a <big> returns exactly to the
        // base instead of a rounded product of both factors.
        f.setPixelSize(scaledSize(base_.pixelSize(), st));
        return std::make_pair(f, st);
    };

    bool space = false;     // white space seen since the last content
    bool lineStart = true;  // nothing on the line yet: blanks are dropped
    QFont spaceFont;
    // Called just before a word character or picture is added. The delayed Space token is written
    // only here, so blanks on both sides of a tag collapse into one, and blanks before a break or
    // the end of the text produce no token.
    auto content = [&]() {
        if (space && !lineStart) {
            Token t;
            t.kind = Token::Space;
            t.font = spaceFont;
            tokens_.push_back(std::move(t));
        }
        space = false;
        lineStart = false;
    };
    auto text = [&](char32_t c) {
        if (isSpace(c)) {
            // A run of blanks takes the font of its first one, even if tags change the font before
            // the next word.
            if (!space) spaceFont = font();
            space = true;
            return;
        }
        // Dropped before content() is called, so a control character neither uses up a waiting
        // blank nor counts as the start of a line.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return;  // control characters
        content();
        // A no-break space is drawn as a blank but holds its word together.
        addChar(c == U'\u00A0' ? U' ' : c, font());
    };
    auto lineBreak = [&](Token::Kind kind) {
        Token t;
        t.kind = kind;
        t.font = font();
        tokens_.push_back(std::move(t));
        space = false;
        lineStart = true;
    };

    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const char32_t c = s[i];
        if (c == U'&') {
            char32_t decoded;
            const size_t next = decodeEntity(s, i, &decoded);
            if (next != i) {
                // Decoded characters take the same path as typed ones: "&#32;" collapses like any
                // blank, and "&lt;" is not examined again as a possible tag.
                text(decoded);
                i = next;
                continue;
            }
        }
        if (c != U'<' || !startsTag(s, i)) {
            text(c);
            ++i;
            continue;
        }
        Tag tag;
        i = readTag(s, i, &tag);
        const std::u32string& name = tag.name;
        if (name.empty()) continue;
        if (tag.closing) {
            // A paragraph is not on the style stack, so a font opened inside it stays in force
            // after </p> until its own closing tag.
            if (name == U"p") {
                lineBreak(Token::ParagraphBreak);
                continue;
            }
            // Back to the font before the innermost open tag of this name.
            for (size_t k = styles.size(); k-- > 0;) {
                if (styles[k].tag == name) {
                    // Also drops tags opened later and never closed: in "<b><font size=5>x</b>"
                    // the </b> ends both. A closing tag without a match changes nothing.
                    styles.resize(k);
                    break;
                }
            }
            continue;
        }
        if (name == U"br") {
            lineBreak(Token::LineBreak);
        } else if (name == U"p") {
            lineBreak(Token::ParagraphBreak);
        } else if (name == U"img") {
            const std::u32string* src = tag.attribute(U"src");
            QPixmap image;
            if (src && !src->empty()) {
                const QString path = QString::fromUcs4(*src);
                if (loader)
                    image = loader(path);
                else
                    image.load(path);
            }
            // Leaves before content() is called, so a missing picture between two blanks still
            // gives a single blank.
            if (image.isNull()) continue;
            content();
            Token t;
            t.kind = Token::Image;
            t.image = image;
            tokens_.push_back(std::move(t));
        } else if (name == U"font") {
            int value = 0;
            bool relative = false;
            const std::u32string* size = tag.attribute(U"size");
            if (size && parseSize(*size, &value, &relative)) {
                // A signed size counts from the enclosing step and a plain one from the base:
                // inside step 2, "+1" gives 3 while "5" gives 2. A plain "9" gives 6, which is
                // clamped to 4.
                const auto [f, st] = withStep(relative ? step() + value : value - 3);
                push(name, f, st);
            } else {
                // Pushed even though nothing changes, so that the matching </font> removes this
                // entry and not an outer one.
                push(name, font(), step());
            }
        } else if (name == U"big" || name == U"small") {
            const auto [f, st] = withStep(step() + (name == U"big" ? 1 : -1));
            push(name, f, st);
        } else if (name == U"b" || name == U"strong") {
            QFont f = font();
            f.setBold(true);
            push(name, f, step());
        }
    }
}

// Adds up the same per-token widths that layout() tests, so a layout at naturalWidth_ does not
// wrap. Words 20 and 15 wide with a blank of 4 give a natural width of 39 and a minimum of 20;
// without the blank both are 35.
void RichText::computeWidths() {
    // Blanks only ever stand between two pieces of content, so a line with
    // no wrapping is exactly as wide as all its tokens.
    minWidth_ = 0;
    naturalWidth_ = 0;
    int word = 0;
    int line = 0;
    for (const Token& t : tokens_) {
        int w = 0;
        switch (t.kind) {
            case Token::Word:
                w = widthOf(t.font, t.text);
                word += w;
                break;
            case Token::Space:
                w = widthOf(t.font, U" ");
                word = 0;
                break;
            case Token::Image:
                w = t.image.width();
                // A line may break on either side of a picture, so it ends the word before it and
                // is compared with the minimum on its own.
                word = 0;
                minWidth_ = std::max(minWidth_, w);
                break;
            case Token::LineBreak:
            case Token::ParagraphBreak:
                word = 0;
                line = 0;
                break;
        }
        line += w;
        minWidth_ = std::max(minWidth_, word);
        naturalWidth_ = std::max(naturalWidth_, line);
    }
}

const RichText::Layout& RichText::layout(int width) const {
    width = std::max(width, 0);
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == width) {
            cache_.splice(cache_.begin(), cache_, it);  // references stay valid
            return cache_.front().second;
        }
    }
    // The list is kept in order of use, so the back holds the width unused for longest. Dropping
    // it first keeps the count within the limit, and the other entries stay where they are in
    // memory.
    if (cache_.size() >= CachedLayouts) cache_.pop_back();
    cache_.emplace_front(width, Layout());
    Layout& out = cache_.front().second;
    LineBuilder b(&out);
    const size_t n = tokens_.size();
    for (size_t i = 0; i < n;) {
        const Token& t = tokens_[i];
        switch (t.kind) {
            case Token::Space:
                b.setSpace(t.font);
                ++i;
                break;
            case Token::LineBreak:
                b.endLine(t.font);
                ++i;
                break;
            case Token::ParagraphBreak:
                b.paragraph(t.font);
                ++i;
                break;
            case Token::Image:
                // On an empty line the picture is placed whatever its width; breaking there would
                // only add a blank line above it.
                if (!b.lineEmpty() && b.x() + b.pendingSpace() + t.image.width() > width)
                    b.endLine(t.font);
                b.addImage(t.image);
                ++i;
                break;
            case Token::Word: {
                // A word may run over several fonts.
                size_t end = i;
                int w = 0;
                while (end < n && tokens_[end].kind == Token::Word) {
                    w += widthOf(tokens_[end].font, tokens_[end].text);
                    ++end;
                }
                if (!b.lineEmpty() && b.x() + b.pendingSpace() + w > width) b.endLine(t.font);
                // Tested again because the line may just have been ended. When this fails the line
                // is empty, so the character loop below has no waiting blank to count.
                if (b.x() + b.pendingSpace() + w <= width) {
                    for (size_t k = i; k < end; ++k)
                        b.addText(tokens_[k].font, tokens_[k].text,
                                  widthOf(tokens_[k].font, tokens_[k].text));
                } else {
                    // Wider than a whole line: break between characters, at
                    // least one character on each line.
                    for (size_t k = i; k < end; ++k) {
                        const Token& piece = tokens_[k];
                        std::u32string run;
                        int runWidth = 0;
                        for (char32_t c : piece.text) {
                            const int cw = widthOf(piece.font, std::u32string(1, c));
                            // The second half guarantees progress when one character exceeds the
                            // width. With width 25 and characters 10 wide, "abcde" becomes "ab",
                            // "cd" and "e", and the line with "e" stays open for the next word.
                            if (b.x() + runWidth + cw > width && (!b.lineEmpty() || !run.empty())) {
                                if (!run.empty()) b.addText(piece.font, run, runWidth);
                                run.clear();
                                runWidth = 0;
                                b.endLine(piece.font);
                            }
                            run.push_back(c);
                            runWidth += cw;
                        }
                        // The rest of a piece must be placed before the next one starts, because
                        // run holds text of a single font.
                        if (!run.empty()) b.addText(piece.font, run, runWidth);
                    }
                }
                i = end;
                break;
            }
        }
    }
    b.finish();
    return out;
}

void RichText::draw(QPainter& p, const QRect& r, int flags, const QColor& color) const {
    const Layout& l = layout(r.width());
    // A block taller than r is not clipped here: centred, it sticks out on both sides. For a
    // height of 20 and a block of 25 the top moves by floorDiv2(-5) = -3.
    int top = r.top();
    if (flags & Qt::AlignBottom)
        top = r.top() + r.height() - l.size.height();
    else if (flags & Qt::AlignVCenter)
        top = r.top() + floorDiv2(r.height() - l.size.height());
    // The pen and font set below are undone by restore(), so the caller's painter keeps its own.
    p.save();
    p.setPen(color);
    for (const Line& line : l.lines) {
        int left = r.left();
        if (flags & Qt::AlignRight)
            left = r.left() + r.width() - line.width;
        else if (flags & Qt::AlignHCenter)
            left = r.left() + floorDiv2(r.width() - line.width);
        for (const Item& item : line.items) {
            if (item.isImage) {
                p.drawPixmap(left + item.x, top + line.baseline - item.image.height(), item.image);
            } else {
                p.setFont(item.font);
                p.drawText(left + item.x, top + line.baseline, item.text);
            }
        }
    }
    p.restore();
}

}  // namespace phonetk
