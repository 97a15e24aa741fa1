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
#include "offscreen/OffscreenScreen.h"

class ZListBox;
class ZListBoxItem;

// Every test gets its own application on the offscreen screen, so input
// goes the whole way: screen queue, active window, focus widget, parents.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    phonetk::OffscreenScreen& screen() { return *static_cast<phonetk::OffscreenScreen*>(qApp->screen()); }
    // Presses and releases a key through the screen and lets the
    // application handle it.
    void press(int key);
    // A held key: one fresh press followed by auto-repeated presses.
    void hold(int key, int repeats);
    void click(const QPoint& screenPos);
    // Paints what is pending and returns the frame.
    const QImage& frame();

private:
    int argc_ = 1;
    char* argv_[2] = {const_cast<char*>("list_tests"), nullptr};
    std::unique_ptr<QApplication> app_;
};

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

// Compares image with references/<name>.png; every channel of every pixel
// must be within tolerance. On a mismatch, or with no reference, the image
// goes to <test binary dir>/<name>.actual.png (and the differing pixels, in
// red, to <name>.diff.png) and the message says where. With
// PHONETK_UPDATE_REFERENCES=1 the reference is written instead.
::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                            int tolerance);

// Number of pixels of r in image whose colour is within 8 of c per channel.
int countColor(const QImage& image, const QRect& r, QRgb c);

// A fresh empty directory under the test binary directory, removed with its
// content at the end.
struct TempDir {
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};
bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
