/*
 * Runs a QApplication on the offscreen screen for each list test, feeds it keys and clicks, and
 * gives the tests ways to see what happened. Input is posted to the screen's queue and then
 * delivered by processEvents(), so a test can check the outcome as soon as press(), hold() or
 * click() returns. SignalLog notes every notification it is connected to before it lets the test
 * act on it. The remaining helpers draw small icons for rows and tabs, compare or sample rendered
 * images, and manage scratch files under the test binary directory.
 */
#include "ListTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "InputEvent.h"
#include "QKeyEvent.h"
#include "QPainter.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"

using phonetk::InputEvent;

void AppTest::SetUp() {
    // Set before the QApplication is constructed, since screen() casts the application's screen to
    // OffscreenScreen without checking its type.
    setenv("QWS_DISPLAY", "offscreen", 1);
    unsetenv("QWS_OFFSCREEN_SCRIPT");
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

void AppTest::TearDown() {
    // Windows the test left behind go before the application.
    std::vector<std::pair<QWidget*, std::shared_ptr<const bool>>> windows;
    // The windows are copied out first because deleting one changes the application's own list.
    // Deleting a window can also take others with it, so each pointer is paired with its alive
    // token and deleted only while the token still says true.
    for (QWidget* w : qApp->windows()) windows.emplace_back(w, w->aliveToken());
    for (auto& [w, alive] : windows)
        if (*alive) delete w;
    app_.reset();
}

void AppTest::press(int key) {
    screen().postKey(key);
    qApp->processEvents();
}

// Queues the whole gesture before any of it is handled: hold(key, 3) posts one press, three
// repeats and one release, five events in all. With repeats at 0 it is a plain press and release.
void AppTest::hold(int key, int repeats) {
    screen().post(InputEvent::keyPress(key));
    for (int i = 0; i < repeats; ++i) screen().post(InputEvent::keyPress(key, QString(), true));
    screen().post(InputEvent::keyRelease(key));
    qApp->processEvents();
}

void AppTest::click(const QPoint& screenPos) {
    screen().postClick(screenPos);
    qApp->processEvents();
}

const QImage& AppTest::frame() {
    qApp->flush();
    return qApp->frame();
}

// The slot table is written out by hand and built once, on first use. Each signature string has to
// agree with the text the SLOT() macro yields in watchList() and watchTabs(), so a renamed slot
// must be changed in both places.
const QMetaObject* SignalLog::staticMetaObject() {
    static const QMetaObject meta(
        "SignalLog", QObject::staticMetaObject(),
        {QMetaObject::slot("highlighted(int)", &SignalLog::highlighted, QMetaData::Public),
         QMetaObject::slot("selected(int)", &SignalLog::selected, QMetaData::Public),
         QMetaObject::slot("clicked(ZListBoxItem*)", &SignalLog::clicked, QMetaData::Public),
         QMetaObject::slot("currentChanged(QWidget*)", &SignalLog::currentChanged,
                           QMetaData::Public)});
    return &meta;
}

// Each connect() is checked, because a connection that failed would otherwise look just like a
// list that never sent the signal.
void SignalLog::watchList(ZListBox* list) {
    EXPECT_TRUE(connect(list, SIGNAL(highlighted(int)), this, SLOT(highlighted(int))));
    EXPECT_TRUE(connect(list, SIGNAL(selected(int)), this, SLOT(selected(int))));
    EXPECT_TRUE(connect(list, SIGNAL(clicked(ZListBoxItem*)), this, SLOT(clicked(ZListBoxItem*))));
}

void SignalLog::watchTabs(QWidget* tabs) {
    // Written as the main window writes it, blanks and all.
    EXPECT_TRUE(
        connect(tabs, SIGNAL(currentChanged(QWidget*)), this, SLOT(currentChanged(QWidget*))));
}

// The event is logged before the hook runs. If the hook for row 2 moves the highlight to row 3,
// the log still reads highlighted(2), highlighted(3), in the order the notifications began. The
// other slots keep the same order.
void SignalLog::highlighted(int index) {
    events.push_back("highlighted(" + std::to_string(index) + ")");
    highlightedRows.push_back(index);
    if (onHighlighted) onHighlighted(index);
}

void SignalLog::selected(int index) {
    events.push_back("selected(" + std::to_string(index) + ")");
    selectedRows.push_back(index);
    if (onSelected) onSelected(index);
}

void SignalLog::clicked(ZListBoxItem* item) {
    events.push_back("clicked");
    // The text log does not say which item was clicked; the pointer kept here does. It is not
    // owned and may outlive its item.
    clickedItems.push_back(item);
    if (onClicked) onClicked(item);
}

void SignalLog::currentChanged(QWidget* page) {
    events.push_back("currentChanged");
    pages.push_back(page);
    if (onCurrentChanged) onCurrentChanged(page);
}

void KeySink::keyPressEvent(QKeyEvent* e) { keys.push_back(e->key()); }

namespace {

QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    // Zero is fully transparent, which disc() relies on: it paints a pixel only where its alpha
    // exceeds the one already there.
    img.fill(0);
    return img;
}

// Covers the pixels of a disc (with soft edges) in a colour.
void disc(QImage& img, double cx, double cy, double r, QRgb color) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The distance is measured from the pixel's centre, hence the half added to both
            // coordinates.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage falls from 1 to 0 across a band one pixel wide around the edge. With r =
            // 3.4, a pixel at distance 2.9 is fully covered, one at 3.4 is half covered (alpha
            // 128), and one at 3.9 is left alone.
            const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            const int a = static_cast<int>(std::lround(cover * 255));
            // The larger alpha wins, so a soft edge never thins a pixel that is already more
            // solid. The alpha in color is dropped and replaced by the coverage.
            if (a > qAlpha(img.pixel(x, y)))
                img.setPixel(x, y, (color & 0x00ffffffu) | (QRgb(a) << 24));
        }
}

}  // namespace

