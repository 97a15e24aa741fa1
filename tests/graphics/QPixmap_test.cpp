/*
 * Checks that pixmaps load, share and refuse pictures as expected, and that icon sets pick or
 * scale the right size. Most pictures are built in memory, encoded, written to a temporary
 * directory and loaded back, so an assertion compares a known colour or size with the decoded one.
 * The resource tests change state that belongs to the whole process (resource folder, environment
 * variable, working directory), which the fixture's TearDown and a scope guard put back. Loads
 * that could block forever run in a forked child with a time limit, so a hang becomes an ordinary
 * failure.
 */
#include "QPixmap.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "FixedGridFont.h"
#include "ImageFiles.h"
#include "ImageIO.h"
#include "QIconSet.h"
#include "QImage.h"
#include "QPainter.h"
#include "RichText.h"
#include "TempDir.h"
#include "ToolkitResources.h"

using phonetk::ImageIO;
using phonetk::RichText;
using phonetk::ToolkitResources;

namespace {

std::vector<uint8_t> solidPng(int w, int h, QRgb color) {
    QImage img(w, h);
    img.fill(color);
    std::vector<uint8_t> bytes;
    ImageIO::encodePng(img, &bytes);
    return bytes;
}

// Runs a test body in another working directory and comes back.
class InDirectory {
public:
    // Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor or destructor. If getcwd fails, the way back leads to "/".
    explicit InDirectory(const std::string& dir) {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : "/";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() { EXPECT_EQ(chdir(old.c_str()), 0); }

private:
    std::string old;
};

// Both sources of the resource folder are process-wide, so a test that leaves one set would change
// the lookups of the next. TearDown also runs after a failed ASSERT has ended the test body early.
class ResourceDir : public ::testing::Test {
protected:
    void TearDown() override {
        ToolkitResources::setDir(QString());
        unsetenv("PHONETK_RESOURCES");
    }
};

}  // namespace

TEST(QPixmap, CopiesShareAndLoadingIntoOneLeavesTheOther) {
    TempDir dir("share");
    const std::string red = dir.path + "/red.png", blue = dir.path + "/blue.png";
    ASSERT_TRUE(writeFile(red, solidPng(3, 3, 0xffff0000)));
    ASSERT_TRUE(writeFile(blue, solidPng(5, 2, 0xff0000ff)));

    QPixmap a(red.c_str());
    ASSERT_FALSE(a.isNull());
    QPixmap b = a;
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    // Equal addresses, not merely equal pixels, show that the copy took no buffer of its own.
    EXPECT_EQ(a.image().constBits(), b.image().constBits());

    // Loading must give b new data rather than decode into the buffer it shares with a; the old
    // size and red pixel of a prove that.
    ASSERT_TRUE(b.load(blue.c_str()));
    EXPECT_EQ(b.size(), QSize(5, 2));
    EXPECT_EQ(a.size(), QSize(3, 3));
    EXPECT_EQ(a.image().pixel(1, 1), 0xffff0000u);

    // A failed load nulls only the pixmap it was called on.
    QPixmap c = a;
    EXPECT_FALSE(c.load((dir.path + "/none.png").c_str()));
    EXPECT_TRUE(c.isNull());
    EXPECT_FALSE(a.isNull());
}

TEST(QPixmap, PaintingOrFillingACopyLeavesTheOriginal) {
    QPixmap original(4, 4);
    original.fill(QColor(0, 255, 0));
    QPixmap painted = original;
    {
        // The inner block destroys the painter before any pixel is read. The rectangle covers
        // columns and rows 0 to 1, so (0, 0) turns red in the copy while (3, 3) stays green.
        QPainter p(&painted);
        p.fillRect(QRect(0, 0, 2, 2), Qt::red);
    }
    EXPECT_EQ(original.image().pixel(0, 0), 0xff00ff00u);
    EXPECT_EQ(painted.image().pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(painted.image().pixel(3, 3), 0xff00ff00u);

    QPixmap filled = original;
    filled.fill(Qt::blue);
    EXPECT_EQ(original.image().pixel(3, 3), 0xff00ff00u);
}

TEST(QPixmap, NullAndBasicQueries) {
    const QPixmap none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.size(), QSize(0, 0));
    // The cast selects the constructor that takes XPM lines; a null array yields a null pixmap.
    EXPECT_TRUE(QPixmap(static_cast<const char**>(nullptr)).isNull());
    const QPixmap p(7, 3);
    EXPECT_EQ(p.rect(), QRect(0, 0, 7, 3));
    EXPECT_TRUE(p.hasAlpha());
    // The key survives a trip through QImage, so it identifies the shared pixel data and not the
    // pixmap object holding it.
    EXPECT_EQ(QPixmap::fromImage(p.toImage()).cacheKey(), p.cacheKey());
}

TEST(QPixmap, ReadsSmallXpmImages) {
    // The XPM header gives width 3, height 2, two colours and one character per pixel. "None"
    // becomes pixel value 0, fully transparent, while #ff8000 gets full alpha. In the first row,
    // ".#.", only x = 1 is orange.
    static const char* const arrow[] = {
        "3 2 2 1", ". c None", "# c #ff8000", ".#.", "###",
    };
    const QPixmap p(arrow);
    ASSERT_EQ(p.size(), QSize(3, 2));
    EXPECT_EQ(p.image().pixel(0, 0), 0u);
    EXPECT_EQ(p.image().pixel(1, 0), 0xffff8000u);
    EXPECT_EQ(p.image().pixel(2, 1), 0xffff8000u);

    // Each array breaks one rule: a pixel character missing from the colour table, a row of two
    // characters for a width of three, a header without numbers, and a colour with non-hex digits.
    // All must give a null pixmap, not a partly filled one.
    static const char* const unknownKey[] = {"2 1 1 1", "a c #000", "ab"};
    static const char* const shortRow[] = {"3 1 1 1", "a c #000", "aa"};
    static const char* const badHeader[] = {"three by two"};
    static const char* const badColor[] = {"1 1 1 1", "a c #00zz00", "a"};
    for (const char* const* xpm : {unknownKey, shortRow, badHeader, badColor})
        EXPECT_TRUE(QPixmap(xpm).isNull()) << xpm[0];
}

TEST_F(ResourceDir, BareNamesFallBackToTheResourceFolder) {
    TempDir res("res"), cwd("cwd");
    // PNG bytes under a .gif name: the load below succeeds only if the format is taken from the
    // content and not from the extension.
    ASSERT_TRUE(writeFile(res.path + "/Folder.gif", solidPng(2, 2, 0xff010203)));
    ASSERT_TRUE(writeFile(res.path + "/Both.png", solidPng(2, 2, 0xffaaaaaa)));
    // The two Both.png files differ in size, so the width alone tells which one was opened.
    ASSERT_TRUE(writeFile(cwd.path + "/Both.png", solidPng(3, 3, 0xffbbbbbb)));
    ToolkitResources::setDir(QString(res.path.c_str()));
    // Declared after the TempDirs and so destroyed before them: the process has left the directory
    // by the time its TempDir goes.
    InDirectory in(cwd.path);

    EXPECT_EQ(ToolkitResources::find("Folder.gif"), QString((res.path + "/Folder.gif").c_str()));
    const QPixmap folder("Folder.gif");
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(folder.image().pixel(0, 0), 0xff010203u);

    // The working directory comes first.
    EXPECT_EQ(QPixmap("Both.png").width(), 3);
    // A name with a directory part is never looked up elsewhere.
    EXPECT_TRUE(QPixmap("./Folder.gif").isNull());
    EXPECT_TRUE(ToolkitResources::find("sub/Folder.gif").isNull());
    EXPECT_TRUE(ToolkitResources::find("Missing.gif").isNull());
    EXPECT_TRUE(ToolkitResources::find("").isNull());
    EXPECT_TRUE(QPixmap("Missing.gif").isNull());
}

TEST_F(ResourceDir, WhereTheFolderComesFrom) {
    // Default: "res" beside the executable.
    char exe[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    // Cutting at the last slash then turns "/a/b/test" into "/a/b".
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string exeDir(exe, static_cast<size_t>(n));
    exeDir.resize(exeDir.rfind('/'));
    // Holds only while PHONETK_RESOURCES is unset, since the variable takes precedence over the
    // default.
    EXPECT_EQ(ToolkitResources::dir(), QString((exeDir + "/res").c_str()));

    // The variable is set after dir() has already answered once, so its value must be looked up
    // anew and not remembered. The trailing slash is dropped.
    setenv("PHONETK_RESOURCES", "/opt/icons/", 1);
    EXPECT_EQ(ToolkitResources::dir(), QString("/opt/icons"));

    // An explicit folder outranks the variable; a null string removes it, and the variable counts
    // again.
    ToolkitResources::setDir("/tmp/override");
    EXPECT_EQ(ToolkitResources::dir(), QString("/tmp/override"));
    ToolkitResources::setDir(QString());
    EXPECT_EQ(ToolkitResources::dir(), QString("/opt/icons"));
}

// Runs fn in a child process; true when the child is gone within 5 s, having
// found what fn expects. A child still there then is killed.
bool finishesInTime(const std::function<bool()>& fn) {
    const pid_t pid = fork();
    // _exit skips exit handlers and the destructors of objects copied from the parent, so the
    // child neither cleans up the parent's temporary directory nor reports test results. Only the
    // exit code gets back: a failed EXPECT inside fn would go unnoticed by the parent, hence the
    // bool.
    if (pid == 0) _exit(fn() ? 0 : 1);
    if (pid < 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child is running, which makes this a poll
    // every 10 ms.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // Waits for the killed child so that no zombie process is left behind.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that crashed was ended by a signal and did not exit, so it counts as a failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A FIFO (or anything else that is no regular file) where a picture is
// expected fails at once instead of waiting for a writer that never comes.
TEST(QPixmap, PicturesThatAreNoRegularFilesFailAtOnce) {
    TempDir dir("fifo");
    const std::string fifo = dir.path + "/video.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const QString path(fifo.c_str());
    // The lambdas capture path and fifo by reference and must run before the test returns. Each
    // gets its own child, so one that hangs does not keep the others from being checked.
    struct Case {
        const char* what;
        std::function<bool()> loadFails;
    } cases[] = {
        {"QPixmap::load",
         [&] {
             QPixmap p;
             return !p.load(path) && p.isNull();
         }},
        {"QPixmap(file)", [&] { return QPixmap(path, nullptr, 0).isNull(); }},
        {"QImage::load",
         [&] {
             QImage i;
             return !i.load(path) && i.isNull();
         }},
        {"ImageIO::readBytes",
         [&] {
             std::vector<uint8_t> bytes;
             return !ImageIO::readBytes(fifo.c_str(), &bytes) && bytes.empty();
         }},
        {"a picture in rich text",
         [&] {
             // The font engine is replaced in the child only; the parent keeps its own. The
             // unreadable picture must vanish from the layout while the text "x" still produces a
             // line.
             ScopedFontEngine engine(std::make_unique<FixedGridFont>());
             const RichText text(QString(("<qt><img src=" + fifo + ">x</qt>").c_str()));
             const RichText::Layout& l = text.layout(200);
             for (const auto& line : l.lines)
                 for (const auto& item : line.items)
                     if (item.isImage) return false;
             return !l.lines.empty();
         }},
        {"a character device", [&] { return QPixmap(QString("/dev/zero")).isNull(); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(finishesInTime(c.loadFails)) << c.what;
}

// Pictures loaded as pixmaps are icons: one whose header declares more than
// an icon needs is refused, as a broken file is. Images keep the larger bound.
TEST(QPixmap, PicturesLargerThanAnIconAreRefused) {
    constexpr int side = ImageIO::IconMaxSide;
    // Screen and frame sizes are separate so that a 1 x 1 frame can sit on a large screen: the
    // declared screen alone must be enough for refusal.
    const auto gif = [](int screenW, int screenH, int frameW, int frameH) {
        GifSpec g;
        g.screenWidth = screenW;
        g.screenHeight = screenH;
        g.width = frameW;
        g.height = frameH;
        g.pixels.assign(static_cast<size_t>(frameW) * frameH, 1);
        return buildGif(g);
    };
    // A picture one pixel too wide but only one row high has few pixels, so these cases fail if
    // the limit is on area instead of on each side.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool pixmapLoads;
        bool imageLoads;
    } cases[] = {
        {"PNG at the bound", solidPng(side, side, 0xff102030), true, true},
        {"PNG one column too wide", solidPng(side + 1, 1, 0xff102030), false, true},
        {"PNG one row too high", solidPng(1, side + 1, 0xff102030), false, true},
        {"PNG bomb: a small file of a large picture", solidPng(2048, 2048, 0xff000000), false,
         true},
        {"PNG header of a huge picture", pngHeaderOnly(100000, 100000), false, false},
        {"GIF at the bound", gif(side, side, 1, 1), true, true},
        {"GIF screen too wide", gif(side + 1, 4, 1, 1), false, true},
        {"GIF screen too high", gif(4, side + 1, 1, 1), false, true},
    };
    TempDir dir("icons");
    for (const Case& c : cases) {
        // Keeps the files small, so a refusal comes from the declared dimensions and not from the
        // file's length. The 2048 x 2048 picture would take 16 MiB at four bytes per pixel.
        ASSERT_LT(c.bytes.size(), 100u * 1024) << c.what;
        const std::string file = dir.path + "/icon";
        ASSERT_TRUE(writeFile(file, c.bytes));
        QPixmap fromFile;
        EXPECT_EQ(fromFile.load(QString(file.c_str())), c.pixmapLoads) << c.what;
        EXPECT_EQ(fromFile.isNull(), !c.pixmapLoads) << c.what;
        QPixmap fromData;
        // Data in memory must meet the same limit as a file; otherwise it would be a way around
        // it.
        EXPECT_EQ(fromData.loadFromData(c.bytes.data(), c.bytes.size()), c.pixmapLoads) << c.what;
        QImage image;
        EXPECT_EQ(image.load(QString(file.c_str())), c.imageLoads) << c.what;
    }
}

TEST(QIconSet, SizesMadeFromOnePixmap) {
    // The 20-pixel picture counts as large and the 12-pixel one as small. A request for the
    // natural size returns the very same pixmap, shown by its key; the other size is scaled to 16
    // or 32 pixels.
    const QPixmap twenty(20, 20), twelve(12, 12), wide(40, 20);
    const QIconSet automatic(twenty);
    EXPECT_EQ(automatic.naturalSize(), QIconSet::Large);
    EXPECT_EQ(automatic.pixmap().cacheKey(), twenty.cacheKey());
    EXPECT_EQ(automatic.pixmap(QIconSet::Large).cacheKey(), twenty.cacheKey());
    EXPECT_EQ(automatic.pixmap(QIconSet::Small).size(), QSize(16, 16));

    const QIconSet small(twelve);
    EXPECT_EQ(small.naturalSize(), QIconSet::Small);
    EXPECT_EQ(small.pixmap(QIconSet::Large).size(), QSize(32, 32));
    // Scaling keeps the proportions: 40 x 20 shrinks by 16/40, giving 16 x 8.
    EXPECT_EQ(QIconSet(wide, QIconSet::Large).pixmap(QIconSet::Small).size(), QSize(16, 8));
    EXPECT_TRUE(QIconSet().isNull());
    EXPECT_TRUE(QIconSet().pixmap(QIconSet::Small).isNull());
}
