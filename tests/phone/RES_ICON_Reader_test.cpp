// System pictures by name, from a resource folder made for each test.
#include "RES_ICON_Reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "QImage.h"
#include "SignalLog.h"
#include "TempDir.h"
#include "ToolkitResources.h"

using phonetk::ToolkitResources;

namespace {

// A 1x1 GIF whose one pixel is colour 0 of its table: pure red.
const std::vector<unsigned char> RedGif = {
    'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00,
    0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00,        // colour table: red, black
    ',',  0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,  // image descriptor
    0x02, 0x02, 0x44, 0x01, 0x00,                                // clear, 0, end
    ';'};

// Gives each test a resource folder of its own, holding one GIF and one PNG, and makes it the
// folder icons are read from. The pictures differ in format, size and colour, so a check can tell
// which one came back.
class IconReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(res.path.empty());
        ToolkitResources::setDir(QString::fromLatin1(res.path.c_str()));
        ASSERT_TRUE(writeFile(res.path + "/FMMS_Personal_Folder_S.gif", RedGif));
        QImage blue(12, 10, QImage::Format_ARGB32);
        blue.fill(0xff2040e0u);
        ASSERT_TRUE(blue.save((res.path + "/FMMS_Personal_File_S.png").c_str()));
    }
    void TearDown() override {
        // The folder setting and the environment variable belong to the process, not to the
        // fixture; left in place they would lead the next test into this one's folder.
        ToolkitResources::setDir(QString());
        unsetenv("PHONETK_RESOURCES");
    }

    TempDir res{"icons"};
};

TEST_F(IconReaderTest, ReadsNamedPicturesFromTheResourceFolder) {
    RES_ICON_Reader reader;
    const QPixmap folder = reader.getIcon("FMMS_Personal_Folder_S.gif", false);
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(folder.size(), QSize(1, 1));
    // The alpha bits are forced on, so the check compares red, green and blue whatever alpha the
    // decoder reports.
    EXPECT_EQ(folder.image().pixel(0, 0) | 0xff000000u, 0xffff0000u);

    const QPixmap file = RES_ICON_Reader().getIcon("FMMS_Personal_File_S.png", true);
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(file.size(), QSize(12, 10));
    EXPECT_EQ(file.image().pixel(11, 9), 0xff2040e0u);
}

TEST_F(IconReaderTest, AnythingElseGivesANullPixmap) {
    // The data ends after the signature and the width, eight bytes in, so decoding has to fail.
    ASSERT_TRUE(writeFile(res.path + "/broken.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0}));
    ASSERT_EQ(mkdir((res.path + "/sub").c_str(), 0755), 0);
    // A whole, readable GIF: the null pixmap for sub/deep.gif must come from the path in its name,
    // not from bad data.
    ASSERT_TRUE(writeFile(res.path + "/sub/deep.gif", RedGif));
    ASSERT_EQ(mkdir((res.path + "/folder.gif").c_str(), 0755), 0);

    const char* names[] = {"missing.gif", "broken.gif", "sub/deep.gif", "folder.gif", "..",
                           ".",           "",           nullptr};
    RES_ICON_Reader reader;
    for (const char* name : names) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_TRUE(reader.getIcon(name, false).isNull());
    }
}

TEST_F(IconReaderTest, AFileInTheWorkingDirectoryIsNotASystemPicture) {
    TempDir cwd{"cwd"};
    ASSERT_TRUE(writeFile(cwd.path + "/only_here.gif", RedGif));
    std::string previous(4096, '\0');
    ASSERT_NE(getcwd(previous.data(), previous.size()), nullptr);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    // The outcome is kept and judged after the working directory is restored, so the check itself
    // runs in the old place.
    const bool found = !RES_ICON_Reader().getIcon("only_here.gif", false).isNull();
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_FALSE(found);
}

TEST_F(IconReaderTest, TheEnvironmentNamesTheFolderWhenNoneIsSet) {
    ToolkitResources::setDir(QString());
    // The trailing slash must not spoil the path built from the variable.
    setenv("PHONETK_RESOURCES", (res.path + "/").c_str(), 1);
    EXPECT_FALSE(RES_ICON_Reader().getIcon("FMMS_Personal_Folder_S.gif", false).isNull());
    // The new value has to reach the next reader, so the first folder may not be remembered.
    setenv("PHONETK_RESOURCES", "/nonexistent-resource-folder", 1);
    EXPECT_TRUE(RES_ICON_Reader().getIcon("FMMS_Personal_Folder_S.gif", false).isNull());
}

}  // namespace
