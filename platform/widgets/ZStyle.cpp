/*
 * Holds the look of the toolkit as three arrays, indexed by metric, colour role and font role. The
 * constructor fills them with the phone's values, the setters replace single entries, and the
 * getters check the index before reading. The static functions pick between the application's
 * style and a shared default, so widgets can ask for sizes and colours before an application
 * exists.
 */
#include "ZStyle.h"

#include "QApplication.h"
#include "QPainter.h"

namespace {

// Replaces the alpha of c rather than scaling it; red, green and blue stay as they are.
QColor withAlpha(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha); }

}  // namespace

ZStyle::ZStyle() {
    // A metric added to the enum without a line below reads as 0, not as garbage.
    metrics_.fill(0);
    auto& m = metrics_;
    m[PM_HeaderHeight] = 22;
    m[PM_HeaderTextMargin] = 6;
    m[PM_SoftKeyBarHeight] = 26;
    m[PM_SoftKeyLabelMargin] = 8;
    m[PM_SoftKeyLabelGap] = 2;
    m[PM_SoftKeyButtonHeight] = 16;
    m[PM_SoftKeyButtonPadding] = 4;
    m[PM_SoftKeyButtonGap] = 4;
    m[PM_TabBarHeight] = 26;
    m[PM_TabAccentHeight] = 3;
    m[PM_TabPadding] = 4;
    m[PM_TabIconExtent] = 20;
    m[PM_TabIconGap] = 4;
    m[PM_ListItemHeight] = 24;
    m[PM_ListHintRows] = 10;
    m[PM_ListRowPadding] = 2;
    m[PM_ListSeparatorInset] = 4;
    m[PM_ListIconColumnWidth] = 26;
    m[PM_ListIconExtent] = 20;
    m[PM_ListTextPadding] = 4;
    m[PM_ListScrollIndicatorWidth] = 3;
    m[PM_ListScrollIndicatorGap] = 1;
    m[PM_ListScrollThumbMinLength] = 12;
    m[PM_MenuFrameWidth] = 1;
    m[PM_MenuPadding] = 2;
    m[PM_MenuItemSpacing] = 6;
    m[PM_MenuSeparatorHeight] = 7;
    m[PM_MenuSeparatorInset] = 6;
    m[PM_MenuHighlightHInset] = 2;
    m[PM_MenuHighlightVInset] = 1;
    m[PM_MenuIconMargin] = 5;
    m[PM_MenuIconSize] = 20;
    m[PM_MenuIconGap] = 6;
    m[PM_MenuTextMargin] = 10;
    m[PM_MenuTextRightMargin] = 10;
    m[PM_MenuArrowColumn] = 16;
    m[PM_MenuArrowMargin] = 2;
    m[PM_MenuArrowSize] = 4;
    m[PM_MenuMinWidth] = 110;
    m[PM_MenuSubmenuOverlap] = 12;
    m[PM_MessageMargin] = 8;
    m[PM_MessageIconGap] = 8;
    m[PM_MessageMaxIconSize] = 48;
    m[PM_MessageScrollBarWidth] = 3;
    m[PM_MessageScrollThumbMinLength] = 8;
    m[PM_ProgressBarHeight] = 22;
    m[PM_ProgressTextMargin] = 6;
    m[PM_EditCellMargin] = 3;
    m[PM_EditRowHeight] = 22;
    m[PM_EditBaselinePercent] = 75;
    m[PM_EditCursorWidth] = 2;
    m[PM_EditHintColumns] = 16;
    m[PM_PickerCellWidth] = 24;
    m[PM_PickerCellHeight] = 32;
    // Taken from the constant, so it stays 240 even when the application's screen has another
    // size.
    m[PM_LabelWrapWidth] = ScreenWidth;
    m[PM_LayoutSpacing] = 6;
    m[PM_DialogWidth] = 200;
    m[PM_DialogHeight] = 120;
    m[PM_TouchTapSlop] = 6;

    auto& c = colors_;
    c[Desktop] = QColor(0, 0, 0);
    c[Window] = QColor(255, 255, 255);
    c[Text] = QColor(20, 24, 32);
    c[LabelText] = QColor(0, 0, 0);
    c[Highlight] = QColor(255, 168, 38);
    c[HighlightText] = QColor(20, 24, 32);
    c[Frame] = QColor(120, 128, 140);
    // This and the colours derived below are copies made once, so the colours they read must be
    // set first. A later setColor(Frame, ...) leaves DisabledText, ScrollThumb and the others
    // derived from Frame unchanged; each has to be set as well.
    c[DisabledText] = c[Frame];
    c[FaintHighlight] = withAlpha(c[Highlight], 80);
    c[Separator] = c[Frame].light(140);
    c[RowSeparator] = withAlpha(c[Frame], 48);
    c[ScrollTrack] = withAlpha(c[Frame], 40);
    c[ScrollThumb] = c[Frame];
    c[TabBar] = withAlpha(c[Frame], 56);
    c[HeaderTop] = QColor(38, 76, 140);
    c[HeaderBottom] = QColor(20, 44, 92);
    c[HeaderText] = QColor(255, 255, 255);
    c[BarTop] = QColor(70, 74, 84);
    c[BarBottom] = QColor(28, 30, 36);
    c[BarEdge] = c[BarTop].light(140);
    c[BarText] = QColor(255, 255, 255);
    c[PickerLine] = withAlpha(c[Frame], 56);
    c[PickerKey] = withAlpha(c[Frame], 36);
    c[SoftKeyButton] = QColor(222, 225, 232);
    c[SoftKeyButtonText] = c[BarBottom];

    fonts_[GeneralFont] = QFont();
    fonts_[TitleFont] = QFont(QFont::DefaultPixelSize, true);
    fonts_[SoftKeyFont] = QFont(QFont::DefaultPixelSize, true);
    fonts_[PickerFont] = QFont(16);
    fonts_[SoftKeyButtonFont] = QFont(11, true);
    fonts_[SoftKeyButtonSymbolFont] = QFont(15, true);
}

