// The list box: rows by position, the highlight moved by real key presses,
// scrolling, clicks, and rows replaced from inside the list's own
// notifications.
#include "ZListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "PixelProbes.h"
#include "QFontMetrics.h"
#include "QKeyEvent.h"
#include "QPainter.h"
#include "SignalLog.h"
#include "ZListBoxItem.h"
#include "ZStyle.h"

namespace {

using Texts = std::vector<std::string>;

// A list of ten whole rows in a parent that keeps every key reaching it.
class ListBoxTest : public OffscreenAppTest {
protected:
    // A list that does not start at the parent's top makes a mix-up of list and screen coordinates
    // show: every screen position is 40 pixels below its list position.
    static constexpr int ListTop = 40;
    static constexpr int VisibleRows = 10;

    void SetUp() override {
        OffscreenAppTest::SetUp();
        window = new QWidget();
        // The sink is the list's parent, so a key the list declines travels up to it and ends in
        // parent->keys; the key tests read that vector to see what was passed on.
        parent = new KeySink(window);
        parent->setGeometry(0, 0, 240, 320);
        list = new ZListBox("%I%M", parent, 0, ZSkinService::clsListBox);
        // The height is an exact multiple of the row height, so the last row in view ends on the
        // list's last pixel line and top row numbers work out as current - 10 + 1 when scrolling
        // down.
        list->setGeometry(0, ListTop, 240,
                          VisibleRows * ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight));
        window->show();
        // Key presses go to whatever holds the focus, so without this the tests would have to
        // focus the list themselves before each press.
        list->setFocus();
        log.watchList(list);
    }

    // Index -1 appends, so the rows end up in the order of the texts, after any rows already
    // there.
    void fill(const Texts& texts) {
        for (const auto& t : texts) list->insertItem(makeRow(list, t.c_str()), -1, true);
    }
    // The rows are appended, so in an empty list a row's text carries its own index: row 12 reads
    // "Row 12".
    void fillNumbered(int n) {
        for (int i = 0; i < n; ++i)
            list->insertItem(makeRow(list, ("Row " + std::to_string(i)).c_str()), -1, true);
    }
    // The centre of a row in screen coordinates.
    QPoint rowCentre(int index) const { return list->mapToGlobal(list->itemRect(index).center()); }
    // The row's area on the screen.
    QRect rowOnScreen(int index) const {
        // itemRect() is in list coordinates. Only the corner needs mapping, since the size is the
        // same on the screen.
        const QRect r = list->itemRect(index);
        return QRect(list->mapToGlobal(r.topLeft()), r.size());
    }
    // A row scrolled out has an empty rectangle, hence the first check. bottom() is the last pixel
    // line inside the rectangle, so with ten rows of height h the tenth has bottom 10h - 1, which
    // is below height() and counts as visible.
    bool rowWhollyVisible(int index) const {
        const QRect r = list->itemRect(index);
        return !r.isEmpty() && r.top() >= 0 && r.bottom() < list->height();
    }

    QWidget* window = nullptr;
    KeySink* parent = nullptr;
    // Tests that delete the list from a slot set this to null, so nothing later uses the dead
    // pointer.
    ZListBox* list = nullptr;
    SignalLog log;
};

