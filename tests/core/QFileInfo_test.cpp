/*
 * Checks what QFileInfo says about the kind, size, access rights and path of entries made on disk.
 * The fixture fills a new temporary folder for each test, where p() gives a path as bytes for
 * system calls and q() the same path as a QString for the class under test. Some path checks work
 * on text alone; those with relative paths change the working directory, gather their results and
 * go back before comparing.
 */
#include "QFileInfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "QDir.h"
#include "TempDir.h"

namespace {

class QFileInfoTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a folder the paths would start at the file system root. A fatal failure in
        // SetUp() also keeps the test body from running.
        ASSERT_FALSE(tmp.path.empty());
        root = tmp.path;
        write("file.mp4", "hello", 0644);
        write("run.sh", "#!/bin/sh\n", 0755);
        ASSERT_EQ(::mkdir(p("dir").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("dir", p("dirlink").c_str()), 0);
        ASSERT_EQ(::symlink("file.mp4", p("filelink").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", p("dangling").c_str()), 0);
        ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0644), 0);
    }
    std::string p(const std::string& rel) const { return root + "/" + rel; }
    QString q(const std::string& rel) const { return QString::fromLatin1(p(rel).c_str()); }
    void write(const std::string& rel, const std::string& content, mode_t mode) {
        const int fd = ::open(p(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
        // Makes the mode exact: open() takes the umask out of it, and does not change the mode of
        // a file that already exists.
        ASSERT_EQ(::chmod(p(rel).c_str(), mode), 0);
    }

    TempDir tmp{"qfileinfo_test"};
    std::string root;
};

TEST_F(QFileInfoTree, KindOfEachEntry) {
    struct Case {
        const char* rel;
        // The first three describe what the path leads to, isSymLink the path itself. A dangling
        // link is therefore a link that does not exist.
        bool exists, isFile, isDir, isSymLink;
        // A value of -1 means that the size is not compared, since that of a directory depends on
        // the file system.
        long long size;
    } cases[] = {
        {"file.mp4", true, true, false, false, 5},     {"dir", true, false, true, false, -1},
        {"dirlink", true, false, true, true, -1},    // a link to a directory is a directory
        {"filelink", true, true, false, true, 5},    // size of the target
        {"dangling", false, false, false, true, 0},  // a link, but to nothing
        {"pipe", true, false, false, false, 0},        {"missing", false, false, false, false, 0},
        {"file.mp4/x", false, false, false, false, 0},  // through a regular file
        {"dirlink/", true, false, true, false, -1},     // trailing slash: the target itself
    };
    for (const Case& c : cases) {
        const QFileInfo fi(q(c.rel));
        EXPECT_EQ(fi.exists(), c.exists) << c.rel;
        EXPECT_EQ(fi.isFile(), c.isFile) << c.rel;
        EXPECT_EQ(fi.isDir(), c.isDir) << c.rel;
        EXPECT_EQ(fi.isSymLink(), c.isSymLink) << c.rel;
        if (c.size >= 0) {
            EXPECT_EQ(fi.size(), c.size) << c.rel;
        }
    }
    EXPECT_FALSE(QFileInfo(QString()).exists());
    EXPECT_FALSE(QFileInfo(QString("")).isFile());
}

TEST_F(QFileInfoTree, FactsAreLookedUpOnce) {
    QFileInfo fi(q("file.mp4"));
    ASSERT_TRUE(fi.isFile());
    // Puts a directory in the place of the file, so a second look at the disk would change both
    // isFile() and the size.
    ASSERT_EQ(::unlink(p("file.mp4").c_str()), 0);
    ASSERT_EQ(::mkdir(p("file.mp4").c_str(), 0755), 0);
    // The entry was examined once; the object still reports what it found.
    EXPECT_TRUE(fi.isFile());
    EXPECT_EQ(fi.size(), 5);
    EXPECT_TRUE(QFileInfo(q("file.mp4")).isDir());
}

TEST_F(QFileInfoTree, AccessRights) {
    EXPECT_TRUE(QFileInfo(q("file.mp4")).isReadable());
    EXPECT_TRUE(QFileInfo(q("file.mp4")).isWritable());
    // No execute bit is set in 0644, so the answer does not depend on who runs the test.
    EXPECT_FALSE(QFileInfo(q("file.mp4")).isExecutable());
    EXPECT_TRUE(QFileInfo(q("run.sh")).isExecutable());
    // For a directory the execute bit is the right to enter it.
    EXPECT_TRUE(QFileInfo(q("dir")).isExecutable());
    EXPECT_FALSE(QFileInfo(q("missing")).isReadable());
    EXPECT_FALSE(QFileInfo(q("dangling")).isReadable());
}

TEST_F(QFileInfoTree, NamesAndPaths) {
    struct Case {
        const char* path;
        const char* fileName;
        // What stands before the last slash: "/" if that is nothing, and "." if there is no slash
        // at all. A path ending in a slash has an empty file name, so "/a/b/" gives "/a/b".
        const char* dirPath;
    } cases[] = {
        {"/a/b/c.mp4", "c.mp4", "/a/b"}, {"/a/b/", "", "/a/b"},     {"/c.mp4", "c.mp4", "/"},
        {"c.mp4", "c.mp4", "."},         {"//x.mp4", "x.mp4", "/"},
    };
    for (const Case& c : cases) {
        const QFileInfo fi(QString(c.path));
        EXPECT_EQ(fi.filePath(), c.path);
        EXPECT_EQ(fi.fileName(), c.fileName) << c.path;
        EXPECT_EQ(fi.dirPath(), c.dirPath) << c.path;
    }
    // The browser's entry paths in the root directory are "//" + name.
    EXPECT_EQ(QFileInfo(QString("//x.mp4")).absFilePath(), "/x.mp4");
    EXPECT_EQ(QFileInfo(QString("/a/./b/../c")).absFilePath(), "/a/c");

    const QFileInfo inDir(QDir(QString::fromLatin1(root.c_str())), "file.mp4");
    EXPECT_EQ(std::string(inDir.filePath().latin1()), p("file.mp4"));
    EXPECT_TRUE(inDir.isFile());
    // The root already ends in a slash, and joining must not add another. An absolute name, as in
    // the next check, replaces the directory altogether.
    EXPECT_EQ(QFileInfo(QDir("/"), "etc").filePath(), "/etc");
    EXPECT_EQ(QFileInfo(QDir("/tmp"), "/abs").filePath(), "/abs");

    char* before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(::chdir(p("dir").c_str()), 0);
    const QString cwd = QDir::currentDirPath();
    const QString abs = QFileInfo(QString("../file.mp4")).absFilePath();
    const QString absDir = QFileInfo(QString("x/y.mp4")).dirPath(true);
    // Must be asked while the working directory is still "dir", because the lookup on disk starts
    // from there.
    const bool relFound = QFileInfo(QString("../file.mp4")).isFile();
    EXPECT_EQ(::chdir(before), 0);
    std::free(before);
    // The ".." cancels "dir", so the expected path is that of file.mp4 in the temporary root.
    EXPECT_EQ(abs, QDir::cleanDirPath(cwd + "/../file.mp4"));
    EXPECT_EQ(absDir, cwd + "/x");
    EXPECT_TRUE(relFound);
}

TEST_F(QFileInfoTree, Latin1PathReachesTheFile) {
    // The name goes to disk with the single byte 0xE9. If the path were turned into UTF-8 on the
    // way to the system it would name another file, and both isFile() and the size of 3 would
    // fail.
    write("\xE9t\xE9.mp4", "abc", 0644);
    const QFileInfo fi(QString::fromLatin1(p("\xE9t\xE9.mp4").c_str()));
    EXPECT_TRUE(fi.isFile());
    EXPECT_EQ(fi.size(), 3);
    EXPECT_STREQ(fi.fileName().latin1(), "\xE9t\xE9.mp4");
}

}  // namespace
