// The directory browser on real temporary trees, driven through the keys
// where the list's own notifications matter.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileBrowserItem.h"
#include "OffscreenApp.h"
#include "QApplication.h"
#include "SignalSpy.h"
#include "TempDir.h"
#include "ZFileBrowser.h"
#include "ZKbMainWidget.h"
#include "ZListBoxItem.h"
#include "offscreen/OffscreenScreen.h"

using phonetk::OffscreenScreen;

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// Fixture that puts a real FileBrowser in an offscreen window over a fresh temporary tree. A test
// builds entries with file() and dir(), lists a folder with setDir(), then drives the browser
// through posted keys or taps. Results are read back in three ways: rows() for the shown text,
// basePath and fileName for the state, and said for the order of signals. The tree has to exist
// before setDir(), since several tests depend on a listing not following later changes on disk.
class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<OffscreenApp>("browser");
        tmp = std::make_unique<TempDir>("browser");
        // The browser shows canonical paths, so root is made canonical too. If the temporary
        // directory were reached through a link, comparisons of basePath with root would otherwise
        // fail.
        root = fs::canonical(tmp->path).string();
        window = new ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0);
        browser = new FileBrowser("*", "%I%M", window, 0, ZSkinService::clsFileList);
        window->setContentWidget(browser);
        window->show();
        browser->setFocus();
        // What the browser signals, in order, in said.
        picked.onEmission = [this](const SignalSpy& spy) {
            said.push_back(std::string("picked ") + spy.strings().back().latin1());
        };
        isFile.onEmission = [this](const SignalSpy& spy) {
            said.push_back(spy.bools().back() ? "file" : "not a file");
        };
        // The leading "2" is what Qt's SIGNAL() macro puts before a signature to mark it as a
        // signal. The onEmission handlers are set before watching starts, so no emission can miss
        // being recorded in said.
        picked.watch(browser, "2picked(const QString&)");
        isFile.watch(browser, FileBrowser::isFilePickedSignal);
    }
    // Widgets must go before the application object they live under, so the window is deleted
    // first. The browser is its child and goes with it, which is why it has no delete of its own.
    // The tree is dropped last, when nothing displays it any more.
    void TearDown() override {
        delete window;
        app.reset();
        tmp.reset();
    }
    // Creates missing parent folders as well, so file("inner/clip.avi") needs no dir("inner")
    // before it. The stream is a temporary and closes at the end of the statement, so the file is
    // complete on disk when this returns.
    void file(const std::string& rel) {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        std::ofstream(root + "/" + rel) << "x";
    }
    void dir(const std::string& rel) { fs::create_directories(root + "/" + rel); }
    // Reads the displayed text, not the bytes of the name, and converts it to Latin-1. Names with
    // characters beyond that range need utf8() instead, as in
    // RowsShowNamesAsTextAndKeepTheirBytes.
    Texts rows() const {
        Texts out;
        for (int i = 0; i < browser->count(); ++i)
            out.push_back(browser->item(i)->getSubItemText(1, 0, false).latin1());
        return out;
    }
    // The row of the entry with these bytes as its name.
    int row(const std::string& name) const {
        // Matches on entryName() and not on the shown text, because two different names can be
        // displayed alike. Gives -1 when no row has the name.
        for (int i = 0; i < browser->count(); ++i)
            if (std::string(browser->entryName(i).latin1()) == name) return i;
        return -1;
    }
    // Posts the whole run of keys first and handles them in one go, so the slots they trigger have
    // run by the time this returns.
    void press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) app->screen().postKey(key);
        app->app().processEvents();
    }
    // Highlights the named row with the keys (from no highlight or above it).
    void highlight(const std::string& name) {
        const int target = row(name);
        ASSERT_GE(target, 0) << name;
        int at = browser->currentItem();
        // With no highlight the first Down lands on row 0, so reaching row 2 takes one key here
        // and two more below. Each row passed on the way is highlighted too and adds its own
        // signals to said.
        if (at < 0) press(Qt::Key_Down), at = 0;
        if (target > at) press(Qt::Key_Down, target - at);
        if (target < at) press(Qt::Key_Up, at - target);
        ASSERT_EQ(browser->currentItem(), target);
    }
    void choose(const std::string& name) {
        highlight(name);
        press(Qt::Key_Return);
    }

    std::unique_ptr<OffscreenApp> app;
    std::unique_ptr<TempDir> tmp;
    std::string root;
    ZKbMainWidget* window = nullptr;
    FileBrowser* browser = nullptr;
    SignalSpy picked;
    SignalSpy isFile;
    Texts said;
};

}  // namespace