int ZStyle::pixelMetric(Metric m) const { return m >= 0 && m < MetricCount ? metrics_[m] : 0; }

// An out-of-range metric is ignored, MetricCount included, as it is the array's size. The value
// itself is not checked: a negative one is stored as given.
void ZStyle::setPixelMetric(Metric m, int value) {
    if (m >= 0 && m < MetricCount) metrics_[m] = value;
}

QColor ZStyle::color(ColorRole role) const {
    return role >= 0 && role < ColorRoleCount ? colors_[role] : QColor();
}

void ZStyle::setColor(ColorRole role, const QColor& c) {
    if (role >= 0 && role < ColorRoleCount) colors_[role] = c;
}

QFont ZStyle::font(FontRole role) const {
    return role >= 0 && role < FontRoleCount ? fonts_[role] : fonts_[GeneralFont];
}

void ZStyle::setFont(FontRole role, const QFont& f) {
    if (role >= 0 && role < FontRoleCount) fonts_[role] = f;
}

const ZStyle& ZStyle::current() { return qApp ? qApp->style() : defaultStyle(); }

// Built on the first call and kept until the program ends, so references to it stay valid
// meanwhile. It is const, so a caller who wants other values changes a copy.
const ZStyle& ZStyle::defaultStyle() {
    static const ZStyle style;
    return style;
}

QSize ZStyle::screenSize() { return qApp ? qApp->screenSize() : QSize(ScreenWidth, ScreenHeight); }

// Draws one line of pixels per row, with t running from 0 in the first row to 256 in the last, so
// both end colours are met exactly. In a bar 22 high, row 10 has t = 2560 / 21 = 121; a red going
// from 38 to 20 is then 38 - 8 = 30. The alpha of the two colours is not used, and a height of 0
// paints nothing.
void ZStyle::paintBar(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
    const int h = r.height();
    for (int i = 0; i < h; ++i) {
        // A bar one row high would divide by zero here; it gets the top colour instead.
        const int t = h > 1 ? i * 256 / (h - 1) : 0;
        const QColor c(top.red() + (bottom.red() - top.red()) * t / 256,
                       top.green() + (bottom.green() - top.green()) * t / 256,
                       top.blue() + (bottom.blue() - top.blue()) * t / 256);
        p.fillRect(QRect(r.x(), r.y() + i, r.width(), 1), c);
    }
}
