// Rich text: what the parser makes of the markup (including broken markup)
// and where the layout puts every piece, with a block font whose measures
// are known exactly.

#include "RichText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BlockFont.h"
#include "FixedGridFont.h"
#include "ImageFiles.h"
#include "PixelProbes.h"
#include "QPainter.h"
#include "Qt.h"
#include "TempDir.h"

using phonetk::RichText;

namespace {

using Block = BlockFont;

// Pictures by name, for <img src=...>; any other name has none.
struct Pictures {
    // Keyed by the src as the parser hands it over, after entities are decoded: "p&#105;c" has to
    // find the entry "pic".
    std::map<std::string, QSize> sizes;
    // Records every request in order, found or not and with repeats, so a test can see the exact
    // src passed and notice a picture loaded twice.
    std::vector<std::string> asked;

    // The returned function keeps a pointer to this object, so the Pictures must outlive every
    // RichText that may still call it.
    RichText::ImageLoader loader() {
        return [this](const QString& src) {
            asked.push_back(src.utf8());
            const auto it = sizes.find(src.utf8());
            // A null pixmap stands for "no such picture"; the layout is expected to leave no item
            // and no width for it.
            if (it == sizes.end()) return QPixmap();
            QPixmap p(it->second.width(), it->second.height());
            // The drawing test counts this colour as 0xffc80000, so the two have to change
            // together.
            p.fill(QColor(200, 0, 0));
            return p;
        };
    }
};

// The visible text of a line: its items in order, a blank where there is a
// gap between two, "[img]" for a picture.
std::string lineText(const RichText::Line& line) {
    std::string out;
    int end = 0;
    for (const RichText::Item& item : line.items) {
        // Blanks between words are not items; they show as a jump in x. A jump of whatever width
        // gives one blank, and one before the first item gives none.
        if (!out.empty() && item.x > end) out += ' ';
        out += item.isImage ? std::string("[img]") : item.text.utf8();
        end = item.x + item.width;
    }
    return out;
}

std::vector<std::string> lineTexts(const RichText& doc, int width) {
    std::vector<std::string> out;
    for (const RichText::Line& l : doc.layout(width).lines) out.push_back(lineText(l));
    return out;
}

// One string per layout lets a failed comparison print all lines at once: "a", "" and "b" become
// [a||b].
std::string join(const std::vector<std::string>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + v[i];
    return out + "]";
}

// GoogleTest builds a new fixture for each test, so registered sizes and recorded requests never
// carry over from one test to the next.
class RichTextTest : public ::testing::Test {
protected:
    // As a member it is in place before the test body can call make(), and it stays until the test
    // has ended, covering all measuring and drawing.
    ScopedFontEngine font{std::make_unique<BlockFont>()};
    Pictures pictures;
    // The base font is 13 px, which the expected sizes and positions build on. Tests fill
    // pictures.sizes before calling this, so it does not matter whether the loader runs while
    // parsing or during layout.
    RichText make(const char* utf8) {
        return RichText(QString::fromUtf8(utf8), QFont(13), pictures.loader());
    }
};

TEST_F(RichTextTest, AboutTextComesOutAsIconBreakLargeNameSmallVersionTwoBreaksCredits) {
    pictures.sizes["/opt/trivane//img/icon.png"] = {20, 20};
    const RichText doc = make(
        "<qt><img src=/opt/trivane//img/icon.png><br><font size=\"+1\">Trivane</font>"
        "<font size=\"-1\">  v0.1 <br><br>Made by someone for phones.</font></qt>");
    const RichText::Layout& l = doc.layout(120);
    ASSERT_EQ(l.lines.size(), 5u) << join(lineTexts(doc, 120));

    // The icon alone on the first line, standing on its baseline.
    const RichText::Line& icon = l.lines[0];
    ASSERT_EQ(icon.items.size(), 1u);
    EXPECT_TRUE(icon.items[0].isImage);
    EXPECT_EQ(icon.items[0].image.size(), QSize(20, 20));
    EXPECT_EQ(icon.y, 0);
    // A line holding just a picture gets no descent from the surrounding font, so its height
    // equals its baseline.
    EXPECT_EQ(icon.height, 20);
    EXPECT_EQ(icon.baseline, 20);

    // "Trivane" one step larger (16 px), then a blank and "v0.1" one step
    // smaller (11 px): the two blanks before it collapsed, the one after it
    // dropped at the break.
    const RichText::Line& title = l.lines[1];
    ASSERT_EQ(title.items.size(), 2u);
    EXPECT_EQ(title.items[0].text, "Trivane");
    EXPECT_EQ(title.items[0].font.pixelSize(), 16);
    EXPECT_EQ(title.items[0].x, 0);
    EXPECT_EQ(title.items[0].width, 7 * Block::advance(16));
    EXPECT_EQ(title.items[1].text, "v0.1");
    EXPECT_EQ(title.items[1].font.pixelSize(), 11);
    // The collapsed blank is measured in the 11 px font because it stands inside the second font
    // element.
    EXPECT_EQ(title.items[1].x, 7 * Block::advance(16) + Block::advance(11));
    // The picture line adds no leading below itself, unlike the text lines that follow.
    EXPECT_EQ(title.y, 20);
    EXPECT_EQ(title.height, Block::ascent(16) + Block::descent(16));
    // Baselines count from the top of the document, not of the line, hence the 20 in the sum.
    EXPECT_EQ(title.baseline, 20 + Block::ascent(16));

    // An empty line as tall as the small font, then the credits wrapped.
    const int small = Block::ascent(11) + Block::descent(11);
    // The first <br> ends the title line; the second ends a line with nothing on it, which still
    // takes the height of the font in force.
    EXPECT_TRUE(l.lines[2].items.empty());
    EXPECT_EQ(l.lines[2].y, title.y + title.height + Block::Leading);
    EXPECT_EQ(l.lines[2].height, small);
    EXPECT_EQ(lineText(l.lines[3]), "Made by someone for");
    EXPECT_EQ(l.lines[3].items[0].font.pixelSize(), 11);
    EXPECT_EQ(l.lines[3].y, l.lines[2].y + small + Block::Leading);
    EXPECT_EQ(lineText(l.lines[4]), "phones.");
    EXPECT_EQ(l.lines[4].y, l.lines[3].y + small + Block::Leading);

    // The width is that of the widest line, "Made by someone for" with 19 characters including
    // blanks, not the 120 offered. The height stops at the last line without trailing leading.
    EXPECT_EQ(l.size, QSize(19 * Block::advance(11), l.lines[4].y + small));
    EXPECT_EQ(pictures.asked, std::vector<std::string>{"/opt/trivane//img/icon.png"});
}

// A plain size n counts as n - 3 steps from the base: size=4 gives the same 16 px as +1, and
// size='1' the same 9 px as -2. Huge values stop at 27 or 7 px, and values without a number leave
// 13.
TEST_F(RichTextTest, FontSizeStepsAreRelativeClampedAndForgiving) {
    const struct {
        const char* attr;
        int px;
    } cases[] = {
        {"size=\"+1\"", 16},
        {"size=\"-1\"", 11},
        {"size=\"+2\"", 19},
        {"size=\"-2\"", 9},
        {"size=4", 16},
        {"size='1'", 9},
        {"size=\"7\"", 27},
        {"size=\"+99999999999\"", 27},
        {"size=\"-99999999\"", 7},
        {"size=\"abc\"", 13},
        {"size=\"\"", 13},
        {"size", 13},
        {"", 13},
        {"size=\" +1\"", 16},
        {"size=\"+1px\"", 16},
        {"SIZE=+1", 16},
        {"color=red size=-1", 11},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("<qt><font ") + c.attr + ">x</font>y</qt>";
        const RichText doc = make(text.c_str());
        const RichText::Layout& l = doc.layout(200);
        ASSERT_EQ(l.lines.size(), 1u) << text;
        // Neighbouring text in the same font merges into one item. At 13 px "x" and "y" become
        // "xy"; at any other size they stay two.
        ASSERT_EQ(l.lines[0].items.size(), c.px == 13 ? 1u : 2u) << text;
        EXPECT_EQ(l.lines[0].items[0].font.pixelSize(), c.px) << text;
        EXPECT_EQ(l.lines[0].items.back().font.pixelSize(), 13) << text << ": restored after";
    }
}

// Relative sizes add up from the enclosing font, so +1 inside +1 gives 19 px. The </b> that
// arrives while a font is still open closes that font too, which is why "g" is back to 13 px and
// not bold.
TEST_F(RichTextTest, NestedFontsAndBoldRestoreOnClose) {
    const RichText doc = make(
        "<qt><font size=+1>a<font size=+1>b</font>c</font>d "
        "<b>e<font size=-1>f</b>g</qt>");
    std::vector<std::pair<std::string, std::pair<int, bool>>> got;
    // at(0) throws when the layout has no lines, so the test fails cleanly instead of reading past
    // the end.
    for (const RichText::Item& item : doc.layout(500).lines.at(0).items)
        got.push_back({item.text.utf8(), {item.font.pixelSize(), item.font.bold()}});
    const std::vector<std::pair<std::string, std::pair<int, bool>>> expected = {
        {"a", {16, false}}, {"b", {19, false}}, {"c", {16, false}}, {"d", {13, false}},
        {"e", {13, true}},  {"f", {11, true}},  {"g", {13, false}},
    };
    EXPECT_EQ(got, expected);
}

// A break ends the current line and does not open a new one: "a<br>" is one line, while
// "a<br><br>b" has an empty one between. Markup with nothing but blanks gives no lines at all.
TEST_F(RichTextTest, BreaksParagraphsAndBlanks) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"<qt>a<br>b", {"a", "b"}},
        {"<qt>a<br/>b<BR >c", {"a", "b", "c"}},
        {"<qt>a<br><br>b", {"a", "", "b"}},
        {"<qt>a<br>", {"a"}},
        {"<qt><br>", {""}},
        {"<qt>a <br> b", {"a", "b"}},
        {"<qt>  a \n\t b   </qt>", {"a b"}},
        {"<qt>a<b> </b> b", {"a b"}},
        {"<qt>&nbsp;&nbsp;a", {"  a"}},
        {"<qt>a<p>b</p>c", {"a", "b", "c"}},
        {"<qt><p>a</p><p>b</p>", {"a", "b"}},
        {"", {}},
        {"<qt>", {}},
        {"<qt></qt>", {}},
        {"<qt> \n </qt>", {}},
    };
    for (const auto& c : cases) {
        const RichText doc = make(c.text);
        EXPECT_EQ(join(lineTexts(doc, 200)), join(c.lines)) << c.text;
    }
}