TEST_F(ListBoxTest, InsertPutsTheRowAtItsPositionAndPastTheEndAppends) {
    struct Case {
        const char* what;
        Texts start;
        int index;
        Texts expected;
    };
    const Case cases[] = {
        {"-1 appends", {"a", "b", "c"}, -1, {"a", "b", "c", "new"}},
        {"the count appends", {"a", "b", "c"}, 3, {"a", "b", "c", "new"}},
        {"past the end appends", {"a", "b", "c"}, 7, {"a", "b", "c", "new"}},
        {"other negatives append", {"a", "b", "c"}, -5, {"a", "b", "c", "new"}},
        {"0 goes on top", {"a", "b", "c"}, 0, {"new", "a", "b", "c"}},
        {"middle", {"a", "b", "c"}, 1, {"a", "new", "b", "c"}},
        {"before the last", {"a", "b", "c"}, 2, {"a", "b", "new", "c"}},
        {"into an empty list", {}, 5, {"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one list, so each has to start from no rows, or the positions in the
        // table would mean something else.
        list->clear();
        fill(c.start);
        list->insertItem(makeRow(list, "new"), c.index, true);
        EXPECT_EQ(rowTexts(list), c.expected);
        EXPECT_EQ(list->count(), static_cast<int>(c.expected.size()));
    }
}

TEST_F(ListBoxTest, HeadingAndPathRowsLandWhereTheMainWindowPutsThem) {
    // The "Output file" heading goes in at 2 of a one-row list: it appends.
    list->insertItem(makeRow(list, "Input file", fileIcon()), 0, true);
    list->insertItem(makeRow(list, "Output file", folderIcon()), 2, true);
    EXPECT_EQ(rowTexts(list), (Texts{"Input file", "Output file"}));

    // A saved path before any opened one: 3 is past the end, so it appends.
    list->insertItem(makeRow(list, "/out/b.mp4"), 3, true);
    EXPECT_EQ(rowTexts(list), (Texts{"Input file", "Output file", "/out/b.mp4"}));

    // Opened paths go in at 1; the newest sits right under the heading.
    list->insertItem(makeRow(list, "/in/a.3gp"), 1, true);
    // The first path goes in at 1 and pushes "Output file" to 2; the second also takes 1 and
    // pushes the first path to 2 and the heading to 3.
    list->insertItem(makeRow(list, "/in/z.3gp"), 1, true);
    EXPECT_EQ(rowTexts(list),
              (Texts{"Input file", "/in/z.3gp", "/in/a.3gp", "Output file", "/out/b.mp4"}));
}

TEST_F(ListBoxTest, RowsAreInsertedOnceAndNullIsIgnored) {
    fill({"a", "b"});
    ZListBoxItem* a = list->item(0);
    // The row is already at 0 and asks for 1. If insertion moved rows or added them twice, the
    // order or the number of texts below would change.
    list->insertItem(a, 1, true);
    list->insertItem(nullptr, 0, true);
    EXPECT_EQ(rowTexts(list), (Texts{"a", "b"}));

    // A row of one list cannot be put into a second one as well.
    auto* other = new ZListBox("%I%M", window);
    // The row was built for the first list and is in it, so the second list must refuse it and
    // leave its listBox() as it was.
    other->insertItem(a, -1, true);
    EXPECT_EQ(other->count(), 0);
    EXPECT_EQ(a->listBox(), list);
    delete other;
}

TEST_F(ListBoxTest, ItemAndIndexLookUpRows) {
    fill({"a", "b", "c"});
    EXPECT_EQ(list->item(-1), nullptr);
    EXPECT_EQ(list->item(3), nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(list->item(i), nullptr);
        // index() is the inverse of item(): looking up the row found at i has to give i again.
        EXPECT_EQ(list->index(list->item(i)), i);
        EXPECT_TRUE(list->item(i)->isInserted());
    }
    // Being constructed with a list does not put a row in it; only insertItem() does. This one
    // therefore has no index although it names the list.
    ZListBoxItem notInserted(list, "%I%M");
    EXPECT_EQ(list->index(&notInserted), -1);
    EXPECT_EQ(list->index(nullptr), -1);
}

TEST_F(ListBoxTest, ARowKeepsItsOwnCopyOfItsIconAndItsTexts) {
    QPixmap icon = swatch(16, 0xff3060c0u);
    ZListBoxItem* row = makeRow(list, "Input file", icon);
    // With "%I%M", column 0 holds the icon and column 1 the text. This adds a second text to
    // column 1, so sub-item 0 is "Input file" and sub-item 1 is "second".
    row->appendSubItem(1, "second", true, nullptr);
    list->insertItem(row, -1, true);

    // Painting on the caller's pixmap afterwards leaves the row's copy alone.
    icon.fill(QColor(255, 0, 0));
    EXPECT_EQ(row->pixmap(0).image().pixel(3, 3), 0xff3060c0u);

    EXPECT_EQ(row->getSubItemText(1, 0, true), "Input file");
    EXPECT_EQ(row->getSubItemText(1, 0, false), "Input file");
    EXPECT_EQ(row->getSubItemText(1, 1, false), "second");
    // Anything that does not exist gives a null value and not a failure: a third text in column 1,
    // a text in the icon column, and a column beyond the last. The pixmap checks below do the same
    // for a text column and a missing column.
    EXPECT_TRUE(row->getSubItemText(1, 2, false).isNull());
    EXPECT_TRUE(row->getSubItemText(0, 0, false).isNull());
    EXPECT_TRUE(row->getSubItemText(9, 0, false).isNull());
    EXPECT_TRUE(row->pixmap(1).isNull());
    EXPECT_TRUE(row->pixmap(7).isNull());
}

TEST_F(ListBoxTest, ItemTypesDeclareTheColumns) {
    struct Case {
        const char* type;
        std::vector<bool> iconColumns;
    };
    const Case cases[] = {
        {"%I%M", {true, false}},          {"%M", {false}},
        {"%I%M%M", {true, false, false}}, {"", {true, false}},  // no column at all: the usual row
        {"garbage", {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ZListBoxItem row(list, c.type);
        // This has to stop the test on a mismatch, because the loop below uses the row's column
        // count to index the expected vector.
        ASSERT_EQ(row.columnCount(), static_cast<int>(c.iconColumns.size()));
        for (int i = 0; i < row.columnCount(); ++i)
            EXPECT_EQ(row.isIconColumn(i), c.iconColumns[static_cast<size_t>(i)]) << "column " << i;
    }
}

TEST_F(ListBoxTest, UpAndDownMoveTheHighlightAndEnterSelectsIt) {
    fill({"a", "b", "c"});
    ASSERT_EQ(list->currentItem(), -1);
    struct Step {
        int key;
        int current;
        Texts events;  // what this key made the list report
    };
    // The steps are one continuous sequence: each starts from the highlight the previous one left,
    // so moving or adding a step changes what the later ones should expect.
    const Step steps[] = {
        {Qt::Key_Down, 0, {"highlighted(0)"}},  // nothing highlighted: the top row
        {Qt::Key_Down, 1, {"highlighted(1)"}},
        {Qt::Key_Down, 2, {"highlighted(2)"}},
        {Qt::Key_Down, 2, {}},  // stops at the last row
        {Qt::Key_Up, 1, {"highlighted(1)"}},
        {Qt::Key_Return, 1, {"selected(1)"}},
        {Qt::Key_Enter, 1, {"selected(1)"}},
        {Qt::Key_Up, 0, {"highlighted(0)"}},
        {Qt::Key_Up, 0, {}},  // stops at the first row
        {Qt::Key_End, 2, {"highlighted(2)"}},
        {Qt::Key_Home, 0, {"highlighted(0)"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        // Dropping the earlier reports lets the comparison below show what this key alone caused,
        // including that a key at either end of the list caused nothing.
        log.events.clear();
        press(s.key);
        EXPECT_EQ(list->currentItem(), s.current);
        EXPECT_EQ(log.events, s.events);
    }
    // This covers the keys that changed nothing too: Down on the last row and Up on the first are
    // still consumed by the list and do not reach the parent.
    EXPECT_TRUE(parent->keys.empty()) << "the list passed on a key it uses";
}

TEST_F(ListBoxTest, UpWithNothingHighlightedTakesTheTopRowInView) {
    fillNumbered(30);
    // With 30 rows and ten in view the top row can be at most 20, so 12 is a position the list can
    // really hold. Up must then pick 12, not row 0 and not the last row.
    list->setTopItem(12);
    press(Qt::Key_Up);
    EXPECT_EQ(log.highlightedRows(), std::vector<int>{12});
}

TEST_F(ListBoxTest, EnterSelectsNothingWithoutAHighlightOrWhileHeld) {
    fill({"a", "b"});
    press(Qt::Key_Return);
    EXPECT_TRUE(log.selectedRows().empty());
    press(Qt::Key_Down);
    // hold() sends one press followed by the given number of repeats, so Enter arrives five times
    // here and only the first may select.
    hold(Qt::Key_Return, 4);
    EXPECT_EQ(log.selectedRows(), std::vector<int>{0});
}

TEST_F(ListBoxTest, HeldDownKeepsMoving) {
    fillNumbered(20);
    // The first press highlights row 0 and each of the five repeats moves one row on, which ends
    // at row 5 with six reports.
    hold(Qt::Key_Down, 5);
    EXPECT_EQ(list->currentItem(), 5);
    EXPECT_EQ(log.highlightedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ListBoxTest, KeysTheListDoesNotUseGoToItsParent) {
    fill({"a", "b"});
    press(Qt::Key_Down);
    const int passed[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_F1, Qt::Key_F2, Qt::Key_Escape, '5'};
    for (int key : passed) press(key);
    // The comparison is on the whole vector, so each key has to arrive exactly once and in the
    // order it was pressed.
    EXPECT_EQ(parent->keys, std::vector<int>(std::begin(passed), std::end(passed)));
    EXPECT_EQ(list->currentItem(), 0);
    // The single report comes from the Down at the start; none of the passed keys may add one.
    EXPECT_EQ(log.events, Texts{"highlighted(0)"});
}

TEST_F(ListBoxTest, HighlightedSlotReadsTheRowItNames) {
    fill({"Input file", "Output file"});
    std::vector<std::string> seen;
    log.onHighlighted = [&](int index) {
        // The list has to update its current row before it emits, because a slot may look the row
        // up through the list instead of through its argument.
        EXPECT_EQ(list->currentItem(), index);
        ASSERT_NE(list->item(index), nullptr);
        seen.push_back(list->item(index)->getSubItemText(1, 0, true).utf8());
    };
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // A highlight set from code is reported just like one moved by a key, and before
    // setCurrentItem() returns.
    list->setCurrentItem(0);
    EXPECT_EQ(seen, (Texts{"Input file", "Output file", "Input file"}));
}

TEST_F(ListBoxTest, SetCurrentItemReportsOnlyRealMoves) {
    fill({"a", "b", "c"});
    list->setCurrentItem(2);
    // Three calls that change nothing: the row already highlighted, an index equal to the count,
    // and a negative other than -1. The highlight stays on 2 and only the first call is in the
    // log.
    list->setCurrentItem(2);
    list->setCurrentItem(3);
    list->setCurrentItem(-7);
    EXPECT_EQ(log.events, Texts{"highlighted(2)"});
    EXPECT_EQ(list->currentItem(), 2);
    // -1 is the one negative that is accepted: it takes the highlight away, and does so without a
    // report, so the log still has one entry.
    list->setCurrentItem(-1);
    EXPECT_EQ(list->currentItem(), -1);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(ListBoxTest, TheHighlightStaysOnItsRowWhileRowsComeAndGo) {
    fill({"a", "b", "c"});
    list->setCurrentItem(1);
    log.events.clear();

    // The highlight belongs to the row "b", not to the number 1. A row inserted above shifts it to
    // 2, one appended below leaves it, and removing the top row brings it back to 1.
    list->insertItem(makeRow(list, "top"), 0, true);
    EXPECT_EQ(list->currentItem(), 2);
    list->insertItem(makeRow(list, "end"), -1, true);
    EXPECT_EQ(list->currentItem(), 2);
    list->removeItem(0);
    EXPECT_EQ(list->currentItem(), 1);
    EXPECT_EQ(list->item(list->currentItem())->getSubItemText(1, 0), "b");

    delete list->item(0);  // a row deleted by hand leaves its list
    EXPECT_EQ(rowTexts(list), (Texts{"b", "c", "end"}));
    EXPECT_EQ(list->currentItem(), 0);

    // When the highlighted row goes, no neighbour inherits the highlight; the list is back to
    // having none.
    list->removeItem(0);  // the highlighted row itself
    EXPECT_EQ(list->currentItem(), -1);
    EXPECT_EQ(rowTexts(list), (Texts{"c", "end"}));
    // The index changed several times above, but no call moved the highlight to another row, so
    // nothing is reported.
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ListBoxTest, AfterClearTheFirstDownHighlightsRowZero) {
    fillNumbered(40);
    list->setCurrentItem(35);
    // The list has to be scrolled before it is cleared, or the check that clear() resets the top
    // row would pass without testing anything.
    ASSERT_GT(list->topItem(), 0);
    list->clear();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentItem(), -1);
    EXPECT_EQ(list->topItem(), 0);

    press(Qt::Key_Down);  // an empty list: nothing to highlight
    EXPECT_EQ(list->currentItem(), -1);
    fill({"..", "docs"});
    // The log still holds the report for row 35 from before the clear, which would spoil the
    // comparison below.
    log.events.clear();
    press(Qt::Key_Down);
    EXPECT_EQ(log.events, Texts{"highlighted(0)"});
}

TEST_F(ListBoxTest, TheHighlightedRowStaysInViewInALongList) {
    fillNumbered(500);
    ASSERT_EQ(list->numItemsVisible(), VisibleRows);

    // The first press only reaches row 0, so 30 presses end at row 29. With ten rows in view the
    // smallest scroll that shows it puts 29 - 10 + 1 = 20 on top.
    for (int i = 0; i < 30; ++i) press(Qt::Key_Down);
    EXPECT_EQ(list->currentItem(), 29);
    EXPECT_EQ(list->topItem(), 20);  // scrolled as little as needed
    EXPECT_TRUE(rowWhollyVisible(29));
    // Row 19 is the one just above the view. Rows out of view have an empty rectangle, which
    // rowWhollyVisible() relies on.
    EXPECT_TRUE(list->itemRect(19).isEmpty());

    // The painted frame agrees: the highlight is on the bottom row.
    const QRgb lit = ZStyle::current().color(ZStyle::Highlight).rgb();
    const QImage& shot = frame();
    const QRect bottomRow = rowOnScreen(29);
    EXPECT_EQ(bottomRow.bottom(),
              ListTop + VisibleRows * ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight) - 1);
    // The text covers part of the row in another colour, so more than half the area is asked for
    // and not all of it. The row above must have no highlight pixel, which shows that the old
    // highlight was painted over.
    EXPECT_GT(countNearColor(shot, bottomRow, lit), bottomRow.width() * bottomRow.height() / 2);
    EXPECT_EQ(countNearColor(shot, rowOnScreen(28), lit), 0);

    press(Qt::Key_End);
    EXPECT_EQ(list->currentItem(), 499);
    // The last full view of 500 rows starts at 500 - 10 = 490.
    EXPECT_EQ(list->topItem(), 490);
    EXPECT_TRUE(rowWhollyVisible(499));

    // Up goes to row 498, which is still in view, so it is Home that has to scroll all the way
    // back.
    press(Qt::Key_Up);
    press(Qt::Key_Home);
    EXPECT_EQ(list->topItem(), 0);
    EXPECT_TRUE(rowWhollyVisible(0));
}

TEST_F(ListBoxTest, AnyWalkThroughALongListKeepsTheHighlightInView) {
    fillNumbered(500);
    const int walk[] = {Qt::Key_Next, Qt::Key_Down, Qt::Key_Next, Qt::Key_Up, Qt::Key_Prior,
                        Qt::Key_Next, Qt::Key_Next, Qt::Key_Up,   Qt::Key_Up, Qt::Key_Down};
    int previous = -1;
    for (int round = 0; round < 12; ++round)
        for (int key : walk) {
            press(key);
            const int current = list->currentItem();
            ASSERT_GE(current, 0);
            ASSERT_TRUE(rowWhollyVisible(current))
                << "row " << current << " out of view, top " << list->topItem();
            // A page step is one row less than the view, so a row stays in common: from 8 it goes
            // to 17. The min covers the end of the list. The very first key has no previous row to
            // measure from and is left out.
            if (key == Qt::Key_Next && previous >= 0) {
                EXPECT_EQ(current, std::min(499, previous + VisibleRows - 1));
            }
            previous = current;
        }
    // Each round has four page steps down against one up. Without real progress the visibility
    // checks above would only have covered rows near the top.
    EXPECT_GT(list->currentItem(), 100);  // the walk did get far down

    // A smaller view still shows the highlighted row.
    list->setGeometry(0, ListTop, 240,
                      3 * ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight) + 5);
    // The new height holds three whole rows and 5 pixels of a fourth. The resize itself has to
    // scroll, and a row showing only in those 5 pixels would not count as visible.
    EXPECT_TRUE(rowWhollyVisible(list->currentItem()));
}

TEST_F(ListBoxTest, TheScrollIndicatorShowsWhereTheViewIs) {
    // The strip is the rightmost part of the 240 pixel wide list, in screen coordinates because it
    // is compared with the painted frame.
    const QRect strip(240 - ZStyle::current().pixelMetric(ZStyle::PM_ListScrollIndicatorWidth),
                      ListTop, ZStyle::current().pixelMetric(ZStyle::PM_ListScrollIndicatorWidth),
                      VisibleRows * ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight));
    const QRgb thumb = ZStyle::current().color(ZStyle::Frame).rgb();
    const QRect upper(strip.x(), strip.y(), strip.width(), 20);
    // bottom() is the last line inside the strip, so starting 19 lines above it gives exactly 20
    // lines, the same as the upper probe.
    const QRect lower(strip.x(), strip.bottom() - 19, strip.width(), 20);

    fill({"a", "b"});
    EXPECT_EQ(countNearColor(frame(), strip, thumb), 0) << "a short list needs no indicator";

    list->clear();
    fillNumbered(100);
    const QImage atTop = frame();
    // Every pixel of the probe has to match, so the thumb must be as wide as the strip and at
    // least 20 pixels tall, however small a part of the rows is in view.
    EXPECT_EQ(countNearColor(atTop, upper, thumb), upper.width() * upper.height());
    EXPECT_EQ(countNearColor(atTop, lower, thumb), 0);

    press(Qt::Key_End);
    const QImage atEnd = frame();
    EXPECT_EQ(countNearColor(atEnd, upper, thumb), 0);
    EXPECT_EQ(countNearColor(atEnd, lower, thumb), lower.width() * lower.height());
}

TEST_F(ListBoxTest, TheHighlightIsStrongWithTheFocusAndFaintWithout) {
    fill({"a", "b"});
    press(Qt::Key_Down);
    // The probe sits close to the row's top left corner, where the row's plain background shows
    // rather than its text.
    const QPoint probe = rowOnScreen(0).topLeft() + QPoint(1, 2);
    const QRgb focused = frame().pixel(probe.x(), probe.y());
    EXPECT_EQ(focused, ZStyle::current().color(ZStyle::Highlight).rgb());

    list->clearFocus();
    const QRgb faint = frame().pixel(probe.x(), probe.y());
    EXPECT_NE(faint, focused);
    EXPECT_NE(faint, ZStyle::current().color(ZStyle::Window).rgb());
    // Still the highlight's hue: lighter, but warmer than the background.
    EXPECT_GT(qRed(faint), qBlue(faint) + 30);

    const QRgb otherRow = frame().pixel(
        probe.x(), probe.y() + ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight));
    EXPECT_EQ(otherRow, ZStyle::current().color(ZStyle::Window).rgb());
}

// Rightmost column with dark ink inside r, and how tall the ink is there.
std::pair<int, int> rightmostInk(const QImage& img, const QRect& r) {
    // Columns are scanned from the right and the first one with a dark pixel wins. The height runs
    // from its topmost to its lowest dark pixel, gaps included: dark pixels at y 5 and 9 give 5.
    // An area without ink gives -1 and 0.
    for (int x = r.right(); x >= r.left(); --x) {
        int top = -1, bottom = -1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGreen(img.pixel(x, y)) < 140) {
                if (top < 0) top = y;
                bottom = y;
            }
        if (top >= 0) return {x, bottom - top + 1};
    }
    return {-1, 0};
}

TEST_F(ListBoxTest, ALongTextEndsInAnEllipsisInsideItsRow) {
    fill({"HHHH", std::string(80, 'H')});
    frame();
    const QImage& shot = frame();
    // The separator at the bottom of a row would count as ink and could be taken for the end of
    // the text, so the last two lines are cut off.
    const QRect shortRow = rowOnScreen(0).adjusted(0, 0, 0, -2);  // not the separator
    const QRect longRow = rowOnScreen(1).adjusted(0, 0, 0, -2);

    // Letters end in a full-height stroke...
    const auto [shortX, shortHeight] = rightmostInk(shot, shortRow);
    ASSERT_GT(shortX, 0);
    EXPECT_GE(shortHeight, 7);
    // ...the shortened text in the low dots of the ellipsis, near the edge
    // and not on it.
    const auto [longX, longHeight] = rightmostInk(shot, longRow);
    // The height tells what the text ends in: an H gives a stroke of at least 7 pixels, the dots
    // at most 3.
    EXPECT_LE(longHeight, 3);
    // The last ink has to lie between 19 and 4 pixels from the row's right edge: the text uses the
    // width it has, yet keeps a margin.
    EXPECT_GT(longX, longRow.right() - 20);
    EXPECT_LE(longX, longRow.right() - 4);
}

// A row that counts how often it is painted.
class CountingRow : public ZListItem {
public:
    // The counter belongs to the test and is only pointed to, so it has to outlive every paint of
    // the row. The pointer also lets the const paint() below change the count.
    explicit CountingRow(ZListBox* list, int* paints) : ZListItem(list), paints_(paints) {}
    void paint(QPainter&, const QRect&, bool) const override { ++*paints_; }

private:
    int* paints_;
};

TEST_F(ListBoxTest, AHundredThousandRowsPaintOnlyTheRowsInView) {
    int paints = 0;
    constexpr int Rows = 100000;
    for (int i = 0; i < Rows; ++i) list->insertItem(new CountingRow(list, &paints), -1, true);
    ASSERT_EQ(list->count(), Rows);
    // item() gives only rows that are a ZListBoxItem and null for other kinds, while listItem()
    // gives any row. Null from item() therefore does not mean that the index is out of range.
    EXPECT_EQ(list->item(5), nullptr);  // not a ZListBoxItem
    EXPECT_NE(list->listItem(5), nullptr);

    // The jump to the middle scrolls 50000 rows at once, and the next frame still may not paint
    // more than the ten rows in view.
    list->setCurrentItem(Rows / 2);
    frame();
    EXPECT_GT(paints, 0);
    EXPECT_LE(paints, VisibleRows);

    // Reset so that the frame at the end of the list is measured by itself.
    paints = 0;
    press(Qt::Key_End);
    frame();
    EXPECT_GT(paints, 0);
    EXPECT_LE(paints, VisibleRows);
    EXPECT_EQ(list->topItem(), Rows - VisibleRows);

    list->clear();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ListBoxTest, APressOnARowHighlightsItAndReportsTheClick) {
    fill({"a", "b", "c"});
    // The fixture gave the list the focus; taking it away first makes the check below show that
    // the click brings it back.
    list->clearFocus();
    click(rowCentre(2));
    // The order matters to receivers: the highlight is already on the clicked row when clicked is
    // emitted.
    EXPECT_EQ(log.events, (Texts{"highlighted(2)", "clicked"}));
    ASSERT_EQ(log.clickedItems().size(), 1u);
    EXPECT_EQ(log.clickedItems()[0], list->item(2));
    EXPECT_TRUE(list->hasFocus());

    // The highlighted row again: only the click; below the rows: nothing.
    log.events.clear();
    click(rowCentre(2));
    // Three rows are filled and this point is at the top of the sixth row's place, inside the list
    // but on no row.
    click(list->mapToGlobal(
        QPoint(100, 5 * ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight))));
    EXPECT_EQ(log.events, Texts{"clicked"});
    EXPECT_TRUE(log.selectedRows().empty()) << "a click is not also a selection";
}

// What the directory browser does: list the chosen row's "directory" in
// place of the current rows, from inside the notification.
void listDirectory(ZListBox* list, const std::string& name) {
    // The name must not depend on the row it was read from, since that row leaves the list here.
    list->clear();
    list->insertItem(makeRow(list, (name + "/x").c_str(), folderIcon()), -1, true);
    list->insertItem(makeRow(list, (name + "/y").c_str(), fileIcon()), -1, true);
    // The parent entry goes in last but at 0, which pushes the other two down: "..", then name/x,
    // then name/y.
    list->insertItem(makeRow(list, "..", folderIcon()), 0, true);
}

TEST_F(ListBoxTest, ASelectedSlotMayReplaceEveryRow) {
    fill({"docs", "music"});
    log.onSelected = [&](int index) {
        listDirectory(list, list->item(index)->getSubItemText(1, 0, false).utf8());
    };
    // A second receiver, connected later, still runs and finds the new rows.
    SignalLog later;
    EXPECT_TRUE(later.selected.watch(list, SIGNAL(selected(int))));
    std::string laterSaw;
    // Row 1 is read from the list, not from the argument, so it shows what the first slot left
    // there: "music/x".
    later.onSelected = [&](int) { laterSaw = list->item(1)->getSubItemText(1, 0).utf8(); };

    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // Two Downs reach row 1, "music", and its listing replaces the rows while the list is still in
    // the middle of its key handling.
    press(Qt::Key_Return);
    EXPECT_EQ(rowTexts(list), (Texts{"..", "music/x", "music/y"}));
    EXPECT_EQ(laterSaw, "music/x");
    EXPECT_EQ(list->currentItem(), -1);

    log.events.clear();
    // The highlight went with the old rows, so Down starts again at row 0. Row 1 is now "music/x",
    // and the slot is still connected and lists that one in turn.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(log.events, (Texts{"highlighted(0)", "highlighted(1)", "selected(1)"}));
    EXPECT_EQ(rowTexts(list), (Texts{"..", "music/x/x", "music/x/y"}));
}

TEST_F(ListBoxTest, AClickedSlotMayReplaceEveryRowAndTheItemStaysReadable) {
    fill({"docs", "music", "video"});
    log.onClicked = [&](ZListBoxItem* item) {
        listDirectory(list, item->getSubItemText(1, 0, false).utf8());
    };
    // Connected after the slot that clears: the row it is given has left
    // the list but may still be read until the notification is over.
    SignalLog later;
    EXPECT_TRUE(later.clicked.watch(list, SIGNAL(clicked(ZListBoxItem*))));
    std::string laterSaw;
    // Starts as true so that the check below also fails if the later slot never runs.
    bool laterFoundItInList = true;
    later.onClicked = [&](ZListBoxItem* item) {
        laterSaw = item->getSubItemText(1, 0, false).utf8();
        laterFoundItInList = list->index(item) >= 0;
    };

    click(rowCentre(1));
    EXPECT_EQ(log.events, (Texts{"highlighted(1)", "clicked"}));
    EXPECT_EQ(laterSaw, "music");
    EXPECT_FALSE(laterFoundItInList);
    EXPECT_EQ(rowTexts(list), (Texts{"..", "music/x", "music/y"}));

    // One listing per click, and the new rows answer clicks in turn.
    click(rowCentre(2));
    // Row 2 of the first listing was "music/y", so a second listing made by the same click, or a
    // click answered by an old row, would give other names here.
    EXPECT_EQ(rowTexts(list), (Texts{"..", "music/y/x", "music/y/y"}));
    EXPECT_TRUE(log.selectedRows().empty());
    frame();  // and paint what is there now
}

TEST_F(ListBoxTest, AHighlightSlotThatEmptiesTheListCancelsTheClick) {
    fill({"a", "b"});
    // The press first highlights the row and then reports the click. With the row gone after the
    // first report there is nothing left to report as clicked.
    log.onHighlighted = [&](int) { list->clear(); };
    click(rowCentre(1));
    EXPECT_EQ(log.events, Texts{"highlighted(1)"});
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ListBoxTest, ASlotMayDeleteTheListItself) {
    fill({"a", "b"});
    // The list is deleted while its own key handler is still on the stack, so the handler may not
    // touch any member once the signal has been emitted. Clearing the pointer keeps the fixture
    // from using the dead list.
    log.onSelected = [&](int) {
        delete list;
        list = nullptr;
    };
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(log.events, (Texts{"highlighted(0)", "selected(0)"}));
    press(Qt::Key_Down);  // nothing left to take it
}

TEST_F(ListBoxTest, AClickedSlotMayDeleteTheListItself) {
    fill({"a", "b"});
    const QPoint where = rowCentre(0);
    // As with the keys, but through the mouse handler, and the deletion also takes the very row
    // that was passed to the slot.
    log.onClicked = [&](ZListBoxItem*) {
        delete list;
        list = nullptr;
    };
    click(where);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(log.events, (Texts{"highlighted(0)", "clicked"}));
}

TEST_F(ListBoxTest, TheListDeclaresItsSignalsAndSlots) {
    const QMetaObject* meta = list->metaObject();
    EXPECT_STREQ(meta->className(), "ZListBox");
    EXPECT_STREQ(meta->superClassName(), "QWidget");
    // Connections made with SIGNAL() and SLOT() find their target by this text at run time, so a
    // changed signature would still compile and only the connection would fail.
    for (const char* s : {"highlighted(int)", "selected(int)", "clicked(ZListBoxItem*)"})
        EXPECT_NE(meta->findSignal(s), nullptr) << s;
    EXPECT_NE(meta->findSlot("clear()"), nullptr);
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);

    // clear() as a slot, reached through a connection.
    fill({"a"});
    // Sender and receiver are the same list, so clear() runs inside the list's own emission.
    EXPECT_TRUE(QObject::connect(list, SIGNAL(selected(int)), list, SLOT(clear())));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(list->count(), 0);
}

}  // namespace

