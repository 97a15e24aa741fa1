// The style is what the widgets read: a style with other colours, sizes or
// fonts, handed to the application before the windows are built, changes
// what they lay out and draw. (The reference pictures show that the default
// style draws the phone look unchanged.)
#include "ZStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "PixelProbes.h"
#include "QLabel.h"
#include "QPainter.h"
#include "SignalLog.h"
#include "ZKbMainWidget.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZMessageDlg.h"
#include "ZMultiLineEdit.h"
#include "ZNavTabWidget.h"
#include "ZOptionsMenu.h"
#include "ZSoftKey.h"

namespace {

// A colour the phone look never uses.
constexpr QRgb Marker = 0xffc800c8u;

TEST(ZStyle, DefaultStyleHasEveryValueAndServesWidgetsWithoutAnApplication) {
    ASSERT_EQ(qApp, nullptr);
    const ZStyle& style = ZStyle::defaultStyle();
    for (int m = 0; m < ZStyle::MetricCount; ++m)
        EXPECT_GT(style.pixelMetric(static_cast<ZStyle::Metric>(m)), 0) << "metric " << m;
    for (int r = 0; r < ZStyle::ColorRoleCount; ++r)
        EXPECT_TRUE(style.color(static_cast<ZStyle::ColorRole>(r)).isValid()) << "colour " << r;
    EXPECT_TRUE(style.font(ZStyle::TitleFont).bold());
    EXPECT_TRUE(style.font(ZStyle::SoftKeyFont).bold());
    EXPECT_FALSE(style.font(ZStyle::GeneralFont).bold());

    // Roles out of range read as nothing rather than past the tables.
    EXPECT_EQ(style.pixelMetric(ZStyle::MetricCount), 0);
    EXPECT_FALSE(style.color(ZStyle::ColorRoleCount).isValid());

    QWidget orphan;
    EXPECT_EQ(&orphan.style(), &ZStyle::defaultStyle());
    EXPECT_EQ(&ZStyle::current(), &ZStyle::defaultStyle());
}

TEST(ZStyle, ValuesAreSetOneByOne) {
    ZStyle style;
    style.setPixelMetric(ZStyle::PM_ListItemHeight, 31);
    style.setColor(ZStyle::Highlight, QColor::fromRgba(Marker));
    style.setFont(ZStyle::GeneralFont, QFont(17));
    EXPECT_EQ(style.pixelMetric(ZStyle::PM_ListItemHeight), 31);
    EXPECT_EQ(style.color(ZStyle::Highlight).rgb(), Marker);
    EXPECT_EQ(style.font(ZStyle::GeneralFont).pixelSize(), 17);
    // The others keep the phone look.
    const ZStyle& phone = ZStyle::defaultStyle();
    EXPECT_EQ(style.pixelMetric(ZStyle::PM_HeaderHeight),
              phone.pixelMetric(ZStyle::PM_HeaderHeight));
    EXPECT_EQ(style.color(ZStyle::Text), phone.color(ZStyle::Text));
    EXPECT_EQ(phone.pixelMetric(ZStyle::PM_ListItemHeight), 24) << "the shared default changed";
}

// A phone window as the application builds one: a title, a tab widget with
// a focused list whose first row is highlighted, and a soft-key bar.
class StyledWindowTest : public OffscreenAppTest {
public:  // the cases' area functions read the window
    // Builds the window under style (which the application then holds).
    void build(const ZStyle& style) {
        offscreen().app().setStyle(style);
        window = new ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
        window->setMainWidgetTitle("Styled");
        tabs = new ZNavTabWidget(window, nullptr, ZSkinService::clsNavTab);
        list = new ZListBox("%I%M", window, 0, ZSkinService::clsListBox);
        other = new ZListBox("%I%M", window, 0, ZSkinService::clsListBox);
        for (const char* text : {"First", "Second", "Third"}) list->insertItem(makeRow(list, text));
        tabs->addTab(list, QIconSet(videoIcon()), "");
        tabs->addTab(other, QIconSet(audioIcon()), "");
        window->setContentWidget(tabs);
        keys = new ZSoftKey(QString(), window, window);
        keys->setText(ZSoftKey::LEFT, "Menu", ZSoftKey::PRIORITY_LOW);
        window->setCSTWidget(keys);
        window->show();
        list->setFocus();
        list->setCurrentItem(0);
    }