TEST_F(RichTextTest, ParagraphsLeaveHalfALineBetweenThem) {
    const RichText doc = make("<qt>a<p>b");
    const RichText::Layout& l = doc.layout(100);
    ASSERT_EQ(l.lines.size(), 2u);
    const int h = Block::ascent(13) + Block::descent(13);
    // The paragraph gap, half a line height rounded down, comes on top of the normal leading.
    EXPECT_EQ(l.lines[1].y, h + Block::Leading + h / 2);
    EXPECT_EQ(l.size.height(), l.lines[1].y + h);
}

// "one two" is 7 characters and fits exactly in 7 * a; one pixel less moves "two" down. A long
// word is cut at whole characters, so 30 px hold four of 7 px. Even at width 0 each line takes one
// character, so the layout always advances.
TEST_F(RichTextTest, WrapsAtBlanksAndBreaksOverlongWords) {
    const int a = Block::advance(13);  // 7
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"<qt>one two three", 7 * a, {"one two", "three"}},
        {"<qt>one two three", 7 * a - 1, {"one", "two", "three"}},
        {"<qt>one two three", 1000, {"one two three"}},
        {"<qt>abcdefghij", 4 * a + 2, {"abcd", "efgh", "ij"}},
        {"<qt>ab cd", 0, {"a", "b", "c", "d"}},
        {"<qt>aa&nbsp;bb cc", 6 * a, {"aa bb", "cc"}},
        {"<qt>x<b>yy</b>z w", 4 * a, {"xyyz", "w"}},  // one word over two fonts
    };
    for (const auto& c : cases) {
        const RichText doc = make(c.text);
        EXPECT_EQ(join(lineTexts(doc, c.width)), join(c.lines)) << c.text << " at " << c.width;
        for (const RichText::Line& l : doc.layout(c.width).lines) {
            // A line of a single character may be wider than the width allowed, so it is left out
            // of the check.
            if (lineText(l).size() > 1) {
                EXPECT_LE(l.width, std::max(c.width, a)) << c.text;
            }
        }
    }
}