// Where a row's text loses characters when it is too wide: a path keeps its
// file name, a name keeps its end.
TEST(ListRowText, LongPathsLoseFoldersInTheMiddleAndKeepTheFileName) {
    const QFont font;
    const QFontMetrics fm(font);
    const QString path = "/var/tmp/win-r2/media/clip.mp4";
    // Widths are measured from the expected strings with the same font, so the cases ask for an
    // exact fit without fixed pixel numbers.
    auto w = [&](const char* utf8) { return fm.width(QString::fromUtf8(utf8)); };
    // A text at its full width stays whole in either mode. Three pixels more than a shortened path
    // needs changes nothing, because no further folder fits into them. As the width shrinks,
    // folders next to the ellipsis go first and the file name stays.
    struct Case {
        QString text;
        int width;
        ZListBoxItem::TextElide elide;
        const char* expect;  // UTF-8
    } cases[] = {
        {path, fm.width(path), ZListBoxItem::ElidePath, "/var/tmp/win-r2/media/clip.mp4"},
        {path, fm.width(path), ZListBoxItem::ElideEnd, "/var/tmp/win-r2/media/clip.mp4"},
        {path, w("/var/tmp/\u2026/media/clip.mp4"), ZListBoxItem::ElidePath,
         "/var/tmp/\u2026/media/clip.mp4"},
        {path, w("/var/tmp/\u2026/media/clip.mp4") + 3, ZListBoxItem::ElidePath,
         "/var/tmp/\u2026/media/clip.mp4"},
        {path, w("/\u2026/clip.mp4"), ZListBoxItem::ElidePath, "/\u2026/clip.mp4"},
        {path, w("/var/\u2026/clip.mp4"), ZListBoxItem::ElidePath, "/var/\u2026/clip.mp4"},
        {"//clip.mp4", w("//clip.mp4"), ZListBoxItem::ElidePath, "//clip.mp4"},
    };
    for (const auto& c : cases) {
        const QString out = ZListBoxItem::elided(font, c.text, c.width, c.elide);
        EXPECT_EQ(out.utf8(), c.expect) << c.width;
        // Whatever was cut, the result including its ellipsis has to fit the width that was asked
        // for.
        EXPECT_LE(fm.width(out), c.width);
    }

    // Too narrow even for the file name: its middle goes, its end stays.
    const QString tight =
        ZListBoxItem::elided(font, "/media/a-rather-long-file-name.mp4",
                             w("\u2026/a-rat\u2026.mp4"), ZListBoxItem::ElidePath);
    // Only the start and the end are fixed: how many letters fit around the ellipsis depends on
    // their widths in the font.
    EXPECT_TRUE(tight.startsWith(QString::fromUtf8("\u2026/a"))) << tight.utf8();
    EXPECT_TRUE(tight.endsWith(".mp4")) << tight.utf8();
    EXPECT_LE(fm.width(tight), w("\u2026/a-rat\u2026.mp4"));

    // Names: the middle goes, the extension stays; the default cuts the end.
    const QString name = "holiday-at-the-beach-2007-part-two.mp4";
    // Half the full width forces a cut in both modes below, whatever the font.
    const int narrow = fm.width(name) / 2;
    const QString middle = ZListBoxItem::elided(font, name, narrow, ZListBoxItem::ElideMiddle);
    EXPECT_TRUE(middle.startsWith("holi") && middle.endsWith("two.mp4")) << middle.utf8();
    EXPECT_TRUE(middle.contains(QString::fromUtf8("\u2026")));
    EXPECT_LE(fm.width(middle), narrow);
    const QString end = ZListBoxItem::elided(font, name, narrow, ZListBoxItem::ElideEnd);
    EXPECT_TRUE(end.startsWith("holi") && end.endsWith(QString::fromUtf8("\u2026"))) << end.utf8();
}