// Bytes are compared, not letters: '#' (0x23) < '.' (0x2E) < 'Z' (0x5A) < 'a' (0x61). So ".." has
// no fixed place at the top and "#old" comes before it. The name starting with 0xE9 comes last
// only if bytes compare as unsigned; as signed chars they would be negative and sort first.
TEST_F(Browser, DirectoriesFirstEachGroupInByteOrderHiddenIncluded) {
    for (const char* d : {"Zeta", "alpha", "#old", ".hidden"}) dir(d);
    for (const char* f : {"b.txt", "A.txt", ".h", "#x", "\xE9t\xE9.mp4"}) file(f);
    browser->setDir(QString::fromLatin1(root.c_str()));
    EXPECT_EQ(rows(), (Texts{"#old", "..", ".hidden", "Zeta", "alpha", "#x", ".h", "A.txt", "b.txt",
                             "\xE9t\xE9.mp4"}));
    EXPECT_EQ(browser->basePath, QString::fromLatin1(root.c_str()));
}

// Links are sorted by what they point to: the one to a folder stands among the folders, the one to
// a file among the files. A link to nothing and a FIFO are neither, so they get no row.
TEST_F(Browser, OnlyDirectoriesAndRegularFilesGetRows) {
    dir("real");
    file("plain");
    fs::create_directory_symlink(root + "/real", root + "/linked dir");
    fs::create_symlink(root + "/plain", root + "/linked file");
    fs::create_symlink(root + "/nowhere", root + "/dangling");
    ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
    browser->setDir(QString::fromLatin1(root.c_str()));
    EXPECT_EQ(rows(), (Texts{"..", "linked dir", "real", "linked file", "plain"}));
}

TEST_F(Browser, WalkingInAndOutThroughKeys) {
    dir("inner/deeper");
    file("inner/clip.avi");
    fs::create_directory_symlink(root + "/inner", root + "/shortcut");
    browser->setDir(QString::fromLatin1(root.c_str()));
    choose("shortcut");  // a link: the canonical target is shown
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/inner");
    EXPECT_EQ(rows(), (Texts{"..", "deeper", "clip.avi"}));
    choose("deeper");
    choose("..");
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/inner");
    choose("..");
    EXPECT_EQ(std::string(browser->basePath.latin1()), root);
}

TEST_F(Browser, HighlightPicksFilesAndSignals) {
    dir("sub");
    file("a.mp4");
    browser->setDir(QString::fromLatin1(root.c_str()));
    EXPECT_EQ(browser->fileName, "");
    highlight("a.mp4");
    const std::string path = root + "/a.mp4";
    EXPECT_EQ(std::string(browser->fileName.latin1()), path);
    highlight("sub");
    EXPECT_EQ(browser->fileName, "");
    // The rows are "..", "sub", "a.mp4". Going down to the file passes two folders, giving "not a
    // file" twice, then the file gives "picked" followed by "file". Going back up to "sub" gives
    // the last "not a file" and no "picked".
    EXPECT_EQ(said, (Texts{"not a file", "not a file", "picked " + path, "file", "not a file"}));

    // Selecting a file row picks it too, without a signal; listing another
    // folder keeps the pick.
    highlight("a.mp4");
    // The highlight just made has signalled already; clearing here leaves only what Return itself
    // might emit.
    said.clear();
    press(Qt::Key_Return);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(std::string(browser->fileName.latin1()), path);
    browser->setDir(QString::fromLatin1((root + "/sub").c_str()));
    EXPECT_EQ(std::string(browser->fileName.latin1()), path);
}