TEST_F(RichTextTest, PicturesSitOnTheBaselineAndWrapLikeWords) {
    pictures.sizes["i"] = {10, 16};
    const RichText doc = make("<qt>x<img src=i>y zzzz<img src=i>");
    const RichText::Layout& l = doc.layout(1000);
    ASSERT_EQ(l.lines.size(), 1u);
    const RichText::Line& line = l.lines[0];
    EXPECT_EQ(lineText(line), "x[img]y zzzz[img]");
    // "x" takes 7 px and the picture 10, so "y" starts at 17: pictures join the text without a
    // gap.
    EXPECT_EQ(line.items[1].x, 7);
    EXPECT_EQ(line.items[2].x, 17);
    EXPECT_EQ(line.baseline, 16);  // the picture is taller than the text
    // The picture sets the part above the baseline, while the text still adds its descent below.
    EXPECT_EQ(line.height, 16 + Block::descent(13));

    // Where the line is full, the picture goes to the next one.
    EXPECT_EQ(join(lineTexts(doc, 3 * 7 + 10)), join({"x[img]y", "zzzz", "[img]"}));
    // The widest piece that cannot be split is "zzzz"; the picture touching it does not count as
    // part of the word.
    EXPECT_EQ(doc.minimumWidth(), 4 * 7);
    // Everything on one line: x, picture, y, blank, zzzz, picture, 69 px in total.
    EXPECT_EQ(doc.naturalWidth(), 7 + 10 + 7 + 7 + 28 + 10);
}