// A list that keeps its rows' texts itself and inserts the rows as keys; it
// counts the row objects it is asked to build.
class KeyedList : public ZListBox {
public:
    explicit KeyedList(QWidget* parent) : ZListBox("%I%M", parent) {}
    // Keys run upwards with the position: addKeys(1, 100000, 3) puts 100000, 100001 and 100002 at
    // rows 1, 2 and 3.
    void addKeys(int index, size_t first, size_t n) { insertKeyedRows(index, first, n); }
    size_t keyOf(int index) const { return rowKey(index); }
    std::vector<size_t> built;

protected:
    // The base class calls this when it needs the row object for a key. The list of keys shows
    // when that happened, and the key in the text lets a test tell which one a row was built from.
    ZListItem* makeItem(size_t key) override {
        built.push_back(key);
        return makeRow(this, ("key " + std::to_string(key)).c_str());
    }
};

TEST_F(ListBoxTest, KeyedRowsAreBuiltOnlyWhenShownOrAskedFor) {
    auto* keyed = new KeyedList(parent);
    keyed->setGeometry(0, ListTop, 240,
                       VisibleRows * ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight));
    constexpr size_t Rows = 100000;
    keyed->insertItem(makeRow(keyed, "first"), -1, true);
    keyed->addKeys(-1, 0, Rows);
    keyed->insertItem(makeRow(keyed, "last"), -1, true);
    ASSERT_EQ(keyed->count(), static_cast<int>(Rows) + 2);
    // Inserting only records the keys; the two rows inserted as objects do not go through
    // makeItem() and are not counted.
    EXPECT_TRUE(keyed->built.empty());
    // A row inserted as an object has no key, which is reported as the largest size_t. The object
    // at row 0 also shifts the keys by one, so row 7 has key 6.
    EXPECT_EQ(keyed->keyOf(0), static_cast<size_t>(-1));
    EXPECT_EQ(keyed->keyOf(7), 6u);

    // Painting builds the rows in view and no more.
    window->show();
    keyed->setFocus();
    frame();
    // Ten rows are in view, but the top one was inserted as an object, which leaves nine to build.
    EXPECT_EQ(keyed->built.size(), static_cast<size_t>(VisibleRows - 1));
    // Asked for by index far below, after scrolling to the end.
    press(Qt::Key_End);
    frame();
    EXPECT_EQ(keyed->currentItem(), static_cast<int>(Rows) + 1);
    EXPECT_EQ(keyed->topItem(), static_cast<int>(Rows) + 2 - VisibleRows);
    ASSERT_NE(keyed->item(50000), nullptr);
    EXPECT_EQ(keyed->item(50000)->getSubItemText(1, 0, false), "key 49999");
    EXPECT_EQ(keyed->item(static_cast<int>(Rows))->getSubItemText(1, 0, false), "key 99999");
    EXPECT_EQ(keyed->item(static_cast<int>(Rows) + 1)->getSubItemText(1, 0, false), "last");
    // A built row is kept: asking again builds nothing, and the row knows
    // its place.
    const size_t builtSoFar = keyed->built.size();
    // Nine rows were built at the top, nine at the end, where "last" is an object already, and one
    // for row 50000: 19, within the limit of 21.
    EXPECT_LE(builtSoFar, static_cast<size_t>(2 * VisibleRows + 1));
    ZListBoxItem* middle = keyed->item(50000);
    EXPECT_EQ(keyed->item(50000), middle);
    EXPECT_EQ(keyed->index(middle), 50000);
    EXPECT_EQ(keyed->keyOf(50000), 49999u);
    EXPECT_EQ(keyed->built.size(), builtSoFar);

    // Keys inserted before the highlight keep it on its row.
    keyed->addKeys(1, Rows, 3);
    // The highlight was on the last row, 100001, and three rows went in above it. The built row in
    // the middle moves by the same three.
    EXPECT_EQ(keyed->currentItem(), static_cast<int>(Rows) + 4);
    EXPECT_EQ(keyed->index(middle), 50003);
    EXPECT_EQ(keyed->item(2)->getSubItemText(1, 0, false), "key 100001");

    // Removing a row never built builds nothing.
    const size_t before = keyed->built.size();
    keyed->removeItem(10);
    EXPECT_EQ(keyed->built.size(), before);
    // 100002 rows at first, three keys added and one row removed leave 100004.
    EXPECT_EQ(keyed->count(), static_cast<int>(Rows) + 4);

    keyed->clear();
    EXPECT_EQ(keyed->count(), 0);
    EXPECT_EQ(keyed->item(0), nullptr);
    delete keyed;
}