QPixmap folderIcon() {
    QImage img = blank(18, 18);
    QPainter p(&img);
    const QColor edge(176, 116, 20);
    p.fillRect(QRect(1, 3, 7, 3), QColor(232, 168, 48));
    p.fillRect(QRect(1, 5, 16, 11), QColor(246, 194, 72));
    p.fillRect(QRect(2, 8, 14, 7), QColor(252, 214, 112));
    p.setPen(edge);
    // The outline comes after the fills so that they do not cover it.
    p.drawLine(1, 3, 7, 3);
    p.drawLine(7, 3, 8, 5);
    p.drawRect(QRect(1, 5, 16, 11));
    return QPixmap::fromImage(img);
}

QPixmap fileIcon() {
    QImage img = blank(18, 18);
    QPainter p(&img);
    p.fillRect(QRect(3, 1, 12, 16), QColor(255, 255, 255));
    p.setPen(QColor(96, 104, 120));
    p.drawLine(3, 1, 10, 1);
    p.drawLine(10, 1, 14, 5);
    p.drawLine(14, 5, 14, 16);
    p.drawLine(3, 16, 14, 16);
    p.drawLine(3, 1, 3, 16);
    p.drawLine(10, 1, 10, 5);
    p.drawLine(10, 5, 14, 5);
    p.setPen(QColor(70, 120, 200));
    // Lines at y = 8, 10 and 12 run to x = 12; the one at 14 stops at 9, like the short last line
    // of a paragraph.
    for (int y = 8; y <= 14; y += 2) p.drawLine(5, y, y == 14 ? 9 : 12, y);
    return QPixmap::fromImage(img);
}

QPixmap videoIcon() {
    QImage img = blank(20, 20);
    QPainter p(&img);
    p.fillRect(QRect(1, 3, 18, 14), QColor(44, 48, 60));
    // x takes the values 2, 5, 8, 11, 14 and 17, giving six light squares along the top edge and
    // six along the bottom.
    for (int x = 2; x < 18; x += 3) {
        p.fillRect(QRect(x, 4, 2, 2), QColor(236, 236, 236));
        p.fillRect(QRect(x, 14, 2, 2), QColor(236, 236, 236));
    }
    // This area covers rows 7 to 12, the same six rows the play mark fills with widths 1, 2, 3, 3,
    // 2 and 1.
    p.fillRect(QRect(3, 7, 14, 6), QColor(70, 140, 230));
    // A play mark: a small triangle pointing right.
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(8, 7 + i, std::min(i, 5 - i) + 1, 1), QColor(255, 255, 255));
    return QPixmap::fromImage(img);
}

QPixmap audioIcon() {
    QImage img = blank(20, 20);
    // 0xffc03c78 is the same colour as QColor(192, 60, 120) below, so the discs and bars merge
    // into one shape.
    disc(img, 6.5, 15.0, 3.4, 0xffc03c78u);
    disc(img, 14.5, 13.0, 3.4, 0xffc03c78u);
    QPainter p(&img);
    p.fillRect(QRect(9, 3, 2, 12), QColor(192, 60, 120));
    p.fillRect(QRect(17, 2, 2, 11), QColor(192, 60, 120));
    p.fillRect(QRect(9, 2, 10, 3), QColor(192, 60, 120));
    return QPixmap::fromImage(img);
}

