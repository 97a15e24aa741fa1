// Whole windows built from labels and box layouts, drawn with the real font
// and compared with reference pictures in references/. On a mismatch the
// rendered picture is written to the test binary directory as
// <name>.actual.png.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ImageFiles.h"
#include "OffscreenApp.h"
#include "PictureCompare.h"
#include "PixelProbes.h"
#include "QHBoxLayout.h"
#include "QLabel.h"
#include "QSpacerItem.h"
#include "QVBoxLayout.h"
#include "QWidget.h"
#include "Qt.h"
#include "TempDir.h"

namespace {

// Glyph edges may come out a little differently from another FreeType
// build; a glyph one pixel off changes some pixels by far more than this.
constexpr int TextTolerance = 48;

// The program icon: a rounded blue tile with a white "play" triangle.
bool writeProgramIcon(const std::string& path) {
    const int size = 24;
    QImage img(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance outside a rounded square of corner radius 5.
            const double cx = std::max({5.0 - (x + 0.5), (x + 0.5) - (size - 5.0), 0.0});
            const double cy = std::max({5.0 - (y + 0.5), (y + 0.5) - (size - 5.0), 0.0});
            const double cover = std::clamp(5.5 - std::hypot(cx, cy), 0.0, 1.0);
            const int shade = 150 + y * 3;
            img.setPixel(x, y,
                         (QRgb(std::lround(cover * 255)) << 24) | (30u << 16) |
                             (QRgb(std::min(shade, 255) / 2) << 8) | QRgb(shade));
        }
    }
    for (int y = 6; y < 18; ++y) {
        const int half = y < 12 ? y - 6 : 17 - y;
        for (int x = 8; x <= 8 + half * 3 / 2 + 1; ++x) img.setPixel(x, y, 0xffffffffu);
    }
    return img.save(path.c_str());
}

// A phone window: title strip, content, soft-key strip, in a column.
struct PhoneWindow {
    QWidget window;
    QWidget* content;

    PhoneWindow(const char* title, const char* softKey) {
        window.setBackgroundColor(QColor(255, 255, 255));
        auto* column = new QVBoxLayout(&window, 0, 0);
        auto* head = new QLabel(title, &window);
        head->setBackgroundColor(QColor(38, 76, 140));
        head->setTextColor(QColor(255, 255, 255));
        head->setIndent(6);
        head->setFixedHeight(24);
        column->addWidget(head);
        content = new QWidget(&window);
        column->addWidget(content, 1);
        auto* keys = new QLabel(softKey, &window);
        keys->setBackgroundColor(QColor(28, 30, 36));
        keys->setTextColor(QColor(255, 255, 255));
        keys->setAlignment(Qt::AlignCenter);
        keys->setFixedHeight(24);
        column->addWidget(keys);
    }
};

TEST(LayoutReferences, AboutBox) {
    TempDir dir("ref-about");
    std::filesystem::create_directories(dir.path + "/img");
    ASSERT_TRUE(writeProgramIcon(dir.path + "/img/icon.png"));
    OffscreenApp app;
    PhoneWindow w("Trivane", "Aceptar");

    auto* column = new QVBoxLayout(w.content, 0, -1);
    auto* row = new QHBoxLayout(-1);
    row->setSpacing(4);
    row->setMargin(10);
    auto* image = new QLabel(w.content);
    image->setPixmap(QPixmap(QString("")));
    image->setScaledContents(false);
    row->addWidget(image, 0, 0);
    const std::string about =
        "<qt><img src=" + dir.path +
        "//img/icon.png><br><font size=\"+1\">Trivane</font>"
        "<font size=\"-1\">  v0.1 <br><br>A front end to ffmpeg for keypad phones: video to "
        "MP4, AVI or 3GP, audio to AC3 or AMR.<br><br>Written by the Trivane developers. "
        "Thanks to everyone who tried it out.</font></qt>";
    auto* text = new QLabel(QString::fromUtf8(about.c_str()), w.content);
    row->addWidget(text, 1, 0);
    column->addLayout(row, 0);
    column->addItem(new QSpacerItem(8, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    w.window.show();

    EXPECT_TRUE(matchesReference(app.frame(), "about_box", TextTolerance));
}

TEST(LayoutReferences, SaveDialog) {
    TempDir dir("ref-save");
    OffscreenApp app;
    PhoneWindow w("Save as", "Accept            Reject");

    auto* column = new QVBoxLayout(w.content, 0, -1);
    auto* caption = new QLabel("Filename to save:", w.content);
    column->addWidget(caption, 0, 0);
    caption->setIndent(5);
    caption->setAutoResize(true);
    auto* field = new QLabel("clip.mp4", w.content);
    field->setFixedHeight(w.content->sizeHint().height());
    field->setBackgroundColor(QColor(236, 240, 246));
    field->setIndent(3);
    // The packed policy 455: expanding both ways.
    field->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    column->addWidget(field, 1, 0);

    // The list: rows of an icon and a name, each row a nested layout.
    auto* list = new QWidget(w.content);
    list->setBackgroundColor(QColor(250, 250, 250));
    auto* rows = new QVBoxLayout(list, 4, 2);
    const QRgb colors[] = {0xffe0a020u, 0xffe0a020u, 0xff4080c0u, 0xff4080c0u};
    const char* names[] = {"Music", "Videos", "holiday.3gp", "song.amr"};
    for (int i = 0; i < 4; ++i) {
        const std::string icon = dir.path + "/icon" + std::to_string(i) + ".png";
        ASSERT_TRUE(writeIcon(icon, 14, 12, colors[i], 0xff303030u));
        auto* r = new QHBoxLayout();
        auto* pic = new QLabel(list);
        pic->setPixmap(QPixmap(QString::fromUtf8(icon.c_str())));
        r->addWidget(pic);
        r->addWidget(new QLabel(names[i], list), 1);
        rows->addLayout(r);
    }
    rows->addStretch(1);
    column->addWidget(list, 1, 0);
    w.window.show();

    EXPECT_TRUE(matchesReference(app.frame(), "save_dialog", TextTolerance));
}

}  // namespace
