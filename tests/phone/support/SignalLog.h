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

class ZListBox;
class ZListBoxItem;

// Records what a list box or tab widget reports, in order, and lets a
// test act inside each notification.
class SignalLog : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> events;
    std::vector<int> highlightedRows;
    std::vector<int> selectedRows;
    std::vector<ZListBoxItem*> clickedItems;
    std::vector<QWidget*> pages;

    std::function<void(int)> onHighlighted;
    std::function<void(int)> onSelected;
    std::function<void(ZListBoxItem*)> onClicked;
    std::function<void(QWidget*)> onCurrentChanged;

    void watchList(ZListBox* list);
    void watchTabs(QWidget* tabs);

    void highlighted(int index);
    void selected(int index);
    void clicked(ZListBoxItem* item);
    void currentChanged(QWidget* page);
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
