// Whole conversions driven only by key presses, as a user does them.
#include <gtest/gtest.h>

#include <filesystem>

#include "Phone.h"
#include "QApplication.h"
#include "ZFileBrowser.h"
#include "ZListBox.h"
#include "ZNavTabWidget.h"

namespace {

using Texts = std::vector<std::string>;

// Key sequences for the options menu entries (the menu opens on "Encode").
const std::vector<int> menuOpen{Qt::Key_F1, Qt::Key_Down, Qt::Key_Return};
const std::vector<int> menuSaveAs{Qt::Key_F1, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return};
// About is reached by going up from the starting entry, so this sequence does not depend on how
// many entries lie below Save As.
const std::vector<int> menuAbout{Qt::Key_F1, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return};

// Gives each test a new phone and a small media tree: a file to open, a folder with a second file,
// and an empty-looking folder to save into. The path is resolved because it is compared with the
// paths the dialogs report.
struct Flow : ::testing::Test {
    Phone phone;
    std::string media;

    void SetUp() override {
        media = std::filesystem::canonical(phone.box().path()).string() + "/media";
        phone.box().write("media/clip one.avi", "not really a video");
        phone.box().write("media/Zeta/z.txt", "z");
        phone.box().write("media/out/.keep", "");
    }
};

}  // namespace

TEST_F(Flow, OpenSaveAndEncodeFromTheKeypad) {
    // Filled while the message box is open and compared after run returns, when the box itself is
    // gone.
    std::string confirmed;
    phone.keys(menuOpen)
        .then([&] {
            EXPECT_EQ(phone.activeWindowClass(), "ZFileOpenDialog");
            EXPECT_EQ(phone.activeBrowser()->basePath, "/");
        })
        .walkTo(media)
        .highlight("clip one.avi")
        .keys({Qt::Key_F1})  // Accept
        .then([&] { confirmed = phone.activeWindowText(); })
        .keys({Qt::Key_Return})  // closes the confirmation
        .keys(menuSaveAs)
        .then([&] { EXPECT_EQ(phone.activeWindowClass(), "ZFileSaveDialog"); })
        .keys({Qt::Key_Down})  // from the name field to the list
        .walkTo(media + "/out")
        .keys({Qt::Key_Right})  // back to the name field
        .type("result \"v1\".mp4")
        .keys({Qt::Key_F1, Qt::Key_Return})
        .keys({Qt::Key_F1, Qt::Key_Return, Qt::Key_Return});  // Encode, MP4
    EXPECT_EQ(phone.run(), 0);

    const std::string input = media + "/clip one.avi";
    const std::string output = media + "/out/result \"v1\".mp4";
    EXPECT_EQ(confirmed, input);
    EXPECT_EQ(phone.gui().forTests().inputFile, QString::fromLatin1(input.c_str()));
    EXPECT_EQ(phone.gui().forTests().outputFile, QString::fromLatin1(output.c_str()));
    EXPECT_EQ(Phone::rows(phone.gui().forTests().videoList),
              (Texts{"Input file", input, "Output file", output}));
    // Both files were chosen on the video page, so the audio page must still have its bare
    // headings.
    EXPECT_EQ(Phone::rows(phone.gui().forTests().audioList), (Texts{"Input file", "Output file"}));
    const auto runs = phone.converterRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The whole argument list is compared in order, which pins the video settings in use when the
    // user changes none. The output name keeps its quotation marks and blank as a single argument,
    // with no escaping.
    EXPECT_EQ(runs[0].args, (Texts{"-i", input, "-vcodec", "mpeg4", "-s", "320x240", "-r", "15",
                                   "-b", "296", "-acodec", "ac3", output}));
    // Every dialog and message box is gone.
    for (QWidget* w : phone.app().windows())
        EXPECT_TRUE(w == &phone.gui() || w->inherits("ZOptionsMenu")) << w->className();
}

TEST_F(Flow, RejectedDialogsChangeNothing) {
    // Starts with recognisable values, so that a rejected dialog which cleared or replaced a path
    // would show up.
    phone.gui().forTests().inputFile = "/old/in";
    phone.gui().forTests().outputFile = "/old/out";
    std::string message;
    // The two dialogs differ when rejected: the open dialog returns straight to the main window,
    // while the save dialog leaves a message that needs one more Return. The name typed before the
    // rejection must be dropped.
    phone.keys(menuOpen)
        .walkTo(media)
        .highlight("clip one.avi")
        .keys({Qt::Key_F2})  // Reject: no message
        .then([&] { EXPECT_EQ(phone.activeWindowClass(), "ZGui"); })
        .keys(menuSaveAs)
        .type("name")
        .keys({Qt::Key_F2})
        .then([&] { message = phone.activeWindowText(); })
        .keys({Qt::Key_Return});
    EXPECT_EQ(phone.run(), 0);
    EXPECT_EQ(message, "Instruction: Rejected");
    EXPECT_EQ(phone.gui().forTests().inputFile, "/old/in");
    EXPECT_EQ(phone.gui().forTests().outputFile, "/old/out");
    EXPECT_EQ(Phone::rows(phone.gui().forTests().videoList), (Texts{"Input file", "Output file"}));
}

