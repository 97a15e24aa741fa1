#pragma once

#include <vector>

#include "QIconSet.h"
#include "QString.h"
#include "QWidget.h"
#include "ZSkinService.h"

// Pages under a row of tabs: the phone's way of putting several lists in
// one window. The tabs run along the top (the style's PM_TabBarHeight), each
// showing its icon and label (the icon alone, centred, when the label is
// empty); the current page fills the rest and the other pages are hidden.
//
// Left and Right switch to the previous and next page, wrapping round at
// either end. They arrive here from the page when the page does not use
// them (a ZListBox passes them on). A click or a tap on a tab switches to
// its page. After a switch by key or by a click on a tab, the new page takes the focus if the old
// page (or a widget in it), or the tab widget itself, had it; a page that takes no focus leaves it
// with the tab widget, so that Left and Right keep working.
// currentChanged(QWidget*) carries the new page; it is emitted after the
// switch, so currentPageIndex() already tells the new index.
//
// With stopNextWhenKeyRepeat(true), a Left or Right that is held down
// switches once: its auto-repeated presses are swallowed.
class ZNavTabWidget : public QWidget {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"currentChanged(QWidget*)", QWidget*> currentChangedSignal{};

    explicit ZNavTabWidget(QWidget* parent, const char* name = nullptr,
                           ZSkinService::WidgetClsID clsId = ZSkinService::clsNavTab);
    ~ZNavTabWidget() override;

    ZSkinService::WidgetClsID skinClass() const { return skin_; }

    // Adds a page at the end and returns its index. The page moves into the
    // tab widget; it is shown only while it is the current page. The first
    // page added becomes current without a currentChanged signal. A null
    // page, or one added already, is ignored (-1).
    int addTab(QWidget* page, const QIconSet& icon, const QString& label);

    int count() const { return static_cast<int>(tabs_.size()); }
    // The page at index, or null.
    QWidget* page(int index) const;
    int indexOf(const QWidget* page) const;
    // The current page's index, -1 when there are no pages.
    int currentPageIndex() const { return current_; }
    QWidget* currentPage() const { return page(current_); }
    // Shows the page at index and emits currentChanged(QWidget*) when that
    // changes the current page; an index out of range is ignored.
    void setCurrentPage(int index);

    QString tabLabel(int index) const;
    QIconSet tabIconSet(int index) const;

    void stopNextWhenKeyRepeat(bool stop) { stopOnRepeat_ = stop; }
    bool stopsNextWhenKeyRepeat() const { return stopOnRepeat_; }

    // Where a tab is drawn, in the tab widget's coordinates.
    QRect tabRect(int index) const;
    // Where the pages go.
    QRect pageRect() const;

    QSize sizeHint() const override;

    // Signal.
    void currentChanged(QWidget* page);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // A page was deleted by someone: its tab goes too.
    void pageDestroyed();

private:
    int tabBarHeight() const;
    struct Tab {
        QWidget* page;
        QIconSet icon;
        QString label;
    };

    void switchTo(int index);

    ZSkinService::WidgetClsID skin_;
    std::vector<Tab> tabs_;
    int current_ = -1;
    bool stopOnRepeat_ = false;
};
