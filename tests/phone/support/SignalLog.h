#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QApplication.h"
#include "QImage.h"
#include "QPixmap.h"
#include "QWidget.h"
#include "SignalSpy.h"

class ZListBox;
class ZNavTabWidget;
class ZListBoxItem;

// Records what a list box or tab widget reports, in order, and lets a
// test act inside each notification: one spy per signal, and the order of
// all of them in events ("highlighted(3)", "selected(3)", "clicked",
// "currentChanged").
class SignalLog {
public:
    SignalLog();

    SignalSpy highlighted;
    SignalSpy selected;
    SignalSpy clicked;
    SignalSpy currentChanged;
    std::vector<std::string> events;

    std::function<void(int)> onHighlighted;
    std::function<void(int)> onSelected;
    std::function<void(ZListBoxItem*)> onClicked;
    std::function<void(QWidget*)> onCurrentChanged;

    // Connects the spies to a list box's signals (string form, as the
    // application writes them) or a tab widget's (typed form).
    void watchList(ZListBox* list);
    void watchTabs(ZNavTabWidget* tabs);

    std::vector<int> highlightedRows() const { return highlighted.ints(); }
    std::vector<int> selectedRows() const { return selected.ints(); }
    std::vector<ZListBoxItem*> clickedItems() const { return clicked.pointers<ZListBoxItem>(); }
    std::vector<QWidget*> pages() const { return currentChanged.pointers<QWidget>(); }
};

// A widget that takes every key that reaches it and notes its code.
class KeySink : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Small pictures drawn here for the rows and tabs of the tests.
QPixmap folderIcon();
QPixmap fileIcon();
QPixmap videoIcon();
QPixmap audioIcon();
// A square of one colour.
QPixmap swatch(int size, QRgb color);

// A row of the usual kind: an icon and one text.
ZListBoxItem* makeRow(ZListBox* list, const QString& text, const QPixmap& icon = QPixmap());
// The column 1 texts of every row, top to bottom.
std::vector<std::string> rowTexts(const ZListBox* list);