TEST_F(ListBoxTest, AClickOnAKeyedRowGivesItsBuiltRowEvenWhenTheSlotReplacesTheRows) {
    auto* keyed = new KeyedList(parent);
    keyed->setGeometry(0, ListTop, 240,
                       VisibleRows * ZStyle::current().pixelMetric(ZStyle::PM_ListItemHeight));
    keyed->addKeys(-1, 0, 50);
    SignalLog seen;
    seen.watchList(keyed);
    // The first slot lists new keys in place; the later one still reads the
    // row it was given.
    seen.onClicked = [&](ZListBoxItem*) {
        // The keys are replaced by 1000 to 1004 while the clicked row is still being reported. The
        // row built from key 3 has to stay readable for the slot that runs next.
        keyed->clear();
        keyed->addKeys(-1, 1000, 5);
    };
    SignalLog later;
    ASSERT_TRUE(later.clicked.watch(keyed, SIGNAL(clicked(ZListBoxItem*))));
    std::string laterSaw;
    later.onClicked = [&](ZListBoxItem* item) {
        laterSaw = item->getSubItemText(1, 0, false).utf8();
    };
    // A child created after its parent was shown stays hidden until it is shown itself, and a
    // hidden list would not get the click.
    keyed->show();
    frame();
    click(keyed->mapToGlobal(keyed->itemRect(3).center()));
    EXPECT_EQ(seen.events, (Texts{"highlighted(3)", "clicked"}));
    EXPECT_EQ(laterSaw, "key 3");
    ASSERT_EQ(keyed->count(), 5);
    // Row 4 of the new keys is 1000 + 4, built only now that it is asked for or was painted.
    EXPECT_EQ(keyed->item(4)->getSubItemText(1, 0, false), "key 1004");
    delete keyed;
}