TEST_F(Browser, PathsThatAreNoFolderKeepTheFolderBeforeListed) {
    dir("gone");
    file("a file");
    browser->setDir(QString::fromLatin1(root.c_str()));
    fs::remove(root + "/gone");
    choose("gone");  // vanished since the listing: selecting it does nothing
    // The vanished folder still has its row, which shows that the failed selection did not read
    // the folder again.
    EXPECT_EQ(rows(), (Texts{"..", "gone", "a file"}));
    EXPECT_EQ(std::string(browser->basePath.latin1()), root);

    // Three ways for a path to be no folder: a regular file, a missing name, and a path that runs
    // through a file. Listing root first sets the folder to fall back on, and also drops the stale
    // "gone" row, hence the two rows expected.
    for (const std::string& bad : {root + "/a file", root + "/missing", root + "/a file/below"}) {
        browser->setDir(QString::fromLatin1(root.c_str()));
        browser->setDir(QString::fromLatin1(bad.c_str()));
        EXPECT_EQ(rows(), (Texts{"..", "a file"})) << bad;
        EXPECT_EQ(std::string(browser->basePath.latin1()), root) << bad;
    }
    // A highlighted row whose file is gone reports "not a file".
    browser->setDir(QString::fromLatin1(root.c_str()));
    fs::remove(root + "/a file");
    said.clear();
    highlight("a file");
    EXPECT_EQ(browser->fileName, "");
    EXPECT_EQ(said.back(), "not a file");
}

TEST_F(Browser, FolderRemovedWhileShownStillLeadsUpAndNeverIntoTheRoot) {
    file("shown/inner.mp4");
    browser->setDir(QString::fromLatin1((root + "/shown").c_str()));
    // Removed behind the browser's back: the rows stay, so entryPath() is checked on a folder that
    // no longer exists.
    fs::remove_all(root + "/shown");
    // Entries keep composing inside the folder that was listed.
    EXPECT_EQ(std::string(browser->entryPath(row("inner.mp4")).latin1()),
              root + "/shown/inner.mp4");
    choose("inner.mp4");
    EXPECT_EQ(browser->fileName, "");
    // Listing it again cannot resolve it: the folder before (itself) stays,
    // now with the way up only, and that way up still works.
    browser->setDir(QString::fromLatin1((root + "/shown").c_str()));
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/shown");
    // A removed folder has no entries to read, so this ".." cannot come from the directory itself;
    // the browser has to supply it, or the user would be stuck here.
    EXPECT_EQ(rows(), (Texts{".."}));
    choose("..");
    EXPECT_EQ(std::string(browser->basePath.latin1()), root);
    EXPECT_EQ(rows(), (Texts{".."}));
}

// Runs fn as an unprivileged user (in a child, when the tests run as root,
// since root reads every folder) and returns what it wrote.
std::string asUnprivileged(const std::function<std::string()>& fn) {
    // Without root rights fn runs in this very process, so its effects on the browser stay. In the
    // forked case they are lost with the child, and only the returned string comes back. Callers
    // should therefore check the string and not the state afterwards.
    if (geteuid() != 0) return fn();
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out = "could not drop privileges";
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Real, effective and saved ids are all set, so that root cannot be taken back. If
        // a step fails, fn is not run and the message above is returned in its place.
        if (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
            setresuid(65534, 65534, 65534) == 0)
            out = fn();
        [[maybe_unused]] const ssize_t w = write(fds[1], out.data(), out.size());
        // The child carries a copy of the running test. Ending it with _exit skips exit handlers
        // and the flushing of inherited stdio buffers, and keeps it from returning into the test
        // and tearing down the tree the parent still uses.
        _exit(0);
    }
    // The parent has to close its own copy of the write end, or read() would never see the end of
    // the data and the loop would hang.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the reading: a child with more output than the pipe holds would block in
    // write() while the parent waited for it.
    waitpid(pid, &status, 0);
    return out;
}

TEST_F(Browser, FoldersThatCannotBeListedAreEnteredWithAWayUp) {
    // Others may pass through the test folder; the two folders below cannot
    // be listed by anyone but root: one closed, one a drop box (write and
    // pass, no read).
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                              fs::perms::group_read | fs::perms::others_read);
    file("closed/secret.mp4");
    file("dropbox/letter.txt");
    // The modes change only after the files are inside. Mode 0 forbids everything, while 0333 lets
    // anyone enter and write but not read the list of names.
    chmod((root + "/closed").c_str(), 0);
    chmod((root + "/dropbox").c_str(), 0333);
    // Checks are not made inside the lambda, because a failure recorded in a forked child would
    // not reach the parent. It returns one line per folder instead: the path entered, "|", each
    // row with a comma, then the path after going up.
    const std::string seen = asUnprivileged([&] {
        std::string out;
        for (const char* name : {"closed", "dropbox"}) {
            browser->setDir(QString::fromLatin1(root.c_str()));
            choose(name);
            out += std::string(browser->basePath.latin1()) + "|";
            for (const std::string& r : rows()) out += r + ",";
            choose("..");
            out += std::string(browser->basePath.latin1()) + "\n";
        }
        return out;
    });
    // An owner without root rights cannot empty a folder it may not read, so the modes are opened
    // again before TearDown gives up the tree.
    chmod((root + "/closed").c_str(), 0755);
    chmod((root + "/dropbox").c_str(), 0755);
    EXPECT_EQ(seen, root + "/closed|..," + root + "\n" + root + "/dropbox|..," + root + "\n");
}

