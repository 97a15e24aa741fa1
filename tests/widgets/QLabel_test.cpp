// Labels: size hints, indent, alignment and painting of plain text,
// pictures and rich text, auto-resize, and labels in box layouts (the
// about box and the save dialog arrangements).

#include "QLabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BlockFont.h"
#include "FixedGridFont.h"
#include "ImageFiles.h"
#include "PixelProbes.h"
#include "QHBoxLayout.h"
#include "QSpacerItem.h"
#include "QVBoxLayout.h"
#include "QWidget.h"
#include "Qt.h"
#include "RichText.h"
#include "SizedWidget.h"
#include "TempDir.h"
#include "ZStyle.h"

using phonetk::RichText;

namespace {

using Block = BlockFont;

// Opaque colours with alpha in the top byte, so they compare equal to whole pixels read back from
// a painted image.
constexpr QRgb White = 0xffffffffu;
constexpr QRgb Black = 0xff000000u;
constexpr QRgb Red = 0xffff0000u;

QPixmap solid(int w, int h, QRgb color) {
    QImage img(w, h);
    img.fill(color);
    return QPixmap::fromImage(img);
}

// Installs the block font for each test, so text sizes are exact arithmetic and do not depend on
// installed fonts. The font member comes before the widget, so it is set up first and removed
// last, after the widget that measures with it.
class LabelTest : public ::testing::Test {
protected:
    ScopedFontEngine font{std::make_unique<BlockFont>()};
    QWidget top;
    // One character cell at 13 px: a block of a - 1 = 6 inked columns and one empty column.
    const int a = Block::advance(13);  // 7
    const int ascent = Block::ascent(13);
    const int lineHeight = Block::ascent(13) + Block::descent(13);  // 13
};

TEST_F(LabelTest, PlainTextSizeHintCountsTheIndent) {
    QLabel label("Hello", &top);
    // Five cells of 7 by one line of 13, so 35 x 13.
    EXPECT_EQ(label.sizeHint(), QSize(5 * a, lineHeight));
    label.setIndent(5);
    // With the default alignment the indent widens the hint only: 40 x 13.
    EXPECT_EQ(label.sizeHint(), QSize(5 * a + 5, lineHeight));
    label.setAlignment(Qt::AlignTop | Qt::AlignLeft);  // indent on top too
    EXPECT_EQ(label.sizeHint(), QSize(5 * a + 5, lineHeight + 5));
    label.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);  // nowhere
    EXPECT_EQ(label.sizeHint(), QSize(5 * a, lineHeight));
    // A negative indent counts as none here, even with a side to apply it to.
    label.setIndent(-1);
    label.setAlignment(Qt::AlignLeft);
    EXPECT_EQ(label.sizeHint(), QSize(5 * a, lineHeight));

    QLabel lines("ab\nabcd", &top);
    // The width is that of the longest line, 4 cells = 28. The leading is counted between the two
    // lines, not after the last.
    EXPECT_EQ(lines.sizeHint(), QSize(4 * a, 2 * lineHeight + Block::Leading));
    QLabel empty(&top);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    // A label without content returns a null text, not merely an empty one.
    EXPECT_TRUE(empty.text().isNull());
    EXPECT_EQ(empty.pixmap(), nullptr);
}

TEST_F(LabelTest, PlainTextIsPaintedAtTheAlignedSideAfterTheIndent) {
    // "Hello" is 5 blocks of (a - 1) x ascent; the label is 60 x 20.
    const int inkWidth = 5 * a - 1;
    // Centres the whole line, descent included, not just the ink: (20 - 13) / 2 = 3 in integer
    // division.
    const int vcenterTop = (20 - lineHeight) / 2;
    // The indent moves the text away from the side it is aligned to and does nothing when centred.
    // Right with indent 5 starts at 60 - 5 - 35 = 20, centred at (60 - 35) / 2 = 12, and bottom
    // with indent 2 has its line at 20 - 2 - 13 = 5.
    const struct {
        int align;
        int indent;
        QRect ink;
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignVCenter, 0, {0, vcenterTop, inkWidth, ascent}},
        {Qt::AlignLeft | Qt::AlignVCenter, 5, {5, vcenterTop, inkWidth, ascent}},
        {Qt::AlignRight | Qt::AlignVCenter, 5, {60 - 5 - 5 * a, vcenterTop, inkWidth, ascent}},
        {Qt::AlignHCenter | Qt::AlignVCenter, 5, {(60 - 5 * a) / 2, vcenterTop, inkWidth, ascent}},
        {Qt::AlignLeft | Qt::AlignTop, 3, {3, 3, inkWidth, ascent}},
        {Qt::AlignRight | Qt::AlignBottom,
         2,
         {60 - 2 - 5 * a, 20 - 2 - lineHeight, inkWidth, ascent}},
    };
    for (const auto& c : cases) {
        QLabel label("Hello", &top);
        label.setGeometry(0, 0, 60, 20);
        label.setAlignment(c.align);
        label.setIndent(c.indent);
        const QImage img = paintWidget(label);
        EXPECT_EQ(inkBounds(img), c.ink) << "alignment " << c.align << " indent " << c.indent;
        // The bounds alone would miss a lost letter in the middle; the pixel count, 5 blocks of 6
        // columns, does not.
        EXPECT_EQ(countColor(img, img.rect(), Black), 5 * (a - 1) * ascent);
    }
}

