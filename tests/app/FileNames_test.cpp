// File names through the real dialogs, from the keypad to the converter's
// argument vector: typed names reach the file system as their UTF-8 bytes,
// names read from it keep their bytes, and both show as readable text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Phone.h"
#include "PictureCompare.h"
#include "QApplication.h"
#include "WidgetSearch.h"
#include "ZFileBrowser.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZMessageDlg.h"
#include "ZMultiLineEdit.h"

namespace {

using Texts = std::vector<std::string>;

const std::vector<int> menuOpen{Qt::Key_F1, Qt::Key_Down, Qt::Key_Return};
// F1 opens the menu, and the number of Down keys picks the entry, so these sequences depend on the
// order of the menu entries and on where its highlight starts.
const std::vector<int> menuSaveAs{Qt::Key_F1, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return};
const std::vector<int> encodeMp4{Qt::Key_F1, Qt::Key_Return, Qt::Key_Return};

std::string canonicalBox(Phone& phone) {
    // The open and save dialogs work with resolved folders, so the expected paths are built on the
    // resolved sandbox path.
    return std::filesystem::canonical(phone.box().path()).string();
}

}  // namespace

TEST(Names, TypedAndPickedNamesReachTheConverterByteForByte) {
    const std::string longName =
        std::string(251, 'n') + ".mp4";  // 255 bytes, the most a name may hold
    // The names on disk are raw bytes, whereas outputShown is the readable text in UTF-8. They
    // differ in the case that is not UTF-8: the folder bytes E9 and E0 are read as Latin-1 and so
    // appear as C3 A9 and C3 A0.
    struct Case {
        const char* what;
        std::string inputName;    // bytes of the file picked in the open dialog
        std::string folder;       // bytes of the folder chosen in the save dialog
        std::string typed;        // what the user types (UTF-8)
        std::string outputShown;  // the output path's tail as the row and box show it (UTF-8)
    } cases[] = {
        {"ASCII, blanks and quotes", "clip one.avi", "out", "result \"v1\" it's.mp4",
         "out/result \"v1\" it's.mp4"},
        {"Latin-1 range", "m\xC3\xBAsica.mp3", "out", "m\xC3\xBAsica \xC3\xA9t\xC3\xA9.mp4",
         "out/m\xC3\xBAsica \xC3\xA9t\xC3\xA9.mp4"},
        {"euro sign and CJK", "\xE6\x97\xA5\xE6\x9C\xAC.avi", "\xE2\x82\xAC",
         "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC.3gp",
         "\xE2\x82\xAC/\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC.3gp"},
        {"emoji", "\xF0\x9F\x8E\xA5.mp4", "out", "\xF0\x9F\x8E\xA5 clip.mp4",
         "out/\xF0\x9F\x8E\xA5 clip.mp4"},
        {"names that are not UTF-8", "caf\xE9.avi", "d\xE9j\xE0", "x.mp4",
         "d\xC3\xA9j\xC3\xA0/x.mp4"},
        {"255-byte names", longName, "out", longName, "out/" + longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new phone for each case keeps earlier list rows and converter runs out of the counts
        // below.
        Phone phone;
        const std::string media = canonicalBox(phone) + "/media";
        phone.box().write("media/" + c.inputName, "input");
        // The hidden file is there just to bring the output folder into being, so that the save
        // dialog can walk into it.
        phone.box().write("media/" + c.folder + "/.keep", "");
        std::string inputBox;
        std::string outputBox;
        phone.keys(menuOpen)
            .walkTo(media)
            .highlight(c.inputName)
            .keys({Qt::Key_F1})
            .then([&] { inputBox = phone.activeWindowText(); })
            .keys({Qt::Key_Return})
            .keys(menuSaveAs)
            .keys({Qt::Key_Down})  // to the list
            .walkTo(media + "/" + c.folder)
            .keys({Qt::Key_Right})  // back to the name field
            .type(c.typed)
            .keys({Qt::Key_F1})
            .then([&] { outputBox = phone.activeWindowText(); })
            .keys({Qt::Key_Return})
            .keys(encodeMp4);
        ASSERT_EQ(phone.run(), 0);

        const std::string input = media + "/" + c.inputName;
        const std::string output = media + "/" + c.folder + "/" + c.typed;
        const auto runs = phone.converterRuns();
        ASSERT_EQ(runs.size(), 1u);
        // The names sit at fixed places: "-i" is argument 0, the input is 1, and the output comes
        // last as 12. The exact count also shows that blanks and quotes in a name do not split it
        // into several arguments.
        ASSERT_EQ(runs[0].args.size(), 13u);
        EXPECT_EQ(runs[0].args[1], input);
        EXPECT_EQ(runs[0].args[12], output);
        EXPECT_EQ(std::string(phone.gui().forTests().outputFile.latin1()), output);

        // What the user reads: the same text in the box and in the row.
        const std::string outputText = media + "/" + c.outputShown;
        EXPECT_EQ(outputBox, outputText);
        const Texts rows = Phone::rows(phone.gui().forTests().videoList);
        // Two headings, each followed by its one path: the input is row 1 and the output row 3.
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[3], outputText);
        EXPECT_EQ(rows[1], inputBox);
    }
}