TEST_F(Browser, RowsShowNamesAsTextAndKeepTheirBytes) {
    // The first two names are the same word in UTF-8 and in Latin-1 and are both shown as
    // "café.mp4". Since 0xC3 sorts before 0xE9, the UTF-8 one is row 2 and the other row 3, after
    // ".." and the folder.
    const std::string names[] = {"caf\xC3\xA9.mp4", "caf\xE9.mp4", "\xE2\x82\xAC \xE6\x97\xA5.mp3",
                                 "\xF0\x9F\x8E\xA5.avi"};
    for (const auto& n : names) file(n);
    dir("d\xC3\xADr");
    browser->setDir(QString::fromLatin1(root.c_str()));
    Texts shown;
    for (int i = 0; i < browser->count(); ++i)
        shown.push_back(browser->item(i)->getSubItemText(1, 0, false).utf8());
    EXPECT_EQ(shown, (Texts{"..", "d\xC3\xADr", "caf\xC3\xA9.mp4", "caf\xC3\xA9.mp4",
                            "\xE2\x82\xAC \xE6\x97\xA5.mp3", "\xF0\x9F\x8E\xA5.avi"}));
    // Two names that show alike still pick their own files.
    for (int i = 2; i < browser->count(); ++i) {
        if (browser->currentItem() < 0) press(Qt::Key_Down);
        while (browser->currentItem() < i) press(Qt::Key_Down);
        // entryName() holds one character per byte, so latin1() gives back the exact bytes on
        // disk, even for names that are UTF-8. The path built from them must open the file, which
        // the regular-file check confirms.
        const std::string bytes = browser->entryName(i).latin1();
        EXPECT_EQ(std::string(browser->fileName.latin1()), root + "/" + bytes);
        EXPECT_TRUE(fs::is_regular_file(browser->fileName.latin1())) << bytes;
    }
    EXPECT_EQ(std::string(browser->entryName(2).latin1()), "caf\xC3\xA9.mp4");
    EXPECT_EQ(std::string(browser->entryName(3).latin1()), "caf\xE9.mp4");
    choose("d\xC3\xADr");
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/d\xC3\xADr");
}

TEST_F(Browser, RootListsItsOwnParentAndGetsNoExtraRow) {
    browser->setDir("/");
    EXPECT_EQ(browser->basePath, "/");
    const Texts r = rows();
    // "/" has its own ".." entry, so a way up added on top of the listing would show here as a
    // second row.
    EXPECT_EQ(std::count(r.begin(), r.end(), ".."), 1);
    EXPECT_EQ(std::count(r.begin(), r.end(), "."), 0);
    choose("..");  // the root's parent is the root
    EXPECT_EQ(browser->basePath, "/");
    // Entry paths in the root keep the doubled slash.
    const std::string top = fs::path(root).relative_path().begin()->string();  // e.g. "tmp"
    highlight(top);
    EXPECT_EQ(browser->fileName, "");
    choose(top);
    // The entry path is "/" + "/" + top. canonical() folds the doubled slash and also follows the
    // entry if it is a link, as the browser does when entering it.
    EXPECT_EQ(std::string(browser->basePath.latin1()), fs::canonical("//" + top).string());
}