TEST_F(LabelTest, TextColourAndWordBreak) {
    QLabel label("one two three", &top);
    label.setTextColor(QColor(0, 0, 255));
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop | Qt::WordBreak);
    EXPECT_TRUE(label.hasHeightForWidth());
    // Seven cells hold "one two" exactly, so "three" goes to a second line.
    EXPECT_EQ(label.heightForWidth(7 * a), 2 * lineHeight + Block::Leading);
    EXPECT_EQ(label.heightForWidth(100 * a), lineHeight);
    // Wrapping cannot split a word, so the longest one sets the least width: 5 cells = 35.
    EXPECT_EQ(label.minimumSizeHint(), QSize(5 * a, lineHeight));  // "three"
    // The hint is still that of the unbroken text, 13 cells with the two spaces.
    EXPECT_EQ(label.sizeHint(), QSize(13 * a, lineHeight));

    label.setGeometry(0, 0, 7 * a, 40);
    const QImage img = paintWidget(label);
    // 3 + 3 + 5 letters are inked; spaces paint nothing.
    EXPECT_EQ(countColor(img, img.rect(), 0xff0000ffu), 11 * (a - 1) * ascent);
    // The first line is the wider one, 7 cells less the empty last column. The height runs from
    // the top of the first line to the baseline of the second.
    EXPECT_EQ(inkBounds(img), QRect(0, 0, 7 * a - 1, lineHeight + Block::Leading + ascent));

    QLabel single("one two three", &top);
    EXPECT_FALSE(single.hasHeightForWidth());
}

TEST_F(LabelTest, AutoResizeFollowsTheContent) {
    QLabel label("Filename to save:", &top);
    label.setGeometry(0, 0, 10, 10);
    label.setIndent(5);
    EXPECT_EQ(label.size(), QSize(10, 10));  // not yet
    // Switching it on resizes at once, with no content change needed: 17 cells of 7 plus the
    // indent of 5 gives 124.
    label.setAutoResize(true);
    EXPECT_EQ(label.size(), QSize(17 * a + 5, lineHeight));
    label.setText("Name:");
    EXPECT_EQ(label.size(), QSize(5 * a + 5, lineHeight));
    label.setIndent(0);
    EXPECT_EQ(label.size(), QSize(5 * a, lineHeight));
    // A picture is followed the same way as text: the label takes its 9 x 30.
    label.setPixmap(solid(9, 30, Red));
    EXPECT_EQ(label.size(), QSize(9, 30));
    label.setAutoResize(false);
    // With auto-resize off again, the label keeps the size the picture gave it.
    label.setText("A much longer text");
    EXPECT_EQ(label.size(), QSize(9, 30));
}

TEST_F(LabelTest, PixmapIsPlacedByAlignmentOrScaledToFill) {
    // A 10 x 8 picture in a 30 x 20 label. Unscaled it keeps its size and follows alignment and
    // indent: centred vertically it starts at (20 - 8) / 2 = 6. Scaled, it fills what the indent
    // leaves, so left with 4 gives 26 columns from x = 4, and right and top with 3 gives 27 x 17
    // from y = 3.
    const struct {
        int align;
        int indent;
        bool scaled;
        QRect red;
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignVCenter, 0, false, {0, 6, 10, 8}},
        {Qt::AlignLeft | Qt::AlignVCenter, 4, false, {4, 6, 10, 8}},
        {Qt::AlignRight | Qt::AlignBottom, 0, false, {20, 12, 10, 8}},
        {Qt::AlignHCenter | Qt::AlignTop, 0, false, {10, 0, 10, 8}},
        {Qt::AlignLeft | Qt::AlignVCenter, 0, true, {0, 0, 30, 20}},
        {Qt::AlignLeft | Qt::AlignVCenter, 4, true, {4, 0, 26, 20}},
        {Qt::AlignRight | Qt::AlignTop, 3, true, {0, 3, 27, 17}},
    };
    for (const auto& c : cases) {
        QLabel label(&top);
        label.setPixmap(solid(10, 8, Red));
        label.setGeometry(0, 0, 30, 20);
        label.setAlignment(c.align);
        label.setIndent(c.indent);
        label.setScaledContents(c.scaled);
        const QImage img = paintWidget(label);
        EXPECT_EQ(inkBounds(img), c.red) << c.align << "/" << c.indent << "/" << c.scaled;
        // A full count inside the bounds shows that scaling left no gaps or blended edges.
        EXPECT_EQ(countColor(img, img.rect(), Red), c.red.width() * c.red.height());
    }
}