    QRect onScreen(const QWidget* w, const QRect& r) const {
        return QRect(w->mapToGlobal(r.topLeft()), r.size());
    }

    ZKbMainWidget* window = nullptr;
    ZNavTabWidget* tabs = nullptr;
    ZListBox* list = nullptr;
    ZListBox* other = nullptr;
    ZSoftKey* keys = nullptr;
};

// Each colour of the style, set to the marker, shows up where that colour
// is drawn, and nowhere when the style keeps its own colour.
TEST_F(StyledWindowTest, EachColourIsDrawnWhereItsWidgetUsesIt) {
    struct Case {
        ZStyle::ColorRole role;
        const char* where;
        std::function<QRect(StyledWindowTest&)> area;
    };
    const std::vector<Case> cases = {
        {ZStyle::Highlight, "the focused list's highlighted row",
         [](StyledWindowTest& t) { return t.onScreen(t.list, t.list->itemRect(0)); }},
        {ZStyle::Window, "the list below its rows",
         [](StyledWindowTest& t) {
             return t.onScreen(t.list,
                               QRect(0, t.list->itemRect(2).bottom() + 1, t.list->width(), 10));
         }},
        {ZStyle::HeaderTop, "the title strip's top line",
         [](StyledWindowTest& t) { return t.onScreen(t.window, QRect(0, 0, 240, 1)); }},
        {ZStyle::BarBottom, "the soft-key bar's bottom line",
         [](StyledWindowTest& t) {
             return t.onScreen(t.keys, QRect(0, t.keys->height() - 1, t.keys->width(), 1));
         }},
        {ZStyle::BarEdge, "the soft-key bar's top edge",
         [](StyledWindowTest& t) { return t.onScreen(t.keys, QRect(0, 0, t.keys->width(), 1)); }},
        {ZStyle::TabBar, "the tab strip under the other tab",
         [](StyledWindowTest& t) { return t.onScreen(t.tabs, t.tabs->tabRect(1)); }},
        {ZStyle::HeaderText, "the title",
         [](StyledWindowTest& t) { return t.onScreen(t.window, t.window->headerRect()); }},
        {ZStyle::BarText, "the soft-key label",
         [](StyledWindowTest& t) { return t.onScreen(t.keys, t.keys->rect()); }},
        {ZStyle::HighlightText, "the highlighted row's text",
         [](StyledWindowTest& t) { return t.onScreen(t.list, t.list->itemRect(0)); }},
        {ZStyle::Text, "the other rows' text",
         [](StyledWindowTest& t) { return t.onScreen(t.list, t.list->itemRect(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        build(ZStyle());
        EXPECT_EQ(countColor(frame(), c.area(*this), Marker), 0);
        offscreen().deleteWindows();

        ZStyle marked;
        marked.setColor(c.role, QColor::fromRgba(Marker));
        build(marked);
        EXPECT_GT(countColor(frame(), c.area(*this), Marker), 0);
        offscreen().deleteWindows();
    }
}

TEST_F(StyledWindowTest, SizesComeFromTheStyle) {
    ZStyle style;
    style.setColor(ZStyle::Highlight, QColor::fromRgba(Marker));
    style.setPixelMetric(ZStyle::PM_HeaderHeight, 40);
    style.setPixelMetric(ZStyle::PM_SoftKeyBarHeight, 34);
    style.setPixelMetric(ZStyle::PM_TabBarHeight, 30);
    style.setPixelMetric(ZStyle::PM_ListItemHeight, 31);
    build(style);

    EXPECT_EQ(window->contentRect(), QRect(0, 40, 240, 320 - 40 - 34));
    EXPECT_EQ(keys->geometry(), QRect(0, 320 - 34, 240, 34));
    EXPECT_EQ(tabs->pageRect().top(), 30);
    EXPECT_EQ(list->itemRect(1), QRect(0, 31, list->width(), 31));
    EXPECT_EQ(list->numItemsVisible(), list->height() / 31);

    // The highlighted row is drawn as tall as the style's rows: a column
    // through it meets exactly that many highlight pixels.
    const QRect row = onScreen(list, list->itemRect(0));
    const QRect column(row.right() - 2, row.top() - 5, 1, 31 + 10);
    EXPECT_EQ(countColor(frame(), column, Marker), 31);
}

TEST_F(StyledWindowTest, FontsComeFromTheStyle) {
    const QRgb titleText = ZStyle::defaultStyle().color(ZStyle::HeaderText).rgb();
    build(ZStyle());
    const int plainTitle = countColor(frame(), window->headerRect(), titleText);
    offscreen().deleteWindows();

    ZStyle style;
    style.setFont(ZStyle::GeneralFont, QFont(18));
    style.setFont(ZStyle::TitleFont, QFont(24, true));
    build(style);
    EXPECT_EQ(window->font().pixelSize(), 18);
    EXPECT_EQ(list->font().pixelSize(), 18) << "children take their window's font";
    EXPECT_GT(countColor(frame(), window->headerRect(), titleText), plainTitle + 20);
}

// The widgets that keep a value of their own start from the style's.
TEST_F(StyledWindowTest, WidgetDefaultsComeFromTheStyle) {
    ZStyle style;
    style.setPixelMetric(ZStyle::PM_MenuItemSpacing, 14);
    style.setPixelMetric(ZStyle::PM_EditCellMargin, 7);
    style.setPixelMetric(ZStyle::PM_EditRowHeight, 28);
    style.setPixelMetric(ZStyle::PM_EditBaselinePercent, 60);
    style.setColor(ZStyle::LabelText, QColor::fromRgba(Marker));
    build(style);

    QRect area;
    ZOptionsMenu menu(area, keys);
    EXPECT_EQ(menu.itemSpacing(), 14);
    ZMultiLineEdit edit(window);
    EXPECT_EQ(edit.cellMargin(), 7);
    EXPECT_EQ(edit.rowHeight(), 28);
    EXPECT_DOUBLE_EQ(edit.baselineRatio(), 0.6);
    QLabel label("Label", window);
    EXPECT_EQ(label.textColor().rgb(), Marker);
}

TEST_F(StyledWindowTest, MenuDrawsWithTheStyle) {
    ZStyle style;
    style.setColor(ZStyle::Highlight, QColor::fromRgba(Marker));
    style.setPixelMetric(ZStyle::PM_MenuMinWidth, 180);
    style.setPixelMetric(ZStyle::PM_MenuSeparatorHeight, 15);
    build(style);

    QRect area;
    ZOptionsMenu* menu = new ZOptionsMenu(area, keys);
    menu->insertItem("Open", nullptr, nullptr, true, 0, 0);
    menu->insertSeparator(1, 1);
    menu->insertItem("Exit", nullptr, nullptr, true, 2, 2);
    keys->setOptMenu(ZSoftKey::LEFT, menu);
    press(Qt::Key_F1);
    ASSERT_TRUE(menu->isVisible());

    EXPECT_EQ(menu->width(), 180);
    EXPECT_EQ(menu->itemRect(1).height(), 15);
    EXPECT_GT(countColor(frame(), onScreen(menu, menu->itemRect(0)), Marker), 0);
    EXPECT_EQ(countColor(frame(), onScreen(menu, menu->itemRect(2)), Marker), 0);
}

TEST_F(StyledWindowTest, MessageBoxDrawsWithTheStyle) {
    ZStyle style;
    style.setColor(ZStyle::HeaderBottom, QColor::fromRgba(Marker));
    style.setColor(ZStyle::Text, QColor::fromRgba(Marker + 1));
    style.setPixelMetric(ZStyle::PM_HeaderHeight, 30);
    style.setPixelMetric(ZStyle::PM_MessageMargin, 20);
    build(style);

    ZMessageDlg box("Title", "Text", ZMessageDlg::TypeConfirm, 0, window);
    box.show();
    const QRect inBox = onScreen(&box, box.rect());
    // The title strip ends in the style's colour on its last line.
    EXPECT_GT(countColor(frame(), QRect(inBox.x(), inBox.y() + 29, inBox.width(), 1), Marker),
              inBox.width() / 2);
    // The text starts the style's margin below the strip and from the left.
    EXPECT_GT(countColor(frame(), inBox, Marker + 1), 0);
    EXPECT_EQ(countColor(frame(), QRect(inBox.x(), inBox.y(), 20, inBox.height()), Marker + 1), 0);
    EXPECT_EQ(countColor(frame(), QRect(inBox.x(), inBox.y(), inBox.width(), 30 + 20), Marker + 1),
              0);
}

}  // namespace
