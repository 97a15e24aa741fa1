#pragma once

#include <array>

#include "QColor.h"
#include "QFont.h"
#include "QRect.h"
#include "QSize.h"

class QPainter;

// The toolkit's look: every size, colour and font its widgets draw with.
//
// The application owns one (QApplication::style(), replaced with
// QApplication::setStyle()); a widget reads it through QWidget::style(),
// which is the application's style, or the default style while there is no
// application. A default-constructed style is the phone look below; change
// a value with setPixelMetric(), setColor() or setFont() and hand the style
// to the application before the windows are built (sizes are read when
// widgets are laid out, colours and fonts whenever they paint).
class ZStyle {
public:
    // The phone screen (the application opens its screen at this size).
    static constexpr int ScreenWidth = 240;
    static constexpr int ScreenHeight = 320;

    // Sizes in pixels (and a few counts), by the widget that uses them.
    enum Metric {
        // Main windows and message boxes.
        PM_HeaderHeight,      // the title strip along the top
        PM_HeaderTextMargin,  // left and right of the title in a main window
        // The soft-key bar along the bottom of a window or a message box.
        PM_SoftKeyBarHeight,
        PM_SoftKeyLabelMargin,  // between a label and its end of the bar
        PM_SoftKeyLabelGap,     // kept free each side of the bar's middle
        // A game pad's button name beside a soft key's label: a key cap.
        PM_SoftKeyButtonHeight,
        PM_SoftKeyButtonPadding,  // left and right of the name inside the cap
        PM_SoftKeyButtonGap,      // between the cap and the label
        // Tab strips.
        PM_TabBarHeight,
        PM_TabAccentHeight,  // the coloured strip on top of the current tab
        PM_TabPadding,       // left and right inside a tab
        PM_TabIconExtent,    // the largest icon drawn unscaled
        PM_TabIconGap,       // between a tab's icon and its label
        // Lists.
        PM_ListItemHeight,
        PM_ListHintRows,         // rows a list asks for in layouts, at most
        PM_ListRowPadding,       // left and right inside a row
        PM_ListSeparatorInset,   // the line between rows stops short of the edges
        PM_ListIconColumnWidth,  // a row's icon column
        PM_ListIconExtent,       // the largest icon drawn unscaled in a row
        PM_ListTextPadding,      // between a text and the edges of its column
        PM_ListScrollIndicatorWidth,
        PM_ListScrollIndicatorGap,  // between the rows and the indicator
        PM_ListScrollThumbMinLength,
        // Options menus.
        PM_MenuFrameWidth,
        PM_MenuPadding,      // between the frame and the first and last items
        PM_MenuItemSpacing,  // extra height of an item (ZOptionsMenu::setItemSpacing)
        PM_MenuSeparatorHeight,
        PM_MenuSeparatorInset,   // the separator line stops short of the edges
        PM_MenuHighlightHInset,  // the highlight inside an item's left and right
        PM_MenuHighlightVInset,  // and its top and bottom
        PM_MenuIconMargin,       // left of an item's icon
        PM_MenuIconSize,
        PM_MenuIconGap,     // between the icon and the text
        PM_MenuTextMargin,  // left of the text in a menu without icons
        PM_MenuTextRightMargin,
        PM_MenuArrowColumn,  // the column of submenu arrows
        PM_MenuArrowMargin,  // left of the arrow in its column
        PM_MenuArrowSize,    // the arrow's width; it is twice that, less one, tall
        PM_MenuMinWidth,
        PM_MenuSubmenuOverlap,  // how far a submenu covers the menu it opens from
        // Message boxes.
        PM_MessageMargin,
        PM_MessageIconGap,      // between the icon and the text
        PM_MessageMaxIconSize,  // larger icons are scaled down to this
        PM_MessageScrollBarWidth,
        PM_MessageScrollThumbMinLength,
        // Progress bars.
        PM_ProgressBarHeight,
        PM_ProgressTextMargin,  // left and right of the percentage, for the size hint
        // Edit fields (each field may change its own).
        PM_EditCellMargin,
        PM_EditRowHeight,
        PM_EditBaselinePercent,  // the baseline, in percent of the row from its top
        PM_EditCursorWidth,
        PM_EditHintColumns,  // characters wide, for layouts
        // The character picker: one cell of its grid (a character, a page's
        // tab, a part of an action key). The picker's rows start a whole
        // number of cells from the top of the screen.
        PM_PickerCellWidth,
        PM_PickerCellHeight,
        // Labels: wrapped text is laid out this wide at most, unless a word
        // needs more.
        PM_LabelWrapWidth,
        // Between the items of a layout with no margin and no spacing of its
        // own.
        PM_LayoutSpacing,
        // A dialog with no size hint opens this large.
        PM_DialogWidth,
        PM_DialogHeight,
        // Touch: how far (in phone pixels) a finger may move between touching
        // and lifting for a tap; further is a drag (QScrollEvent).
        PM_TouchTapSlop,
        MetricCount
    };

    enum ColorRole {
        Desktop,  // behind every window
        Window,   // the ground of windows, lists, menus and pages
        Text,
        LabelText,  // a label's text until it is given a colour
        DisabledText,
        Highlight,  // the highlighted row or item, the focused field's rule
        HighlightText,
        FaintHighlight,  // the highlighted row of a list without the focus
        Frame,           // frames, the tab strip's lines, an edit field's rule
        Separator,       // between the items of a menu
        RowSeparator,    // between the rows of a list
        ScrollTrack,
        ScrollThumb,
        TabBar,     // the ground of a tab strip
        HeaderTop,  // the title strip, a gradient from top to bottom
        HeaderBottom,
        HeaderText,
        BarTop,  // the soft-key bar, a gradient from top to bottom
        BarBottom,
        BarEdge,  // the line along the soft-key bar's top
        BarText,
        PickerLine,     // between the cells of the character picker
        PickerKey,      // the ground of the picker's page tabs and action keys
        SoftKeyButton,  // the key cap of a game pad's button on the bar
        SoftKeyButtonText,
        ColorRoleCount
    };

    enum FontRole {
        GeneralFont,              // windows' font, handed down to their widgets
        TitleFont,                // titles of main windows and message boxes
        SoftKeyFont,              // soft-key labels
        PickerFont,               // the characters in the character picker's cells
        SoftKeyButtonFont,        // a game pad's button name on the soft-key bar
        SoftKeyButtonSymbolFont,  // a name that is one symbol (○, ✕): larger
        FontRoleCount
    };

    // The phone look.
    ZStyle();

    // Out-of-range roles read as 0, an invalid colour and the general font.
    int pixelMetric(Metric m) const;
    void setPixelMetric(Metric m, int value);
    QColor color(ColorRole role) const;
    void setColor(ColorRole role, const QColor& c);
    QFont font(FontRole role) const;
    void setFont(FontRole role, const QFont& f);

    // The style widgets use now: the application's, or the default style
    // when there is no application.
    static const ZStyle& current();
    // The phone look, shared (what a style is when constructed).
    static const ZStyle& defaultStyle();
    // The size of the screen in use: the application's, or the phone's when
    // there is no application.
    static QSize screenSize();

    // A bar filled with a vertical gradient from top to bottom colour.
    static void paintBar(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);

private:
    std::array<int, MetricCount> metrics_;
    std::array<QColor, ColorRoleCount> colors_;
    std::array<QFont, FontRoleCount> fonts_;
};