TEST_F(LabelTest, PixmapAndTextReplaceEachOther) {
    QLabel label("text", &top);
    label.setPixmap(solid(10, 8, Red));
    // Fatal, since the next line dereferences the pointer.
    ASSERT_NE(label.pixmap(), nullptr);
    EXPECT_EQ(label.pixmap()->size(), QSize(10, 8));
    EXPECT_TRUE(label.text().isNull());
    EXPECT_EQ(label.sizeHint(), QSize(10, 8));
    label.setScaledContents(true);
    // A scaled picture can shrink to any size, so it asks for no minimum.
    EXPECT_EQ(label.minimumSizeHint(), QSize(0, 0));

    label.setText("text");
    EXPECT_EQ(label.pixmap(), nullptr);
    EXPECT_EQ(label.sizeHint(), QSize(4 * a, lineHeight));

    // A picture that failed to load: shown as nothing, taking no room.
    label.setPixmap(QPixmap(QString("")));
    // The pointer tells that a picture was set, and isNull() on it that the picture is empty. Code
    // using pixmap() has to look at both.
    ASSERT_NE(label.pixmap(), nullptr);
    EXPECT_TRUE(label.pixmap()->isNull());
    EXPECT_EQ(label.sizeHint(), QSize(0, 0));
    label.setGeometry(0, 0, 20, 20);
    EXPECT_EQ(inkBounds(paintWidget(label)), QRect());
}

// The about box's text with a picture made for the test.
class RichLabelTest : public LabelTest {
protected:
    // The font and the parent widget are set up by the base fixture's members, so there is no base
    // SetUp() to call. A picture that cannot be written is a fatal failure here and keeps the test
    // body from running.
    void SetUp() override {
        std::filesystem::create_directories(dir.path + "/img");
        ASSERT_TRUE(writeIcon(dir.path + "/img/icon.png", 20, 20, 0xff3060c0, 0xff102040));
    }
    // The name is one font step up and the rest one step down, which the tests below measure as 16
    // px and 11 px around the normal 13. The doubled slash in the picture's path must still load.
    // The two breaks after the version leave an empty line before the credits.
    QString aboutText(const std::string& credits) const {
        return QString::fromUtf8(("<qt><img src=" + dir.path +
                                  "//img/icon.png><br>"
                                  "<font size=\"+1\">Trivane</font><font size=\"-1\">  v0.1 "
                                  "<br><br>" +
                                  credits + "</font></qt>")
                                     .c_str());
    }
    TempDir dir{"label-rich"};
    const std::string credits =
        "Trivane converts video and audio with ffmpeg. Written for keypad phones by its "
        "makers, with many thanks to everyone who tried it out first.";
};

