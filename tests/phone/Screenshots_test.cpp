// Whole screens compared with the pictures in references/: the options menu,
// the format submenu, a message box, an edit field and the character picker's
// pages, as the user sees them.
// A mismatch writes <name>.actual.png into the test binary directory.
#include <gtest/gtest.h>

#include "OffscreenApp.h"
#include "PhoneWindow.h"
#include "PictureCompare.h"
#include "QFontMetrics.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZCharacterPicker.h"
#include "ZMessageDlg.h"
#include "ZMultiLineEdit.h"
#include "ZStyle.h"

namespace {

// Glyph edges may differ a little with another FreeType build; a misplaced
// item or a wrong colour differs by far more.
constexpr int Tolerance = 48;

// Two heading rows, as the main window's page shows, so that the menus are
// seen over something.
class Rows : public QWidget {
public:
    explicit Rows(QWidget* parent) : QWidget(parent) {
        setBackgroundColor(ZStyle::current().color(ZStyle::Window));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter& p = e->painter();
        const char* rows[] = {"Input file", "/mnt/mmc/clip.3gp", "Output file"};
        for (int i = 0; i < 3; ++i) {
            const QRect r(0, i * 26, width(), 26);
            p.setPen(i == 1 ? ZStyle::current().color(ZStyle::Frame)
                            : ZStyle::current().color(ZStyle::Text));
            p.drawText(r.adjusted(i == 1 ? 16 : 8, 0, -8, 0),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine, rows[i]);
            p.fillRect(QRect(0, r.bottom(), width(), 1),
                       ZStyle::current().color(ZStyle::Frame).light(160));
        }
    }
};

// A line of text, as a caption over a field.
class Caption : public QWidget {
public:
    Caption(QWidget* parent, const char* text) : QWidget(parent), text_(text) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        e->painter().setPen(ZStyle::current().color(ZStyle::Text));
        e->painter().drawText(rect().adjusted(5, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine, text_);
    }

private:
    QString text_;
};

class Screens : public ::testing::Test {
protected:
    OffscreenApp phone;
    SpyJournal rec;
    PhoneWindow w{&rec, true};

    void SetUp() override {
        auto* rows = new Rows(w.window);
        w.window->setContentWidget(rows);
    }
};

}  // namespace

TEST_F(Screens, OptionsMenuOpen) {
    phone.press(Qt::Key_F1);
    phone.press(Qt::Key_Down);
    EXPECT_TRUE(matchesReference(phone.frame(), "options_menu", Tolerance));
}

TEST_F(Screens, FormatSubmenuOpen) {
    phone.press(Qt::Key_F1);
    phone.press(Qt::Key_Return);
    phone.press(Qt::Key_Down);
    EXPECT_TRUE(matchesReference(phone.frame(), "format_submenu", Tolerance));
}

TEST_F(Screens, MessageBoxWithALongPath) {
    ZMessageDlg box(
        "Error", "/mnt/mmc/videos/holidays/2007/beach-with-the-whole-family.mp4 could not be read.",
        ZMessageDlg::TypeConfirm, 0, w.window, "About", true, 0);
    box.setIcon(questionIcon());
    box.show();
    EXPECT_TRUE(matchesReference(phone.frame(), "message_box", Tolerance));
}

TEST_F(Screens, MessageBoxWithAPathTooLongForTheScreenScrolledToItsEnd) {
    std::string path = "/media/card";
    for (int i = 0; path.size() < 900; ++i) path += "/holidays-" + std::to_string(2000 + i);
    path += "/beach-with-the-whole-family.mp4";
    ZMessageDlg box("Title", QString::fromLatin1(path.c_str()), ZMessageDlg::TypeConfirm, 0,
                    w.window, "About", true, 0);
    box.show();
    EXPECT_TRUE(matchesReference(phone.frame(), "message_box_long_path_top", Tolerance));
    for (int i = 0; i < box.lineCount(); ++i) phone.press(Qt::Key_Down);
    EXPECT_TRUE(matchesReference(phone.frame(), "message_box_long_path_end", Tolerance));
}

namespace {

// As the save dialog lays it out: a caption line, the field, its settings.
ZMultiLineEdit* captionAndField(ZKbMainWidget* window) {
    auto* page = new QWidget(window);
    page->setBackgroundColor(ZStyle::current().color(ZStyle::Window));
    window->setContentWidget(page);
    const int line = QFontMetrics(page->font()).height();
    auto* caption = new Caption(page, "Filename to save:");
    caption->setGeometry(QRect(0, 2, page->width(), line));
    caption->show();
    auto* edit = new ZMultiLineEdit(page, true, 1, "ZMultiLineEdit");
    edit->setGeometry(QRect(0, line + 4, page->width(), 22));
    edit->setCellMargin(3);
    edit->setBaselineRatio(0.7);
    edit->setRowHeight(22);
    edit->show();
    edit->setFocus();
    return edit;
}

}  // namespace

TEST_F(Screens, EditFieldWithText) {
    captionAndField(w.window);
    phone.type("holiday-video.mp4");
    EXPECT_TRUE(matchesReference(phone.frame(), "edit_field", Tolerance));
}

TEST_F(Screens, CharacterPickerPages) {
    captionAndField(w.window);
    phone.type("holiday");
    phone.press(Qt::Key_Left);  // the cursor inside the text
    phone.press(Qt::Key_Return);
    // Each page with the highlight somewhere else: a letter, the page's tab,
    // a digit, an action, a capital.
    const struct {
        const char* name;
        std::vector<int> keys;  // from the page before
    } pages[] = {
        {"picker_lower_case", {Qt::Key_Down, Qt::Key_Right}},
        {"picker_upper_case", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Right}},
        {"picker_symbols", {Qt::Key_Right, Qt::Key_Down, Qt::Key_Right}},
        {"picker_accented_lower_case",
         {Qt::Key_Up, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left}},
        {"picker_accented_upper_case",
         {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}},
    };
    for (const auto& page : pages) {
        phone.pressAll(page.keys);
        EXPECT_TRUE(matchesReference(phone.frame(), page.name, Tolerance)) << page.name;
    }
}

// The soft keys with the names of a game pad's buttons beside their labels:
// an Xbox pad's under the main window, a PlayStation pad's (the widest
// names) under the open menu and in a message box.
TEST_F(Screens, SoftKeysWithAPadsButtonNames) {
    phone.screen().setPadButtonNames("Start", "B");
    EXPECT_TRUE(matchesReference(phone.frame(), "pad_soft_keys", Tolerance));
    phone.screen().setPadButtonNames("Options", QString::fromUtf8("\u25CB"));
    phone.press(Qt::Key_F1);
    EXPECT_TRUE(matchesReference(phone.frame(), "pad_soft_keys_menu", Tolerance));
    phone.press(Qt::Key_F2);
    ZMessageDlg box("Conversion", "Replace the existing output file?", ZMessageDlg::TypeYesNo, 0,
                    w.window, "Replace", true, 0);
    box.show();
    EXPECT_TRUE(matchesReference(phone.frame(), "pad_soft_keys_box", Tolerance));
}
