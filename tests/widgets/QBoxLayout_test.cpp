// Where box layouts put things: exact rectangles for a table of layouts,
// the sizes layouts report, nesting, ownership and laying out again when
// something changes.

#include "QBoxLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PixelProbes.h"
#include "QHBoxLayout.h"
#include "QSpacerItem.h"
#include "QVBoxLayout.h"
#include "QWidget.h"
#include "QWidgetItem.h"
#include "Qt.h"
#include "SizedWidget.h"

namespace {

// The size that stands for no upper limit. build() leaves the maximum alone when both sides have
// it, and unlimited layouts are expected to report it.
constexpr int Big = QLayoutItem::MaxSize;

// One entry to put in a layout. kind decides which fields build() reads: a Widget uses hint to
// hidden, a Spacer uses hint with hData and vData, Spacing and Stretch use just amount. The rest
// is ignored.
struct ItemPlan {
    enum Kind { Widget, Spacer, Spacing, Stretch };
    Kind kind = Widget;
    QSize hint{0, 0};
    // The default of -1 means no minimum hint; such a widget with a Preferred policy can be
    // squeezed to nothing.
    QSize minHint{-1, -1};  // minimumSizeHint()
    QSize min{0, 0};        // setMinimumSize()
    QSize max{Big, Big};    // setMaximumSize()
    QSizePolicy policy{};   // Preferred both ways unless given
    int stretch = 0;
    // 0 lets the widget fill its cell as far as its policy and maximum allow; an alignment flag
    // keeps it at its hint in that direction.
    int align = 0;
    // A hidden widget is still added to the layout but left out of Built::widgets, so a case lists
    // no rectangle for it.
    bool hidden = false;
    // Spacers: hint is the size, these the policies.
    QSizePolicy::SizeType hData = QSizePolicy::Minimum;
    QSizePolicy::SizeType vData = QSizePolicy::Minimum;
    int amount = 0;  // addSpacing(amount) / addStretch(amount)
};

// One row of the geometry table. area is the size the top widget gets after the items are in;
// expected skips spacers, stretches and hidden widgets.
struct Case {
    std::string name;
    QBoxLayout::Direction dir;
    int margin;
    int spacing;
    QSize area;
    std::vector<ItemPlan> items;
    std::vector<QRect> expected;  // one per shown widget, in order
};

ItemPlan widget(int w, int h) { return ItemPlan{.hint = {w, h}}; }

// top owns the layout and the widgets, so the raw pointers are good for as long as top lives. Keep
// the whole Built, not just a pointer out of it.
struct Built {
    std::unique_ptr<QWidget> top;
    QBoxLayout* layout = nullptr;
    std::vector<QWidget*> widgets;  // shown ones
};

// Makes a fresh top widget for each case. Nothing is ever shown, and the cases still expect
// rectangles: a child counts as hidden after an explicit hide(), not because its window is not up.
Built build(const Case& c) {
    Built b;
    b.top = std::make_unique<QWidget>();
    b.layout = new QBoxLayout(b.top.get(), c.dir, c.margin, c.spacing);
    for (const ItemPlan& s : c.items) {
        switch (s.kind) {
            case ItemPlan::Widget: {
                auto* w = new SizedWidget(b.top.get(), s.hint, s.minHint);
                w->setSizePolicy(s.policy);
                // The limits are set just where the plan departs from the defaults, so plain cases
                // run on widgets whose limits were never touched.
                if (s.min != QSize(0, 0)) w->setMinimumSize(s.min);
                if (s.max != QSize(Big, Big)) w->setMaximumSize(s.max);
                // Added before it is hidden below, so the layout has to leave out an item it
                // already holds.
                b.layout->addWidget(w, s.stretch, s.align);
                if (s.hidden)
                    w->hide();
                else
                    b.widgets.push_back(w);
                break;
            }
            case ItemPlan::Spacer:
                b.layout->addItem(
                    new QSpacerItem(s.hint.width(), s.hint.height(), s.hData, s.vData));
                break;
            case ItemPlan::Spacing:
                b.layout->addSpacing(s.amount);
                break;
            case ItemPlan::Stretch:
                b.layout->addStretch(s.amount);
                break;
        }
    }
    // Comes last, so the rectangles the tests read are those for the complete set of items in the
    // final area.
    b.top->setGeometry(0, 0, c.area.width(), c.area.height());
    return b;
}

// Rectangles are compared as text so that a failure prints readable numbers: QRect(0, 45, 100, 55)
// becomes (0,45 100x55).
std::string str(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

// Expands vertically and stays Preferred horizontally, which is the direction that matters in the
// columns it is used in.
const QSizePolicy Expanding(QSizePolicy::Preferred, QSizePolicy::Expanding);
const QSizePolicy Fixed(QSizePolicy::Fixed, QSizePolicy::Fixed);
const QSizePolicy Minimum(QSizePolicy::Minimum, QSizePolicy::Minimum);

const QBoxLayout::Direction V = QBoxLayout::TopToBottom;
const QBoxLayout::Direction H = QBoxLayout::LeftToRight;

// Room beyond the hints is shared out, by stretch where there is any: hints 10 and 10 in 110 leave
// 90, and stretch 1:2 gives 30 and 60, so heights 40 and 70. Too little room is taken from what
// each item can give above its minimum: hints 40 and 40 in 65 lack 15; the items can give 20 and
// 10, so they lose 10 and 5 and end at 30 and 35. Centring rounds down: a width of 5 in 50 starts
// at 22.
std::vector<Case> geometryCases() {
    // Its width policy stays Minimum, so it grows downwards only. In the 100 high column it gets
    // 100 - 20 - 20 - 6 = 54, and the second widget starts at 20 + 54 + 6 = 80.
    ItemPlan spacer{.kind = ItemPlan::Spacer, .hint = {8, 8}, .vData = QSizePolicy::Expanding};
    return {
        {"extra room shared equally by preferred items",
         V,
         0,
         0,
         {100, 100},
         {widget(50, 20), widget(50, 30)},
         {{0, 0, 100, 45}, {0, 45, 100, 55}}},
        {"stretch 1:2 shares the extra room 1:2",
         V,
         0,
         0,
         {100, 110},
         {ItemPlan{.hint = {10, 10}, .stretch = 1}, ItemPlan{.hint = {10, 10}, .stretch = 2}},
         {{0, 0, 100, 40}, {0, 40, 100, 70}}},
        {"an expanding item takes the extra room before preferred ones",
         V,
         0,
         0,
         {100, 100},
         {widget(10, 10), ItemPlan{.hint = {10, 10}, .policy = Expanding}, widget(10, 10)},
         {{0, 0, 100, 10}, {0, 10, 100, 80}, {0, 90, 100, 10}}},
        {"stretch wins over an expanding policy",
         V,
         0,
         0,
         {100, 100},
         {ItemPlan{.hint = {10, 10}, .policy = Expanding},
          ItemPlan{.hint = {10, 10}, .stretch = 1}},
         {{0, 0, 100, 10}, {0, 10, 100, 90}}},
        {"a fixed height stays fixed though stretched",
         V,
         0,
         0,
         {100, 100},
         {ItemPlan{.hint = {10, 10}, .min = {0, 20}, .max = {Big, 20}, .stretch = 1},
          ItemPlan{.hint = {10, 10}, .stretch = 1}},
         {{0, 0, 100, 20}, {0, 20, 100, 80}}},
        {"a stretched item stops at its maximum, the rest goes on",
         V,
         0,
         0,
         {100, 100},
         {ItemPlan{.hint = {10, 10}, .max = {Big, 30}, .stretch = 1},
          ItemPlan{.hint = {10, 10}, .stretch = 1}},
         {{0, 0, 100, 30}, {0, 30, 100, 70}}},
        {"margin all round, spacing between",
         V,
         5,
         4,
         {100, 48},
         {widget(10, 10), widget(10, 10), widget(10, 10)},
         {{5, 5, 90, 10}, {5, 19, 90, 10}, {5, 33, 90, 10}}},
        {"a hidden widget takes neither room nor spacing",
         V,
         0,
         4,
         {100, 24},
         {widget(10, 10), ItemPlan{.hint = {10, 10}, .hidden = true}, widget(10, 10)},
         {{0, 0, 100, 10}, {0, 14, 100, 10}}},
        {"a spacer brings no spacing of its own and takes the free room",
         V,
         0,
         6,
         {100, 100},
         {widget(10, 20), spacer, widget(10, 20)},
         {{0, 0, 100, 20}, {0, 80, 100, 20}}},
        {"addSpacing adds fixed space; the spacing stays between the widgets",
         V,
         0,
         6,
         {100, 55},
         {widget(10, 10), ItemPlan{.kind = ItemPlan::Spacing, .amount = 15}, widget(10, 10)},
         {{0, 0, 100, 17}, {0, 38, 100, 17}}},
        {"addStretch pushes the items to the start",
         V,
         0,
         6,
         {100, 100},
         {widget(10, 10), widget(10, 10), ItemPlan{.kind = ItemPlan::Stretch}},
         {{0, 0, 100, 10}, {0, 16, 100, 10}}},
        {"stretches share in proportion",
         H,
         0,
         0,
         {90, 10},
         {ItemPlan{.kind = ItemPlan::Stretch, .amount = 1}, widget(30, 10),
          ItemPlan{.kind = ItemPlan::Stretch, .amount = 2}},
         {{20, 0, 30, 10}}},
        {"short of room, items shrink in proportion to what they can give",
         V,
         0,
         0,
         {100, 65},
         {ItemPlan{.hint = {10, 40}, .minHint = {10, 20}},
          ItemPlan{.hint = {10, 40}, .minHint = {10, 30}}},
         {{0, 0, 100, 30}, {0, 30, 100, 35}}},
        {"below the minimums every item keeps its minimum",
         V,
         0,
         0,
         {100, 40},
         {ItemPlan{.hint = {10, 40}, .minHint = {10, 20}},
          ItemPlan{.hint = {10, 40}, .minHint = {10, 30}}},
         {{0, 0, 100, 20}, {0, 20, 100, 30}}},
        {"a Minimum policy does not shrink",
         V,
         0,
         0,
         {100, 60},
         {ItemPlan{.hint = {10, 40}, .minHint = {10, 10}, .policy = Minimum},
          ItemPlan{.hint = {10, 40}, .minHint = {10, 10}}},
         {{0, 0, 100, 40}, {0, 40, 100, 20}}},
        {"a Fixed policy keeps the preferred size, centred across",
         V,
         0,
         0,
         {100, 100},
         {ItemPlan{.hint = {40, 10}, .policy = Fixed}, widget(40, 10)},
         {{30, 0, 40, 10}, {0, 10, 100, 90}}},
        {"AlignTop keeps a stretched widget at its height at the top of its cell",
         V,
         0,
         0,
         {100, 100},
         {ItemPlan{.hint = {30, 10}, .stretch = 1, .align = Qt::AlignTop},
          ItemPlan{.hint = {30, 10}, .stretch = 1}},
         {{0, 0, 100, 10}, {0, 50, 100, 50}}},
        {"AlignBottom and AlignVCenter in stretched cells",
         V,
         0,
         0,
         {100, 100},
         {ItemPlan{.hint = {30, 10}, .stretch = 1, .align = Qt::AlignBottom},
          ItemPlan{.hint = {30, 10}, .stretch = 1, .align = Qt::AlignVCenter}},
         {{0, 40, 100, 10}, {0, 70, 100, 10}}},
        {"horizontal alignment in a column",
         V,
         0,
         0,
         {100, 20},
         {ItemPlan{.hint = {30, 10}, .align = Qt::AlignHCenter},
          ItemPlan{.hint = {30, 10}, .align = Qt::AlignRight}},
         {{35, 0, 30, 10}, {70, 10, 30, 10}}},
        {"a widget narrower than its cell is centred",
         V,
         0,
         0,
         {100, 10},
         {ItemPlan{.hint = {20, 10}, .max = {40, Big}}},
         {{30, 0, 40, 10}}},
        {"a row with margin, spacing and a stretched widget",
         H,
         2,
         3,
         {100, 30},
         {widget(20, 10), ItemPlan{.hint = {30, 10}, .stretch = 1}},
         {{2, 2, 20, 26}, {25, 2, 73, 26}}},
        {"right to left",
         QBoxLayout::RightToLeft,
         0,
         0,
         {50, 10},
         {widget(20, 10), widget(30, 10)},
         {{30, 0, 20, 10}, {0, 0, 30, 10}}},
        {"bottom to top",
         QBoxLayout::BottomToTop,
         0,
         0,
         {10, 30},
         {widget(10, 10), widget(10, 20)},
         {{0, 20, 10, 10}, {0, 0, 10, 20}}},
        {"a widget with no size hint counts as its minimum hint or nothing",
         V,
         0,
         0,
         {50, 30},
         {ItemPlan{.hint = {-1, -1}, .minHint = {5, 12}, .policy = Fixed},
          ItemPlan{.hint = {-1, -1}, .policy = Fixed}, widget(10, 10)},
         {{22, 0, 5, 12}, {25, 12, 0, 0}, {0, 12, 50, 18}}},
    };
}

TEST(BoxLayoutGeometry, PlacesEveryWidgetExactly) {
    for (const Case& c : geometryCases()) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so no case can depend on the one before it.
        Built b = build(c);
        // Must stop the test on a mismatch, because the loop below indexes both vectors by the
        // length of expected.
        ASSERT_EQ(b.widgets.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(str(b.widgets[i]->geometry()), str(c.expected[i])) << "widget " << i;
    }
}

TEST(BoxLayoutGeometry, SpacerItemsGetTheirCells) {
    // The spacer's own geometry: the room between the two widgets.
    QWidget top;
    auto* layout = new QVBoxLayout(&top, 0, 6);
    layout->addWidget(new SizedWidget(&top, {10, 20}));
    // The layout holds the item after addItem; the pointer is kept to ask for its cell further
    // down.
    auto* spacer = new QSpacerItem(8, 8, QSizePolicy::Minimum, QSizePolicy::Expanding);
    layout->addItem(spacer);
    layout->addWidget(new SizedWidget(&top, {10, 20}));
    top.setGeometry(0, 0, 100, 100);
    // The spacing of 6 counts once for the pair of widgets and lies after the spacer: 20 + 54 =
    // 74, then 6, and the second widget begins at 80.
    EXPECT_EQ(str(spacer->geometry()), str(QRect(0, 20, 100, 54)));
}

// Like Case, but with the three sizes the layout itself should report in place of an area and
// rectangles.
struct SizeCase {
    std::string name;
    QBoxLayout::Direction dir;
    int margin;
    int spacing;
    std::vector<ItemPlan> items;
    QSize hint;
    QSize min;
    QSize max;
};

// Along the layout the sizes add up: margins 5, spacing 4 and heights 10 and 20 give 5 + 10 + 4 +
// 20 + 5 = 44. Across it the largest counts: 5 + 50 + 5 = 60. Plain widgets have a minimum of
// nothing, which leaves margins and spacing, 10 by 14. In the Fixed case the maximum width is 50,
// so the narrower widget of 30 does not hold the column to its own width.
TEST(BoxLayoutSizes, ReportsPreferredLeastAndLargestSize) {
    const std::vector<SizeCase> cases = {
        {"a column adds heights, spacing and margins; the widest decides the width",
         V,
         5,
         4,
         {widget(30, 10), widget(50, 20)},
         {60, 44},
         {10, 14},
         {Big, Big}},
        {"fixed widgets bound the maximum",
         V,
         0,
         4,
         {ItemPlan{.hint = {30, 10}, .policy = Fixed}, ItemPlan{.hint = {50, 20}, .policy = Fixed}},
         {50, 34},
         {50, 34},
         {50, 34}},
        {"a hidden widget counts for nothing",
         H,
         0,
         6,
         {widget(30, 10), ItemPlan{.hint = {50, 40}, .hidden = true}, widget(20, 15)},
         {56, 15},
         {6, 0},
         {Big, Big}},
        {"a spacer brings no spacing of its own",
         H,
         0,
         6,
         {widget(30, 10), ItemPlan{.kind = ItemPlan::Spacer, .hint = {8, 8}}, widget(20, 10)},
         {64, 10},
         {14, 8},
         {Big, Big}},
        {"an empty layout is its margins", V, 7, -1, {}, {14, 14}, {14, 14}, {Big, Big}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The area is empty and no rectangles are expected: the sizes must come from the items,
        // not from the geometry the top widget has.
        Built b = build(Case{c.name, c.dir, c.margin, c.spacing, {0, 0}, c.items, {}});
        EXPECT_EQ(b.layout->sizeHint(), c.hint)
            << b.layout->sizeHint().width() << "x" << b.layout->sizeHint().height();
        EXPECT_EQ(b.layout->minimumSize(), c.min)
            << b.layout->minimumSize().width() << "x" << b.layout->minimumSize().height();
        EXPECT_EQ(b.layout->maximumSize(), c.max)
            << b.layout->maximumSize().width() << "x" << b.layout->maximumSize().height();
    }
}

// Each question is asked again after something was added, so an answer remembered from before the
// change would fail.
TEST(BoxLayoutSizes, ExpandsWhereAnItemExpandsOrIsStretched) {
    QWidget top;
    auto* column = new QVBoxLayout(&top);
    EXPECT_EQ(column->expanding(), QSizePolicy::NoDirection);
    auto* row = new QHBoxLayout();
    column->addLayout(row);
    // The stretch of 1 makes the row expand along its own direction only, although the widget's
    // policy is Preferred both ways. The column passes that on as Horizontal.
    row->addWidget(new SizedWidget(&top, {10, 10}), 1);
    EXPECT_EQ(row->expanding(), QSizePolicy::Horizontal);
    EXPECT_EQ(column->expanding(), QSizePolicy::Horizontal);
    // The spacer adds the vertical direction to the horizontal one that comes from the row.
    column->addItem(new QSpacerItem(8, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    EXPECT_EQ(column->expanding(), QSizePolicy::BothDirections);
}

// A spacing of -1 means not set. A top layout then uses its margin, or 6 when the margin is 0; a
// nested layout uses the spacing of the one around it.
TEST(BoxLayoutSpacing, DefaultsFollowMarginAndEnclosingLayout) {
    QWidget top;
    auto* column = new QVBoxLayout(&top, 0, -1);
    EXPECT_EQ(column->spacing(), 6);
    auto* row = new QHBoxLayout(-1);
    column->addLayout(row);
    EXPECT_EQ(row->spacing(), 6);  // the enclosing layout's
    column->setSpacing(3);
    // Looked up when asked, not copied on adding: the row follows the column's change from 6 to 3
    // until it has a spacing of its own.
    EXPECT_EQ(row->spacing(), 3);
    row->setSpacing(4);
    EXPECT_EQ(row->spacing(), 4);

    QWidget other;
    auto* withMargin = new QVBoxLayout(&other, 9, -1);
    EXPECT_EQ(withMargin->spacing(), 9);
}

TEST(BoxLayoutNesting, RowInsideColumnGetsItsCellAndInheritsSpacing) {
    QWidget top;
    auto* column = new QVBoxLayout(&top, 4, 5);
    auto* title = new SizedWidget(&top, {50, 10});
    column->addWidget(title);
    auto* row = new QHBoxLayout();  // spacing -1: the column's 5
    column->addLayout(row, 1);
    // Widgets in the nested row are children of top as well, since a layout is not a widget and
    // cannot be their parent.
    auto* left = new SizedWidget(&top, {20, 10});
    auto* right = new SizedWidget(&top, {20, 10});
    row->addWidget(left);
    row->addWidget(right, 1);
    auto* bottom = new SizedWidget(&top, {50, 10});
    column->addWidget(bottom);

    EXPECT_EQ(row->parentLayout(), column);
    // The row was made without a widget and finds top through the column it was added to.
    EXPECT_EQ(row->mainWidget(), &top);
    // The row counts as one item of height 10. Its width hint, 20 + 5 + 20 = 45, is less than the
    // 50 of title and bottom, so those decide.
    EXPECT_EQ(column->sizeHint(), QSize(4 + 50 + 4, 4 + 10 + 5 + 10 + 5 + 10 + 4));

    top.setGeometry(0, 0, 100, 100);
    // Column: inner 92x92, room 92 - 10 = 82; hints 30; 52 extra to the row.
    EXPECT_EQ(str(title->geometry()), str(QRect(4, 4, 92, 10)));
    // Starts below title and one spacing, 4 + 10 + 5 = 19, and is 10 + 52 = 62 high. It ends at
    // 81, so bottom starts at 86.
    EXPECT_EQ(str(row->geometry()), str(QRect(4, 19, 92, 62)));
    EXPECT_EQ(str(left->geometry()), str(QRect(4, 19, 20, 62)));
    // x is 4 + 20 + 5 = 29. The stretch gives this widget what the row has left, 92 - 20 - 5 = 67.
    EXPECT_EQ(str(right->geometry()), str(QRect(29, 19, 67, 62)));
    EXPECT_EQ(str(bottom->geometry()), str(QRect(4, 86, 92, 10)));
}

// A layout can have one place, and the tree must have no cycles, or walking it would not end. The
// refused calls must leave both sides as they were, which the counts and the parent check at the
// end.
TEST(BoxLayoutNesting, RefusesLayoutsThatAreAlreadyPlaced) {
    QWidget top;
    auto* column = new QVBoxLayout(&top);
    auto* row = new QHBoxLayout();
    column->addLayout(row);
    auto* inner = new QVBoxLayout();
    row->addLayout(inner);

    column->addLayout(row);    // already in column
    inner->addLayout(column);  // would contain itself
    column->addLayout(column);
    QWidget other;
    auto* otherTop = new QVBoxLayout(&other);
    column->addLayout(otherTop);  // another widget's own layout

    // Still the one row from the start: neither the repeated row, the column itself nor otherTop
    // was added.
    EXPECT_EQ(column->count(), 1);
    EXPECT_EQ(inner->count(), 0);
    EXPECT_EQ(otherTop->parentLayout(), nullptr);
}

TEST(BoxLayoutOwnership, ItemsAndNestedLayoutsGoWithTheLayoutButWidgetsStay) {
    auto top = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(top.get());
    auto* row = new QHBoxLayout();
    column->addLayout(row);
    auto* label = new SizedWidget(top.get(), {10, 10});
    row->addWidget(label);
    column->addItem(new QSpacerItem(8, 8));
    // A QPointer turns null when its object is destroyed, so the test can ask what is gone without
    // touching freed memory.
    const QPointer<QObject> rowAlive(row);
    const QPointer<QObject> labelAlive(label);

    delete column;
    EXPECT_TRUE(rowAlive.isNull());
    EXPECT_FALSE(labelAlive.isNull());
    // The widget must forget the deleted layout, or it would keep a dangling pointer and have no
    // place for the new one made below.
    EXPECT_EQ(top->layout(), nullptr);

    // And with the widget, everything goes (the layout is its child).
    auto* again = new QVBoxLayout(top.get());
    // The label can go into a second layout, as the item that held it went with the first.
    again->addWidget(label);
    const QPointer<QObject> againAlive(again);
    top.reset();
    EXPECT_TRUE(againAlive.isNull());
    EXPECT_TRUE(labelAlive.isNull());
}

// The parent must drop its entry when a nested layout is deleted directly; otherwise it would
// later use, and delete, an object already gone.
TEST(BoxLayoutOwnership, ANestedLayoutDeletedAloneLeavesItsParent) {
    QWidget top;
    auto* column = new QVBoxLayout(&top, 0, 0);
    auto* a = new SizedWidget(&top, {10, 10});
    column->addWidget(a);
    auto* row = new QHBoxLayout();
    column->addLayout(row);
    row->addWidget(new SizedWidget(&top, {10, 30}));
    auto* b = new SizedWidget(&top, {10, 10});
    column->addWidget(b);
    top.setGeometry(0, 0, 50, 50);
    ASSERT_EQ(column->count(), 3);

    delete row;
    EXPECT_EQ(column->count(), 2);
    EXPECT_EQ(column->itemAt(1)->widget(), b);
    // 20 is just enough for the two widgets of 10. If the row's 30 still counted, all would have
    // to shrink and b would not start at 10.
    top.setGeometry(0, 0, 50, 20);
    EXPECT_EQ(str(b->geometry()), str(QRect(0, 10, 50, 10)));
}

// The item outlives its widget and stays in the list as an empty one, so the positions of later
// items do not shift. It takes neither height nor the spacing of 4, and b starts at 0.
TEST(BoxLayoutOwnership, AWidgetDeletedWhileInTheLayoutTakesNoRoom) {
    QWidget top;
    auto* column = new QVBoxLayout(&top, 0, 4);
    auto* a = new SizedWidget(&top, {10, 10});
    auto* b = new SizedWidget(&top, {10, 10});
    column->addWidget(a);
    column->addWidget(b);
    delete a;
    top.setGeometry(0, 0, 30, 10);
    EXPECT_EQ(str(b->geometry()), str(QRect(0, 0, 30, 10)));
    EXPECT_EQ(column->sizeHint(), QSize(10, 10));
    EXPECT_EQ(column->itemAt(0)->widget(), nullptr);
}

TEST(BoxLayoutOwnership, TakeAtHandsTheItemOver) {
    QWidget top;
    auto* column = new QVBoxLayout(&top, 0, 0);
    auto* a = new SizedWidget(&top, {10, 10});
    column->addWidget(a);
    column->addWidget(new SizedWidget(&top, {10, 10}));
    // takeAt passes ownership to the caller, hence the unique_ptr. The widget itself stays a child
    // of top; declared after top, the item is destroyed before the widget it refers to.
    std::unique_ptr<QLayoutItem> taken(column->takeAt(0));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->widget(), a);
    EXPECT_EQ(column->count(), 1);
    // Positions outside the list give null and change nothing; one item is left, at position 0.
    EXPECT_EQ(column->takeAt(5), nullptr);
    EXPECT_EQ(column->takeAt(-1), nullptr);
    top.setGeometry(0, 0, 20, 20);
    EXPECT_EQ(column->itemAt(0)->geometry(), QRect(0, 0, 20, 20));
}

// The rectangles are read straight after each change, with no event loop turn between, so laying
// out again has to happen within the call that makes the change.
TEST(BoxLayoutChanges, AddingShowingAndHidingLaysTheWidgetOutAgain) {
    QWidget top;
    // The size is set before the layout exists, so later placements come from the layout noticing
    // changes, not from a resize.
    top.setGeometry(0, 0, 100, 100);
    auto* column = new QVBoxLayout(&top, 0, 0);
    auto* a = new SizedWidget(&top, {10, 10});
    column->addWidget(a, 0, Qt::AlignTop);
    EXPECT_EQ(str(a->geometry()), str(QRect(0, 0, 100, 10)));  // laid out on adding

    auto* b = new SizedWidget(&top, {10, 10});
    column->insertWidget(0, b, 0, Qt::AlignTop);
    EXPECT_EQ(str(b->geometry()), str(QRect(0, 0, 100, 10)));
    // Two cells share the height of 100 equally, 50 each. AlignTop holds a to its 10 at the top of
    // the second cell, so it starts at 50.
    EXPECT_EQ(str(a->geometry()), str(QRect(0, 50, 100, 10)));

    b->hide();
    // With b hidden, a has the whole height as its cell and moves to the top.
    EXPECT_EQ(str(a->geometry()), str(QRect(0, 0, 100, 10)));
    b->show();
    EXPECT_EQ(str(a->geometry()), str(QRect(0, 50, 100, 10)));

    column->setMargin(5);
    EXPECT_EQ(str(b->geometry()), str(QRect(5, 5, 90, 10)));
}

TEST(BoxLayoutChanges, InsertPositions) {
    QWidget top;
    auto* layout = new QBoxLayout(&top, QBoxLayout::TopToBottom, 0, 0);
    auto* a = new SizedWidget(&top, {10, 10});
    auto* b = new SizedWidget(&top, {10, 10});
    auto* c = new SizedWidget(&top, {10, 10});
    layout->addWidget(a);
    // A position of -1 appends, giving a, c. Inserting b at 1 gives a, b, c, and the spacing at 0
    // goes before them all.
    layout->insertWidget(-1, c);
    layout->insertWidget(1, b);
    layout->insertSpacing(0, 5);
    layout->addWidget(a);  // already there: not added twice
    ASSERT_EQ(layout->count(), 4);
    // 35 is exactly 5 + 10 + 10 + 10, so no room is left to share and the positions show the order
    // alone.
    top.setGeometry(0, 0, 10, 35);
    EXPECT_EQ(a->y(), 5);
    EXPECT_EQ(b->y(), 15);
    EXPECT_EQ(c->y(), 25);
}

// Minimum, Fixed and MinimumExpanding keep the given size as the least, the others here go down to
// 0. Fixed and Maximum also cap the size, the rest may grow without limit. So Fixed across and
// Maximum down on 8 by 6 give a least size of 8 by 0 and a largest of 8 by 6.
TEST(SpacerItem, PolicyDecidesLeastAndLargestSize) {
    struct Row {
        QSizePolicy::SizeType h, v;
        QSize min, max;
        QSizePolicy::ExpandData exp;
    };
    const Row rows[] = {
        {QSizePolicy::Minimum, QSizePolicy::Expanding, {8, 0}, {Big, Big}, QSizePolicy::Vertical},
        {QSizePolicy::Fixed, QSizePolicy::Maximum, {8, 0}, {8, 6}, QSizePolicy::NoDirection},
        {QSizePolicy::Expanding, QSizePolicy::Fixed, {0, 6}, {Big, 6}, QSizePolicy::Horizontal},
        {QSizePolicy::Preferred,
         QSizePolicy::MinimumExpanding,
         {0, 6},
         {Big, Big},
         QSizePolicy::Vertical},
    };
    for (const Row& r : rows) {
        QSpacerItem s(8, 6, r.h, r.v);
        EXPECT_EQ(s.sizeHint(), QSize(8, 6));
        EXPECT_EQ(s.minimumSize(), r.min) << int(r.h) << "/" << int(r.v);
        EXPECT_EQ(s.maximumSize(), r.max) << int(r.h) << "/" << int(r.v);
        EXPECT_EQ(s.expanding(), r.exp);
        // Empty here means without content: a spacer still takes room, but is not counted as
        // something that needs spacing around it.
        EXPECT_TRUE(s.isEmpty());
    }
}

TEST(WidgetItem, ReadsTheWidgetsSizesAndPolicy) {
    QWidget top;
    // Declared after top, so it is destroyed first and leaves its parent; the other way round, top
    // would delete an object on the stack.
    SizedWidget w(&top, {40, 20}, {10, 5});
    // One item is used to the end while the widget changes under it, so it has to read sizes and
    // policy afresh each time.
    QWidgetItem item(&w);
    EXPECT_EQ(item.sizeHint(), QSize(40, 20));
    EXPECT_EQ(item.minimumSize(), QSize(10, 5));
    EXPECT_EQ(item.maximumSize(), QSize(Big, Big));

    w.setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum));
    // Neither Fixed nor Minimum may go below the size hint, so the smaller minimum hint of 10 by 5
    // no longer counts. Just the Fixed width is capped as well.
    EXPECT_EQ(item.minimumSize(), QSize(40, 20));
    EXPECT_EQ(item.maximumSize(), QSize(40, Big));

    w.setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    EXPECT_EQ(item.expanding(), QSizePolicy::BothDirections);
    item.setAlignment(Qt::AlignTop);
    // Aligned vertically, the widget keeps its height within the cell, so its Expanding policy no
    // longer counts in that direction.
    EXPECT_EQ(item.expanding(), QSizePolicy::Horizontal);

    w.setFixedHeight(12);
    // The fixed height is a bound on both sides: it brings the hint down from 20 to 12 and lifts
    // the minimum from 5 to 12.
    EXPECT_EQ(item.sizeHint(), QSize(40, 12));
    EXPECT_EQ(item.minimumSize().height(), 12);

    w.hide();
    EXPECT_TRUE(item.isEmpty());
    // Hidden, the item reports no size at all, even though the widget still has its fixed height.
    EXPECT_EQ(item.sizeHint(), QSize(0, 0));
}

}  // namespace