TEST_F(RichLabelTest, ShowsIconLargerNameSmallerVersionAndWrappedCredits) {
    QLabel label(aboutText(credits), &top);
    ASSERT_NE(label.richText(), nullptr);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int width = 150;
    // Exactly as tall as the text needs at this width, so the painted image holds every line.
    label.setGeometry(0, 0, width, label.heightForWidth(width));
    const RichText::Layout& l = label.richText()->layout(width);
    // Picture, title, empty line and at least two lines of credits. Fatal, because the lines are
    // indexed below.
    ASSERT_GE(l.lines.size(), 5u);

    const QImage img = paintWidget(label);
    // The icon, pixel for pixel, at the top left.
    EXPECT_EQ(img.pixel(0, 0), 0xff102040u);
    EXPECT_EQ(img.pixel(10, 10), 0xff3060c0u);
    EXPECT_EQ(img.pixel(19, 19), 0xff102040u);
    // The first pixel to the right of the 20 px wide picture is background again.
    EXPECT_EQ(img.pixel(20, 10), White);
    // "Trivane" in 16 px blocks on the second line, "v0.1" in 11 px ones.
    const RichText::Line& title = l.lines[1];
    // Where the seven larger letters end and the smaller font begins.
    const int nameEnd = 7 * Block::advance(16);
    EXPECT_EQ(inkBoundsIn(img, QRect(0, title.y, nameEnd, title.height)),
              QRect(0, title.baseline - Block::ascent(16), nameEnd - 1, Block::ascent(16)));
    // The two spaces before the version collapse into one, so its ink starts one 11 px cell after
    // the name. Both sizes stand on the same baseline.
    EXPECT_EQ(inkBoundsIn(img, QRect(nameEnd, title.y, width - nameEnd, title.height)),
              QRect(nameEnd + Block::advance(11), title.baseline - Block::ascent(11),
                    4 * Block::advance(11) - 1, Block::ascent(11)));
    // Then an empty line and the credits, wrapped within the label.
    EXPECT_EQ(inkBoundsIn(img, QRect(0, l.lines[2].y, width, l.lines[2].height)), QRect());
    // From here on this rectangle hides the member string of the same name. The 1000 just has to
    // reach past the last line.
    const QRect credits = inkBoundsIn(img, QRect(0, l.lines[3].y, width, 1000));
    EXPECT_EQ(credits.top(), l.lines[3].baseline - Block::ascent(11));
    EXPECT_LE(credits.right(), width - 1);
    // The font's blocks stand on the baseline and have nothing below it, so the last inked row is
    // the one just above.
    EXPECT_EQ(credits.bottom(), l.lines.back().baseline - 1);
}

TEST_F(RichLabelTest, SizeHintWrapsAtTheDefaultWidthAndHeightFollowsWidth) {
    QLabel label(aboutText(credits), &top);
    const RichText* doc = label.richText();
    ASSERT_NE(doc, nullptr);
    // A precondition: if the text fitted on its lines at the wrap width, the hint would not show
    // any wrapping.
    ASSERT_GT(doc->naturalWidth(), ZStyle::current().pixelMetric(ZStyle::PM_LabelWrapWidth));
    const QSize hint = label.sizeHint();
    EXPECT_EQ(hint, doc->size(ZStyle::current().pixelMetric(ZStyle::PM_LabelWrapWidth)));
    EXPECT_TRUE(label.hasHeightForWidth());
    EXPECT_GT(label.heightForWidth(100), label.heightForWidth(200));
    EXPECT_EQ(label.heightForWidth(100), doc->size(100).height());
    label.setIndent(6);
    // The indent is taken off the width before wrapping: 106 - 6 leaves the same 100 as above.
    EXPECT_EQ(label.heightForWidth(106), doc->size(100).height());
    EXPECT_EQ(label.minimumSizeHint().width(), doc->minimumWidth() + 6);

    QLabel shortText("<qt>Hi <b>there</b></qt>", &top);
    // Tags take no room and bold is no wider in this font, so 8 characters give 56 x 13.
    EXPECT_EQ(shortText.sizeHint(), QSize(8 * a, lineHeight));
}

// The about box: a row of picture and text at the top of a column, a spacer
// taking the rest.
TEST_F(RichLabelTest, AboutBoxArrangement) {
    // The geometry must come out the same whether the layout is filled after the widget got its
    // size or before, so both orders are run.
    for (bool sizedFirst : {false, true}) {
        SCOPED_TRACE(sizedFirst ? "content sized first" : "content sized last");
        QWidget content;
        if (sizedFirst) content.setGeometry(0, 0, 240, 280);
        auto* column = new QVBoxLayout(&content, 0, -1);
        auto* row = new QHBoxLayout(-1);
        row->setSpacing(4);
        row->setMargin(10);
        auto* image = new QLabel(&content);
        image->setPixmap(QPixmap(QString("")));
        image->setScaledContents(false);
        row->addWidget(image, 0, 0);
        auto* text = new QLabel(aboutText(credits), &content);
        row->addWidget(text, 1, 0);
        column->addLayout(row, 0);
        auto* spacer = new QSpacerItem(8, 8, QSizePolicy::Minimum, QSizePolicy::Expanding);
        column->addItem(spacer);
        if (!sizedFirst) content.setGeometry(0, 0, 240, 280);

        // Outer margin, empty picture, spacing and outer margin are taken off the width, which
        // leaves 216.
        const int textWidth = 240 - 10 - 0 - 4 - 10;
        const int textHeight = text->richText()->size(textWidth).height();
        // The wrapping at the label's real width needs more lines than the
        // size hint's, so the height must come from the real width.
        ASSERT_GT(textHeight, text->sizeHint().height());
        // The picture has no width but is still stretched to the row's height, and the spacing
        // after it is kept. That is why the text starts at 10 + 0 + 4 = 14.
        EXPECT_EQ(image->geometry(), QRect(10, 10, 0, textHeight));
        EXPECT_EQ(text->geometry(), QRect(14, 10, textWidth, textHeight));
        EXPECT_EQ(row->geometry(), QRect(0, 0, 240, textHeight + 20));
        // The row takes its text height plus two margins of 10; the expanding spacer gets all that
        // is left of the 280.
        EXPECT_EQ(spacer->geometry(), QRect(0, textHeight + 20, 240, 280 - textHeight - 20));
    }
}