QPixmap swatch(int size, QRgb color) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(color);
    return QPixmap::fromImage(img);
}

// Column 0 takes the icon and column 1 the text, matching "%I%M". The row is not inserted here;
// callers hand it to insertItem().
ZListBoxItem* makeRow(ZListBox* list, const QString& text, const QPixmap& icon) {
    auto* row = new ZListBoxItem(list, "%I%M");
    row->setPixmap(0, icon);
    row->appendSubItem(1, text, false, nullptr);
    return row;
}

// A missing item becomes "?" instead of being skipped, so that out[i] always stands for row i.
std::vector<std::string> rowTexts(const ZListBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i) ? list->item(i)->getSubItemText(1, 0, false).utf8() : "?");
    return out;
}

::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                            int tolerance) {
    const std::string reference = std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png";
    const std::string actual = std::string(TEST_BINARY_DIR) + "/" + name + ".actual.png";
    const std::string diffPath = std::string(TEST_BINARY_DIR) + "/" + name + ".diff.png";
    const char* update = std::getenv("PHONETK_UPDATE_REFERENCES");
    // Only the exact value "1" switches to writing, and then nothing is compared.
    if (update && std::string(update) == "1") {
        if (!image.save(reference.c_str()))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess();
    }
    QImage expected;
    // A missing reference is a failure, so a new picture has to be accepted on purpose.
    if (!expected.load(reference.c_str())) {
        image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << "cannot read " << reference << "; this rendering is in " << actual
               << " (PHONETK_UPDATE_REFERENCES=1 makes it the reference)";
    }
    // Sizes must agree before the loop below, which reads both images at the same coordinates.
    if (expected.size() != image.size()) {
        image.save(actual.c_str());
        return ::testing::AssertionFailure()
               << "rendered " << image.width() << "x" << image.height() << " but " << reference
               << " is " << expected.width() << "x" << expected.height() << "; see " << actual;
    }
    QImage diff(image.width(), image.height(), QImage::Format_RGB32);
    int bad = 0, worst = 0;
    QPoint first;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e))});
            // Differences within tolerance show as grey: 0 gives white, 40 gives 255 - 120 = 135,
            // and 85 or more would give black. Beyond tolerance the pixel is red instead.
            const int grey = 255 - std::min(255, d * 3);
            diff.setPixel(x, y, d > tolerance ? qRgb(255, 0, 0) : qRgb(grey, grey, grey));
            worst = std::max(worst, d);
            // bad is incremented only when the left side holds, so it counts the failing pixels,
            // and first keeps the earliest one in row order.
            if (d > tolerance && bad++ == 0) first = QPoint(x, y);
        }
    if (bad == 0) return ::testing::AssertionSuccess();
    image.save(actual.c_str());
    diff.save(diffPath.c_str());
    return ::testing::AssertionFailure()
           << bad << " pixels differ from " << reference << " by more than " << tolerance
           << " (worst " << worst << ", first at " << first.x() << "," << first.y()
           << "); rendered: " << actual << ", differences in red: " << diffPath;
}

// right() and bottom() are inclusive, so an empty rectangle counts nothing. r is not clipped and
// must lie within the image. A channel of 200 in c accepts 192 to 208.
int countColor(const QImage& image, const QRect& r, QRgb c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(c)) <= 8 && std::abs(qGreen(p) - qGreen(c)) <= 8 &&
                std::abs(qBlue(p) - qBlue(c)) <= 8)
                ++n;
        }
    return n;
}

TempDir::TempDir(const std::string& tag) {
    std::string templ = std::string(TEST_BINARY_DIR) + "/" + tag + ".XXXXXX";
    // mkdtemp() replaces the X's inside templ itself, which is why it needs a writable buffer. On
    // failure path stays empty, so tests can check for that.
    if (char* made = mkdtemp(templ.data())) path = made;
}

TempDir::~TempDir() {
    if (path.empty()) return;
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path, ec);
}

// Replaces any existing content. If the file cannot be opened, the stream is already in a failed
// state, the write does nothing and the result is false.
bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Fontconfig keeps its configuration for the life of the process and the
// font engine, rightly, never tears it down; the leak checker would count
// that as lost. Only allocations made inside fontconfig are excused.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