// A "<" opens a tag when a letter, "/" with a letter, "!" or "?" follows directly; otherwise it
// stays text. A tag or quote left open swallows the rest, and a ">" inside quotes does not end the
// tag. Unknown or unfinished entities stay as written, while impossible character numbers become
// the replacement character.
TEST_F(RichTextTest, SurvivesBrokenMarkup) {
    pictures.sizes["pic"] = {4, 4};
    const struct {
        // The literal with \x7f is split before "b" because b is a hex digit and would be read as
        // part of the escape.
        const char* text;
        std::vector<std::string> lines;
        int images;
    } cases[] = {
        {"<qt><blink>hi</blink> <foo bar=1 baz>there</foo></qt>", {"hi there"}, 0},
        {"<qt>a < b and c<d</qt>", {"a < b and c"}, 0},
        {"<qt>x<", {"x<"}, 0},
        {"<qt>x</ y>", {"x</ y>"}, 0},
        {"<qt>5 <= 6 <3", {"5 <= 6 <3"}, 0},
        {"<qt>a<font size=\"+1", {"a"}, 0},
        {"<qt>a<img src='pic>b", {"a"}, 0},
        {"<qt>a<!-- hidden <b>x</b> -->b", {"ab"}, 0},
        {"<qt>a<!-- never closed", {"a"}, 0},
        {"<qt>a<!doctype html>b<?xml?>c", {"abc"}, 0},
        {"<qt></font></b></p>x</qt></qt>", {"x"}, 0},
        {"<qt><img src>", {}, 0},
        {"<qt><img src=\"\">", {}, 0},
        {"<qt><img>", {}, 0},
        {"<qt><img src=\"missing.png\">text", {"text"}, 0},
        {"<qt><img src=\"pic\"><img src='pic'><img src=pic><img src=pic/><img  SRC = pic >",
         {"[img][img][img][img][img]"},
         5},
        {"<qt><img alt=\"a > b\" src=pic>", {"[img]"}, 1},
        {"<qt><img src=\"p&#105;c\">", {"[img]"}, 1},
        {"<qt>&lt;b&gt; &amp; &quot;q&quot; &apos;", {"<b> & \"q\" '"}, 0},
        {"<qt>&#65;&#x42;&#X43;&#x1F600;", {"ABC\xF0\x9F\x98\x80"}, 0},
        {"<qt>&#0;&#xD800;&#99999999999;", {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, 0},
        {"<qt>&bogus; & &amp &#; &#x; &lt", {"&bogus; & &amp &#; &#x; &lt"}, 0},
        {"<qt>a\x01\x7f"
         "b",
         {"ab"},
         0},
        {"plain <b>markup</b> without qt", {"plain markup without qt"}, 0},
    };
    for (const auto& c : cases) {
        const RichText doc = make(c.text);
        EXPECT_EQ(join(lineTexts(doc, 1000)), join(c.lines)) << c.text;
        int images = 0;
        for (const RichText::Line& l : doc.layout(1000).lines)
            for (const RichText::Item& item : l.items) images += item.isImage;
        EXPECT_EQ(images, c.images) << c.text;
    }
}

// The </i> tags match nothing open and must be ignored. Searching all open elements for each of
// the 20000 would make the work quadratic. Each </font> also closes the <b> elements opened inside
// its font.
TEST_F(RichTextTest, DeepNestingAndLongInputStayLinear) {
    std::string open, close;
    for (int i = 0; i < 20000; ++i) open += "<b><font size=+1>";
    for (int i = 0; i < 20000; ++i) close += "</i></font>";
    const std::string text = "<qt>" + open + "x" + close + "y";
    const RichText doc = make(text.c_str());
    EXPECT_EQ(join(lineTexts(doc, 1000)), join({"xy"}));
    // Four steps up at most; and the deepest level still closes properly.
    EXPECT_EQ(doc.layout(1000).lines[0].items[0].font.pixelSize(), 27);
    // "y" is back at the base size, so all 20000 fonts were counted and closed even though the
    // size had stopped growing long before.
    EXPECT_EQ(doc.layout(1000).lines[0].items[1].font.pixelSize(), 13);
}

// Of the three pictures one is a real file, one is missing and one names a directory. The last two
// must vanish without an item.
TEST_F(RichTextTest, LoadsPicturesFromFilesWithoutALoader) {
    TempDir dir("richtext-files");
    const std::string path = dir.path + "/icon.png";
    ASSERT_TRUE(writeIcon(path, 12, 9, 0xff00a000, 0xff004000));
    const std::string text = "<qt><img src=\"" + path + "\"><img src=\"" + dir.path +
                             "/missing.png\"><img src=\"" + dir.path + "\">x";
    const RichText doc(QString::fromUtf8(text.c_str()), QFont(13));
    const RichText::Layout& l = doc.layout(200);
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_EQ(l.lines[0].items.size(), 2u);
    EXPECT_TRUE(l.lines[0].items[0].isImage);
    EXPECT_EQ(l.lines[0].items[0].image.size(), QSize(12, 9));
    EXPECT_EQ(l.lines[0].items[0].image.image().pixel(5, 5), 0xff00a000u);
    EXPECT_EQ(l.lines[0].items[1].text, "x");
    // "x" follows directly after the 12 px picture, so the two failed ones take no room.
    EXPECT_EQ(l.lines[0].items[1].x, 12);
}

TEST_F(RichTextTest, DrawsPicturesAndTextWhereTheLayoutSays) {
    pictures.sizes["i"] = {10, 16};
    const RichText doc = make("<qt><img src=i>A<br><font size=+1>B</font>");
    QImage img(60, 50, QImage::Format_RGB32);
    img.fill(0xffffffff);
    QPainter p(&img);
    doc.draw(p, QRect(5, 3, 50, 45), 0, QColor(0, 0, 255));
    // Picture at the top left; "A" on the same baseline (16) to its right;
    // "B" in 16 px on the next line.
    EXPECT_EQ(inkBoundsIn(img, QRect(0, 0, 15, 22)), QRect(5, 3, 10, 16));
    // 160 is 10 * 16: the picture is painted in full, with its colour unchanged.
    EXPECT_EQ(countColor(img, QRect(5, 3, 10, 16), 0xffc80000u), 160);
    const int aTop = 3 + 16 - Block::ascent(13);
    // A block glyph fills the full ascent but leaves the last column of its advance empty, hence
    // the - 1.
    EXPECT_EQ(inkBoundsIn(img, QRect(15, 0, 40, 22)),
              QRect(15, aTop, Block::advance(13) - 1, Block::ascent(13)));
    // Layout positions start at 0, so the rectangle's top, 3, is added to reach image coordinates.
    const int secondBaseline = 3 + doc.layout(50).lines[1].baseline;
    EXPECT_EQ(
        inkBoundsIn(img, QRect(0, 22, 60, 28)),
        QRect(5, secondBaseline - Block::ascent(16), Block::advance(16) - 1, Block::ascent(16)));
    // Counting over the whole image shows that the two letters are the sole blue ink, with no
    // blended edges or stray pixels inside them.
    EXPECT_EQ(countColor(img, img.rect(), 0xff0000ffu),
              (Block::advance(13) - 1) * Block::ascent(13) +
                  (Block::advance(16) - 1) * Block::ascent(16));
}

// Each line is aligned by its own width, but vertically the block moves as a whole. With 7 px
// characters, right alignment puts "ab" at 86 and "abcd" at 72, and centring puts them at 43 and
// 36.
TEST_F(RichTextTest, AlignmentPlacesLinesAndBlock) {
    const RichText doc = make("<qt>ab<br>abcd");
    const int a = Block::advance(13);
    const int h = doc.layout(100).size.height();
    const struct {
        int flags;
        int firstX;
        int secondX;
        int top;
    } cases[] = {
        {0, 0, 0, 0},
        {Qt::AlignRight, 100 - 2 * a, 100 - 4 * a, 0},
        {Qt::AlignHCenter, (100 - 2 * a) / 2, (100 - 4 * a) / 2, 0},
        {Qt::AlignBottom, 0, 0, 60 - h},
        {Qt::AlignVCenter | Qt::AlignRight, 100 - 2 * a, 100 - 4 * a, (60 - h) / 2},
    };
    for (const auto& c : cases) {
        QImage img(100, 60, QImage::Format_RGB32);
        img.fill(0xffffffff);
        QPainter p(&img);
        doc.draw(p, img.rect(), c.flags, QColor(0, 0, 0));
        const RichText::Layout& l = doc.layout(100);
        const int firstTop = c.top + l.lines[0].baseline - Block::ascent(13);
        const int secondTop = c.top + l.lines[1].baseline - Block::ascent(13);
        // Probing one band of ascent height at a time keeps the other line's ink out of the
        // measured left edge.
        EXPECT_EQ(inkBoundsIn(img, QRect(0, firstTop, 100, Block::ascent(13))).left(), c.firstX)
            << c.flags;
        EXPECT_EQ(inkBoundsIn(img, QRect(0, secondTop, 100, Block::ascent(13))).left(), c.secondX)
            << c.flags;
        EXPECT_EQ(inkBounds(img).top(), firstTop) << c.flags;
    }
}

// Leading white space and letter case do not matter, but the tag name must be exactly qt and
// something must end it: "<qtx>" and a bare "<qt" are plain text. No fixture is needed, since
// nothing is measured.
TEST(RichTextDetection, StartsWithTheQtTag) {
    const struct {
        const char* text;
        bool rich;
    } cases[] = {
        {"<qt>x", true},  {"  \n<QT>x", true}, {"<qt type=detail>", true},
        {"<qtx>", false}, {"x<qt>", false},    {"", false},
        {"<q", false},    {"<qt", false},      {"Filename to save:", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RichText::isRichText(c.text), c.rich) << c.text;
}

}  // namespace