// The save dialog: caption, a one-line field as tall as the caption, a list.
TEST_F(LabelTest, SaveDialogArrangement) {
    QWidget content;
    auto* column = new QVBoxLayout(&content, 0, -1);
    auto* caption = new QLabel("Filename to save:", &content);
    column->addWidget(caption, 0, 0);
    caption->setIndent(5);
    caption->setAutoResize(true);
    EXPECT_EQ(caption->size(), QSize(17 * a + 5, lineHeight));
    auto* field = new QWidget(&content);
    // The column holds only the caption at this point, so its hint is the caption's height of 13.
    // Reading it after the field or the list was added would give a different value.
    field->setFixedHeight(content.sizeHint().height());
    // The packed policy 455: expanding both ways.
    field->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    column->addWidget(field, 1, 0);
    auto* list = new SizedWidget(&content, {100, 100});
    column->addWidget(list, 1, 0);
    content.setGeometry(0, 0, 240, 250);

    EXPECT_EQ(field->height(), lineHeight);
    EXPECT_EQ(caption->geometry(), QRect(0, 0, 240, lineHeight));
    // The fixed height wins over the expanding policy and the stretch of 1. The column was made
    // with spacing -1, which here comes out as 6, so the field starts at 13 + 6 = 19.
    EXPECT_EQ(field->geometry(), QRect(0, lineHeight + 6, 240, lineHeight));
    // The list starts at 26 + 12 = 38 and takes the 212 rows the field cannot use.
    EXPECT_EQ(list->geometry(), QRect(0, 2 * lineHeight + 12, 240, 250 - 2 * lineHeight - 12));
    const QImage img = paintWidget(*caption);
    EXPECT_EQ(inkBounds(img).left(), 5);
}

TEST_F(LabelTest, ChangingTheTextLaysTheParentOutAgain) {
    QWidget content;
    content.setGeometry(0, 0, 100, 100);
    auto* column = new QVBoxLayout(&content, 0, 0);
    auto* label = new QLabel("one", &content);
    column->addWidget(label);
    auto* below = new SizedWidget(&content, {10, 10});
    column->addWidget(below);
    column->addStretch();
    // The lower widget's y is the label's height, as margin and spacing are 0. The checks below
    // use it to see each new layout without asking for one.
    EXPECT_EQ(below->y(), lineHeight);
    // In a layout the layout decides the size, auto-resize or not.
    label->setAutoResize(true);
    EXPECT_EQ(label->geometry(), QRect(0, 0, 100, lineHeight));
    label->setText("one\ntwo");
    EXPECT_EQ(below->y(), 2 * lineHeight + Block::Leading);
    label->setPixmap(solid(4, 30, Red));
    EXPECT_EQ(below->y(), 30);
    // An empty label has height 0, so the widget below moves to the very top.
    label->clear();
    EXPECT_EQ(below->y(), 0);
    label->setNum(42);
    EXPECT_EQ(label->text(), "42");
    EXPECT_EQ(below->y(), lineHeight);
    EXPECT_EQ(label->geometry(), QRect(0, 0, 100, lineHeight));
}

TEST_F(LabelTest, WrappedLabelInAColumnGetsTheHeightItNeedsAtItsWidth) {
    QWidget content;
    auto* column = new QVBoxLayout(&content, 0, 0);
    auto* label = new QLabel("aaa bbb ccc ddd", &content);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop | Qt::WordBreak);
    column->addWidget(label);
    auto* below = new SizedWidget(&content, {10, 10});
    column->addWidget(below);
    column->addStretch();
    // 49 px hold "aaa bbb" (7 cells) but not a third word, which would need 11.
    content.setGeometry(0, 0, 7 * a, 200);  // two words a line
    EXPECT_EQ(label->height(), 2 * lineHeight + Block::Leading);
    EXPECT_EQ(below->y(), 2 * lineHeight + Block::Leading);
    content.setGeometry(0, 0, 3 * a, 200);  // one word a line
    // Narrowing the parent alone must wrap again: four lines with three leadings between them.
    EXPECT_EQ(label->height(), 4 * lineHeight + 3 * Block::Leading);
}

}  // namespace