TEST(Names, PathRowsGoUnderTheirOwnHeadingNewestFirst) {
    Phone phone;
    const std::string media = canonicalBox(phone) + "/media";
    phone.box().write("media/a.avi", "a");
    phone.box().write("media/b.avi", "b");
    // Walks to the media folder each time, so it does not matter which folder the dialog starts
    // in.
    auto open = [&](const char* name) {
        phone.keys(menuOpen).walkTo(media).highlight(name).keys({Qt::Key_F1, Qt::Key_Return});
    };
    // Types a name without choosing a folder, so the file goes to the root. The folder "/" and the
    // separator give the doubled slash in the rows expected below.
    auto save = [&](const char* name) {
        phone.keys(menuSaveAs).type(name).keys({Qt::Key_F1, Qt::Key_Return});
    };
    open("a.avi");
    open("b.avi");
    save("first.mp4");
    save("second.mp4");
    open("a.avi");
    ASSERT_EQ(phone.run(), 0);
    // Opening a, b and then a again leaves three rows: a repeated file gets a new row at the top
    // and the older one stays.
    EXPECT_EQ(Phone::rows(phone.gui().forTests().videoList),
              (Texts{"Input file", media + "/a.avi", media + "/b.avi", media + "/a.avi",
                     "Output file", "//second.mp4", "//first.mp4"}));
    // The remembered items have to be the newest rows. Heading 0 and inputs 1 to 3 put the second
    // heading at 4, so the latest output is row 5 and the latest input row 1.
    EXPECT_EQ(phone.gui().forTests().videoList->index(phone.gui().forTests().videoOutputPathItem),
              5);
    EXPECT_EQ(phone.gui().forTests().videoList->index(phone.gui().forTests().videoInputPathItem),
              1);
}

TEST(Names, TheKeypadWritesIntoTheNameFieldWhileTheListHasTheFocus) {
    Phone phone;
    phone.box().write("media/x", "");
    ZMultiLineEdit* field = nullptr;
    // Neither a row number nor the -1 of an empty highlight, so a step that was never reached
    // cannot pass for a result.
    int highlighted = -2;
    // Letters and Backspace go to the name field while the arrows go on steering the list: "ab"
    // and "cd" make "abcd", Backspace leaves "abc", and "ef" typed after returning to the field
    // completes "abcef". The field pointer found in one step is used again in the next, which
    // works because the dialog stays open in between.
    phone.keys(menuSaveAs)
        .type("ab")
        .keys({Qt::Key_Down, Qt::Key_Down})  // to the list, then its first row
        .type("cd")
        .then([&] {
            FileBrowser* b = phone.activeBrowser();
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->hasFocus());
            highlighted = b->currentItem();
            field = findField(phone.app().activeWindow());
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "abcd");
        })
        .keys({Qt::Key_Down, Qt::Key_Backspace})  // the list still moves; the field loses "d"
        .then([&] {
            EXPECT_EQ(phone.activeBrowser()->currentItem(), highlighted + 1);
            EXPECT_EQ(field->text(), "abc");
        })
        .keys({Qt::Key_Right})
        .type("ef")
        .keys({Qt::Key_F1})
        .then([&] { EXPECT_EQ(phone.activeWindowText(), "//abcef"); })
        .keys({Qt::Key_Return});
    ASSERT_EQ(phone.run(), 0);
    // The first Down only moves the focus to the list, and the second one lights its first row.
    EXPECT_EQ(highlighted, 0);
    EXPECT_EQ(phone.gui().forTests().outputFile, "//abcef");
}

TEST(Names, BrowserRowsShowUtf8AndLatin1NamesReadably) {
    Phone phone;
    const std::string media = canonicalBox(phone) + "/media";
    phone.box().write("media/caf\xC3\xA9.mp4", "");                 // UTF-8
    phone.box().write("media/caf\xE9 (Latin-1).avi", "");           // not UTF-8
    phone.box().write("media/m\xC3\xBAsica \xE2\x82\xAC.mp3", "");  // UTF-8, beyond Latin-1
    phone.box().write("media/holiday at the beach with the whole family, part two.mp4", "");
    // The literal is split because a hex escape takes in every hex digit that follows. Unsplit,
    // the b and e of "berall" would become part of the escape.
    phone.box().write(
        "media/\xC3\x9C"
        "berall/.keep",
        "");
    phone.keys(menuOpen).walkTo(media).highlight("caf\xE9 (Latin-1).avi").then([&] {
        phone.app().flush();
        // The picture is taken from within the steps, while the open dialog is still on the screen
        // with the Latin-1 name highlighted.
        EXPECT_TRUE(matchesReference(phone.app().frame(), "browser_names", 24));
    });
    // The sandbox's own name is random, so the box and the row are checked
    // as text.
    std::string confirmed;
    phone.keys({Qt::Key_F1})
        .then([&] { confirmed = phone.activeWindowText(); })
        .keys({Qt::Key_Return});
    ASSERT_EQ(phone.run(), 0);
    // The stored path keeps the single byte E9 that the file system needs, while the message and
    // the row show the same letter as C3 A9. Opening the file by its displayed text would miss it.
    EXPECT_EQ(std::string(phone.gui().forTests().inputFile.latin1()),
              media + "/caf\xE9 (Latin-1).avi");
    EXPECT_EQ(confirmed, media + "/caf\xC3\xA9 (Latin-1).avi");
    EXPECT_EQ(Phone::rows(phone.gui().forTests().videoList)[1], confirmed);
}