TEST_F(Flow, EmptyNameIsRefusedUntilOneIsTyped) {
    std::string error;
    bool saveStillOpen = false;
    // Return closes just the error message, and the save dialog has to be active again beneath it.
    // That is what allows the typing to continue without choosing Save As a second time.
    phone.keys(menuSaveAs)
        .keys({Qt::Key_F1})
        .then([&] { error = phone.activeWindowText(); })
        .keys({Qt::Key_Return})
        .then([&] { saveStillOpen = phone.activeWindowClass() == "ZFileSaveDialog"; })
        .type(" ")  // blanks only are a name
        .keys({Qt::Key_F1, Qt::Key_Return});
    EXPECT_EQ(phone.run(), 0);
    EXPECT_EQ(error, "Please enter a file name.");
    EXPECT_TRUE(saveStillOpen);
    EXPECT_EQ(phone.gui().forTests().outputFile, "// ");  // the root folder and a blank, as typed
}

TEST_F(Flow, ChoosingTheHeadingRowsOpensTheirDialogsOnEitherPage) {
    std::vector<std::string> opened;
    auto note = [&] { opened.push_back(phone.activeWindowClass()); };
    // The highlight survives a closed dialog, so on the video page one more Down leads from the
    // first heading to the second. Rejecting the save dialog takes an extra Return for its
    // message, after which Right changes to the audio page and the count starts again there.
    phone.keys({Qt::Key_Down, Qt::Key_Return})
        .then(note)
        .keys({Qt::Key_F2})  // "Input file"
        .keys({Qt::Key_Down, Qt::Key_Return})
        .then(note)
        .keys({Qt::Key_F2, Qt::Key_Return})  // "Output file"
        .keys({Qt::Key_Right, Qt::Key_Down, Qt::Key_Return})
        .then(note)
        .keys({Qt::Key_F2});
    EXPECT_EQ(phone.run(), 0);
    EXPECT_EQ(opened, (Texts{"ZFileOpenDialog", "ZFileSaveDialog", "ZFileOpenDialog"}));
}

TEST_F(Flow, InputChosenOnTheVideoPageServesTheAudioPage) {
    phone.keys(menuOpen)
        .walkTo(media)
        .highlight("clip one.avi")
        .keys({Qt::Key_F1, Qt::Key_Return})
        .keys(menuOpen)  // a second Open on the same page
        .walkTo(media + "/Zeta")
        .highlight("z.txt")
        .keys({Qt::Key_F1, Qt::Key_Return})
        .keys({Qt::Key_Right})
        .keys(menuSaveAs)
        .type("sound")
        .keys({Qt::Key_F1, Qt::Key_Return})
        .keys({Qt::Key_F1, Qt::Key_Return, Qt::Key_Return});  // AC3
    EXPECT_EQ(phone.run(), 0);
    // The second file opened is the one that counts for the conversion, and it also stands above
    // the earlier one in the list.
    const std::string newer = media + "/Zeta/z.txt";
    EXPECT_EQ(Phone::rows(phone.gui().forTests().videoList),
              (Texts{"Input file", newer, media + "/clip one.avi", "Output file"}));
    // The audio page gets no row for an input picked on the other page, yet the conversion started
    // there uses it. The chosen input belongs to the whole program, while the rows belong to a
    // page.
    EXPECT_EQ(Phone::rows(phone.gui().forTests().audioList),
              (Texts{"Input file", "Output file", "//sound"}));
    const auto runs = phone.converterRuns();
    ASSERT_EQ(runs.size(), 1u);
    // An encode started from the audio page passes no video options, so the list goes from the
    // input straight to the audio codec.
    EXPECT_EQ(runs[0].args, (Texts{"-i", newer, "-acodec", "ac3", "//sound"}));
}

TEST_F(Flow, NonAsciiNamesAreStoredAsBytesAndShownDecoded) {
    phone.box().write("media/m\xC3\xBAsica.mp3", "x");
    std::string message;
    phone.keys(menuOpen)
        .walkTo(media)
        .highlight("m\xC3\xBAsica.mp3")
        .keys({Qt::Key_F1})
        .then([&] { message = phone.activeWindowText(); })
        .keys({Qt::Key_Return});
    EXPECT_EQ(phone.run(), 0);
    const std::string bytes = media + "/m\xC3\xBAsica.mp3";
    // latin1() gives back one byte for each stored character, so this compares the name exactly as
    // it is on disk, with C3 BA as two separate characters.
    EXPECT_EQ(std::string(phone.gui().forTests().inputFile.latin1()), bytes);
    // The message and the row both read the bytes as UTF-8.
    EXPECT_EQ(message, bytes);
    // Decoding C3 BA and writing it out as UTF-8 again gives the same two bytes. Had the row shown
    // them as two Latin-1 characters, the text would hold C3 83 C2 BA instead.
    EXPECT_EQ(Phone::rows(phone.gui().forTests().videoList)[1], bytes);
}

TEST_F(Flow, AboutBoxOpensAndClosesEveryTime) {
    std::vector<std::string> seen;
    // Repeating the steps shows that closing the box leaves the menu and the main window ready to
    // open it again.
    for (int i = 0; i < 3; ++i) {
        phone.keys(menuAbout)
            .then([&] {
                seen.push_back(phone.activeWindowClass());
                phone.app().flush();
            })
            .keys({Qt::Key_F1});
    }
    // One more look after the last F1 makes sure that the box has closed and the main window is
    // active again.
    phone.then([&] { seen.push_back(phone.activeWindowClass()); });
    EXPECT_EQ(phone.run(), 0);
    EXPECT_EQ(seen, (Texts{"ZAboutDialog", "ZAboutDialog", "ZAboutDialog", "ZGui"}));
}