TEST_F(Browser, TheNameFilterPicksFilesAndLetsEveryFolderThrough) {
    for (const char* d : {"clips", "x.mp4 folder"}) dir(d);
    for (const char* f : {"a.mp4", "b.avi", "c.MP4", "d.mp4.txt", ".e.mp4"}) file(f);
    struct Case {
        const char* filter;
        Texts rows;
    };
    // Patterns are separated by blanks or semicolons, match the whole name and respect case:
    // "*.mp4" takes ".e.mp4" but neither "c.MP4" nor "d.mp4.txt". In "?.avi;[cd]*" the first part
    // takes "b.avi" and the second "c.MP4" and "d.mp4.txt". An empty filter acts like "*", and
    // folders pass even when nothing matches.
    const Case cases[] = {
        {"*", {"..", "clips", "x.mp4 folder", ".e.mp4", "a.mp4", "b.avi", "c.MP4", "d.mp4.txt"}},
        {"", {"..", "clips", "x.mp4 folder", ".e.mp4", "a.mp4", "b.avi", "c.MP4", "d.mp4.txt"}},
        {"*.mp4", {"..", "clips", "x.mp4 folder", ".e.mp4", "a.mp4"}},
        {"*.mp4 *.avi", {"..", "clips", "x.mp4 folder", ".e.mp4", "a.mp4", "b.avi"}},
        {"?.avi;[cd]*", {"..", "clips", "x.mp4 folder", "b.avi", "c.MP4", "d.mp4.txt"}},
        {"nothing", {"..", "clips", "x.mp4 folder"}},
    };
    for (const Case& c : cases) {
        // The filter is given at construction, so each case needs its own browser. It is a local
        // and is destroyed at the end of the round, before the window that is its parent.
        FileBrowser filtered(c.filter, "%I%M", window, 0, ZSkinService::clsFileList);
        filtered.setDir(QString::fromLatin1(root.c_str()));
        Texts shown;
        for (int i = 0; i < filtered.count(); ++i)
            shown.push_back(filtered.item(i)->getSubItemText(1, 0, false).latin1());
        EXPECT_EQ(shown, c.rows) << "filter \"" << c.filter << "\"";
    }
}

TEST_F(Browser, ABigFolderAnswersForEveryRowAfterScrolling) {
    // Names of mixed lengths, so that a row read from the wrong place shows.
    std::vector<std::string> files, dirs;
    for (int i = 0; i < 600; ++i) {
        // 7919 and 600 share no factor, so the products modulo 600 hit each number from 0 to 599
        // once, in scattered order: i = 1 gives "f119x", i = 2 gives "f238xx". Names are thus
        // unique and not created in sorted order.
        const std::string n = "f" + std::to_string(i * 7919 % 600) + std::string(i % 5, 'x');
        // Every fortieth entry is a folder, which makes 15 folders and 585 files. With ".." the
        // listing has 601 rows.
        if (i % 40 == 0) {
            dirs.push_back("dir " + n);
            dir(dirs.back());
        } else {
            files.push_back(n + ".mp4");
            file(files.back());
        }
    }
    dirs.push_back("..");
    // std::string compares chars as unsigned bytes, the same order the browser uses. ".." sorts
    // before "dir ...", so dirs[0] is the way up and dirs[1] the first real folder.
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    Texts expected = dirs;
    expected.insert(expected.end(), files.begin(), files.end());

    browser->setDir(QString::fromLatin1(root.c_str()));
    ASSERT_EQ(browser->count(), static_cast<int>(expected.size()));
    // Scrolled to the end first, then rows asked for from the far end back.
    press(Qt::Key_End);
    EXPECT_EQ(browser->currentItem(), browser->count() - 1);
    EXPECT_EQ(std::string(browser->fileName.latin1()), root + "/" + expected.back());
    for (int i = browser->count() - 1; i >= 0; --i) {
        const std::string name = expected[static_cast<size_t>(i)];
        ASSERT_NE(browser->item(i), nullptr) << i;
        EXPECT_EQ(browser->item(i)->getSubItemText(1, 0, false).latin1(), name) << i;
        EXPECT_EQ(browser->entryName(i).latin1(), name) << i;
        EXPECT_EQ(browser->entryPath(i).latin1(), root + "/" + name) << i;
        const auto* row = dynamic_cast<FileBrowserItem*>(browser->item(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->entryPath(), browser->entryPath(i));
    }
    // A page up from the end highlights a file whose path is picked.
    press(Qt::Key_Prior);
    const int lit = browser->currentItem();
    ASSERT_LT(lit, browser->count() - 1);
    EXPECT_EQ(std::string(browser->fileName.latin1()),
              root + "/" + expected[static_cast<size_t>(lit)]);
    EXPECT_EQ(said.back(), "file");
    // A folder of the listing leads into it.
    choose(dirs[1]);
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/" + dirs[1]);
    EXPECT_EQ(rows(), Texts{".."});
}

TEST_F(Browser, AClickedFolderIsListedAndLaterSlotsStillReadTheClickedRow) {
    dir("inner/deeper");
    file("inner/clip.avi");
    file("top.mp4");
    browser->setDir(QString::fromLatin1(root.c_str()));
    std::string laterSaw;
    // Starts as true so that the final check can only pass if the slot has really run.
    bool laterFoundItInList = true;
    SignalSpy later;
    later.onEmission = [&](const SignalSpy& spy) {
        ZListBoxItem* item = spy.pointers<ZListBoxItem>().back();
        const auto* row = dynamic_cast<FileBrowserItem*>(item);
        laterSaw = row ? row->entryPath().latin1() : "not a browser row";
        // By now the browser's own handling of the click has replaced the rows, so the item is no
        // longer in the list. It must still be alive, though: deleting it during the relisting
        // would leave this slot with a dangling pointer.
        laterFoundItInList = browser->index(item) >= 0;
    };
    ASSERT_TRUE(later.watch(browser, "2clicked(ZListBoxItem*)"));
    app->app().flush();
    const int inner = row("inner");
    ASSERT_GE(inner, 0);
    app->screen().postClick(browser->mapToGlobal(browser->itemRect(inner).center()));
    app->app().processEvents();
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/inner");
    EXPECT_EQ(rows(), (Texts{"..", "deeper", "clip.avi"}));
    EXPECT_EQ(laterSaw, root + "/inner");
    EXPECT_FALSE(laterFoundItInList);
}

TEST_F(Browser, TapsWalkInAndOutAndPickAFileAndADragOverKeyedRowsPicksNothing) {
    dir("inner/deeper");
    // Two-digit numbers from 10 to 49 keep byte order equal to number order. After ".." and
    // "deeper", clip 10 + i stands in row 2 + i, and the listing has 42 rows.
    for (int i = 0; i < 40; ++i) file("inner/clip" + std::to_string(10 + i) + ".avi");
    browser->setDir(QString::fromLatin1(root.c_str()));
    app->app().flush();
    // Looks the row and its rectangle up afresh on each call, since a tap may have listed another
    // folder or a drag moved the rows. A row scrolled out of view has an empty rectangle and
    // cannot be tapped.
    const auto tap = [&](const std::string& name) {
        const int r = row(name);
        ASSERT_GE(r, 0) << name;
        const QRect shown = browser->itemRect(r);
        ASSERT_FALSE(shown.isEmpty()) << name << " is out of view";
        app->tap(browser->mapToGlobal(shown.center()));
    };
    // One tap enters a folder, one goes up.
    tap("inner");
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/inner");
    tap("deeper");
    tap("..");
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/inner");
    ASSERT_EQ(browser->count(), 42);

    // A drag up the listing: the rows follow, nothing is highlighted or picked.
    said.clear();
    const QPoint start = browser->mapToGlobal(browser->itemRect(6).center());
    const int h = browser->itemRect(0).height();
    // The finger starts on row 6 and moves up five row heights, ending where row 1 was, so it
    // stays within the list. The content follows by five rows, which makes row 5 the top one.
    app->drag(start, start - QPoint(0, 5 * h));
    EXPECT_EQ(browser->topItem(), 5);
    EXPECT_EQ(browser->currentItem(), -1);
    EXPECT_EQ(browser->fileName, "");
    EXPECT_TRUE(said.empty());
    // The file now under the finger is picked by a tap, and stays picked.
    const std::string clip = "clip" + std::to_string(10 + 8) + ".avi";  // row 10
    ASSERT_EQ(row(clip), 10);
    tap(clip);
    EXPECT_EQ(std::string(browser->fileName.latin1()), root + "/inner/" + clip);
    // Unlike walking with the keys, a tap passes no other rows, so exactly one pair of signals is
    // expected.
    EXPECT_EQ(said, (Texts{"picked " + root + "/inner/" + clip, "file"}));
    EXPECT_EQ(std::string(browser->basePath.latin1()), root + "/inner");
}
