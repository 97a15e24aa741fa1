/*
 * Checks ZConfig against real files: how settings text is parsed, which bytes a write changes, how
 * the file is replaced, and how processes take turns. Each test gets an empty temporary folder,
 * lays down exact bytes with put, acts through ZConfig, and compares the bytes, the inode and the
 * folder listing afterwards; the listing also shows whether a temporary file was left. An object
 * holds a lock on the file's folder from its construction until it is destroyed or its process
 * ends, so tests about waiting fork a child and use pipes to fix the order of events. Children
 * report through their exit status, because a failed expectation in a child would not reach the
 * parent's results.
 */
#include "ZConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "QEventLoop.h"
#include "TempDir.h"

namespace {

// Owns the temporary folder and the helpers that read and write it without going through ZConfig,
// so a fault in the class cannot hide itself in the checks.
class ZConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.path.empty());
        root = tmp.path;
        // Just a path: no file exists until a test puts one there, which the missing-file cases
        // rely on.
        cfg = root + "/Trivane.cfg";
    }
    // Lays down a file with exactly this content and mode. The old name is unlinked first, so the
    // result is a new inode, an earlier read-only mode does not get in the way, and a symlink of
    // that name is replaced instead of followed. An ASSERT in here leaves put, not the calling
    // test.
    static void put(const std::string& path, const std::string& content, mode_t mode = 0644) {
        ::unlink(path.c_str());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
        // The mode given to open is reduced by the umask: under 022, a wanted 0666 would come out
        // as 0644. chmod sets it exactly.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    static std::string get(const std::string& path) {
        std::string out;
        const int fd = ::open(path.c_str(), O_RDONLY);
        // A marker instead of an empty string, so a file that cannot be opened does not pass for
        // an empty one.
        if (fd < 0) return "<missing>";
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        ::close(fd);
        return out;
    }
    static bool exists(const std::string& path) {
        struct stat st;
        // lstat looks at the name itself, so a dangling symlink counts as existing.
        return ::lstat(path.c_str(), &st) == 0;
    }
    // Names in a folder, sorted, without "." and "..".
    static std::vector<std::string> names(const std::string& dir) {
        std::vector<std::string> r;
        DIR* d = ::opendir(dir.c_str());
        // A folder that cannot be opened gives the same empty list as an empty folder.
        if (!d) return r;
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") r.push_back(n);
        }
        ::closedir(d);
        std::sort(r.begin(), r.end());
        return r;
    }
    QString q(const std::string& s) const { return QString::fromLatin1(s.c_str()); }
    // Follows symlinks, and gives an all-zero record after noting the failure when the path cannot
    // be examined.
    static struct stat statOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st;
    }

    // The user a permission case runs as: nobody when the test runs as root.
    static constexpr uid_t Nobody = 65534;
    // Runs fn in a child process as an unprivileged user (nobody, when the
    // test runs as root; the test's own user otherwise) and returns fn's
    // result; -1 when the child failed to run it.
    int asUnprivileged(const std::function<bool()>& fn) {
        // nobody must reach the test's folder.
        EXPECT_EQ(::chmod(root.c_str(), 0755), 0);
        // The identity change cannot be undone once root is given up, so it happens in a child and
        // the test process keeps its rights. The child also gets a copy of what fn captures;
        // changes fn makes to it are not seen by the caller.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The order matters: supplementary groups and the group id go first, since a process
            // that has already given up root may no longer change them. _exit then ends the child
            // without running the exit handlers it copied from the test program.
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0 ||
                 ::setresuid(Nobody, Nobody, Nobody) != 0)) {
                ::_exit(100);
            }
            ::_exit(fn() ? 1 : 0);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        // Exit status 0 or 1 is fn's answer; 100, from a failed identity change, becomes -1, so it
        // cannot be taken for a refusal by ZConfig.
        return WEXITSTATUS(status) <= 1 ? WEXITSTATUS(status) : -1;
    }

    TempDir tmp{"zconfig_test"};
    std::string root;
    std::string cfg;
};

using Names = std::vector<std::string>;

// The reading rules, one file per row. Blanks around names and values are dropped, names match by
// exact case, the first match wins even when a group comes in several parts, and escapes count
// just inside a quoted value: \t within quotes reads as a tab, while C:\new\t without quotes keeps
// its backslashes. A quote that is not closed is plain text.
TEST_F(ZConfigTest, ReadsValuesOrTheDefault) {
    struct Case {
        const char* what;
        const char* content;  // null: no file
        const char* group;
        const char* key;
        const char* expect;  // null: the default
    } cases[] = {
        {"missing file", nullptr, "CONFIG", "INSTALLED", nullptr},
        {"plain", "[CONFIG]\nINSTALLED = no\n", "CONFIG", "INSTALLED", "no"},
        {"missing group", "[OTHER]\nINSTALLED = no\n", "CONFIG", "INSTALLED", nullptr},
        {"missing key", "[CONFIG]\nOTHER = no\n", "CONFIG", "INSTALLED", nullptr},
        {"empty file", "", "CONFIG", "INSTALLED", nullptr},
        {"blanks everywhere", "  [ CONFIG ]  \n \tINSTALLED\t=  no \t\n", "CONFIG", "INSTALLED",
         "no"},
        {"no blanks", "[CONFIG]\nINSTALLED=no\n", "CONFIG", "INSTALLED", "no"},
        {"comments and blank lines",
         "# INSTALLED = c1\n\n[CONFIG]\n; INSTALLED = c2\n  # INSTALLED = c3\n\nINSTALLED = no\n",
         "CONFIG", "INSTALLED", "no"},
        {"CRLF", "[CONFIG]\r\nINSTALLED = no\r\n", "CONFIG", "INSTALLED", "no"},
        {"no final newline", "[CONFIG]\nINSTALLED = no", "CONFIG", "INSTALLED", "no"},
        {"CRLF, no final newline", "[CONFIG]\r\nINSTALLED = no", "CONFIG", "INSTALLED", "no"},
        {"duplicate key: first wins", "[CONFIG]\nINSTALLED = no\nINSTALLED = yes\n", "CONFIG",
         "INSTALLED", "no"},
        {"key of another group", "[A]\nINSTALLED = no\n[CONFIG]\nX = 1\n", "CONFIG", "INSTALLED",
         nullptr},
        {"group in two parts", "[CONFIG]\nX = 1\n[B]\nINSTALLED = b\n[CONFIG]\nINSTALLED = no\n",
         "CONFIG", "INSTALLED", "no"},
        {"letter case of key", "[CONFIG]\ninstalled = no\n", "CONFIG", "INSTALLED", nullptr},
        {"letter case of group", "[config]\nINSTALLED = no\n", "CONFIG", "INSTALLED", nullptr},
        {"empty value", "[CONFIG]\nINSTALLED =\n", "CONFIG", "INSTALLED", ""},
        {"empty value, blanks", "[CONFIG]\nINSTALLED =   \r\n", "CONFIG", "INSTALLED", ""},
        {"'=' and '#' in the value", "[A]\nK = a=b # c\n", "A", "K", "a=b # c"},
        {"inner blanks kept", "[A]\nK = a  b\n", "A", "K", "a  b"},
        {"quoted value", "[A]\nK = \" x\\ty \\\"q\\\" \"\n", "A", "K", " x\ty \"q\" "},
        {"backslash outside quotes", "[A]\nK = C:\\new\\t\n", "A", "K", "C:\\new\\t"},
        {"a lone quote", "[A]\nK = \"\n", "A", "K", "\""},
        {"UTF-8 value", "[A]\nK = caf\xC3\xA9\n", "A", "K", "caf\xC3\xA9"},
        {"UTF-8 key", "[A]\ncl\xC3\xA9 = v\n", "A", "cl\xC3\xA9", "v"},
        {"entries above the first group", "K = top\n[A]\nK = a\n", "", "K", "top"},
        {"byte order mark", "\xEF\xBB\xBF[A]\nK = v\n", "A", "K", "v"},
        {"line without '=' ignored", "[A]\nK\nK = v\n", "A", "K", "v"},
        {"text after the header", "[A] trailing\nK = v\n", "A", "K", "v"},
    };
    // The file is removed before each row, so the row with null content meets a path with no file
    // rather than the previous row's.
    for (const Case& c : cases) {
        ::unlink(cfg.c_str());
        if (c.content) put(cfg, c.content);
        const ZConfig conf(q(cfg), true);
        const QString v = conf.readEntry(QString::fromUtf8(c.group), QString::fromUtf8(c.key),
                                         QString("DEFAULT"));
        // The default is a word that no row's file holds, so a value that is set but empty can be
        // told from one that is not set.
        if (c.expect) {
            EXPECT_EQ(v, QString::fromUtf8(c.expect)) << c.what;
        } else {
            EXPECT_EQ(v, "DEFAULT") << c.what;
        }
    }
}

// A caller can tell "not set" from "set to nothing": the first gives a null string, the second an
// empty one that is not null.
TEST_F(ZConfigTest, DefaultDefaultIsNullAndEmptyValueIsNot) {
    put(cfg, "[A]\nK =\n");
    const ZConfig conf(q(cfg));
    EXPECT_TRUE(conf.readEntry("A", "missing").isNull());
    EXPECT_FALSE(conf.readEntry("A", "K").isNull());
    EXPECT_TRUE(conf.readEntry("A", "K").isEmpty());
    // The application's own read: empty default, "no" compared exactly.
    EXPECT_EQ(ZConfig(q(root + "/none.cfg")).readEntry("CONFIG", "INSTALLED", ""), "");
}

TEST_F(ZConfigTest, ReadingNeverCreatesTheFile) {
    // The create flag concerns writing; with either value a read of a missing file has to leave
    // the folder as it was.
    for (bool create : {true, false}) {
        ZConfig conf(q(cfg), create);
        EXPECT_EQ(conf.readEntry("CONFIG", "INSTALLED", ""), "");
        EXPECT_TRUE(conf.groups().empty());
        EXPECT_TRUE(conf.keys("CONFIG").empty());
        EXPECT_FALSE(exists(cfg));
    }
    // Checks the whole folder, so a lock file or a temporary beside the settings would be noticed
    // as well.
    EXPECT_EQ(names(root), Names{});
}

// Paths that exist in some form but hold no readable settings. Opening a FIFO for reading normally
// waits for a writer, and there is none here, so a plain blocking open would hang the test.
TEST_F(ZConfigTest, UnreadablePathsReadAsDefault) {
    ASSERT_EQ(::mkdir((root + "/adir").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((root + "/afifo").c_str(), 0644), 0);  // must not block
    put(root + "/afile", "x");
    // The last path runs through a regular file, so there is no folder to look in, or to lock, at
    // all.
    for (const char* rel : {"/adir", "/afifo", "/afile/Trivane.cfg"}) {
        EXPECT_EQ(ZConfig(q(root + rel)).readEntry("A", "K", "d"), "d") << rel;
    }
}

TEST_F(ZConfigTest, WriteChangesOneValueAndKeepsTheRestByteForByte) {
    const std::string before =
        "# Trivane settings\n"
        "\n"
        "[CONFIG]\n"
        "; set by install.sh\n"
        "INSTALLED = no\n"
        "  OTHER\t=  keep me  \n"
        "\n"
        "[VIDEO]\n"
        "INSTALLED = no\n"
        "stray line\n";
    put(cfg, before);
    ZConfig conf(q(cfg));
    ASSERT_TRUE(conf.writeEntry("CONFIG", "INSTALLED", "yes"));
    std::string after = before;
    // Swaps the 14 characters of "INSTALLED = no" at the first match, which is the one in
    // [CONFIG]; the equal line in [VIDEO] has to stay.
    after.replace(after.find("INSTALLED = no"), 14, "INSTALLED = yes");
    EXPECT_EQ(get(cfg), after);
    EXPECT_EQ(conf.readEntry("CONFIG", "INSTALLED"), "yes");
    EXPECT_EQ(conf.readEntry("VIDEO", "INSTALLED"), "no");
    EXPECT_EQ(names(root), Names{"Trivane.cfg"});

    // The same with CRLF line ends.
    std::string crlf;
    for (char c : before) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // conf has already read and written the version with plain line ends. The next write must
    // start from the bytes now on disk, where [CONFIG] says "no" again, not from text it
    // remembers.
    put(cfg, crlf);
    ASSERT_TRUE(conf.writeEntry("VIDEO", "INSTALLED", "yes"));
    std::string crlfAfter = crlf;
    // rfind takes the last match, the [VIDEO] entry, which is the one written this time.
    crlfAfter.replace(crlfAfter.rfind("INSTALLED = no"), 14, "INSTALLED = yes");
    EXPECT_EQ(get(cfg), crlfAfter);
}

// Where a write puts its text, byte for byte. A changed entry has just its value swapped. A new
// key goes after the last entry of the group's first part, so in the row with "# B" the line "z =
// 3" lands above the blank line and the comment stays with [B]. A new group is set off by one
// blank line, and added lines take the line ends the file uses.
TEST_F(ZConfigTest, PlacesNewAndChangedEntries) {
    struct Case {
        const char* what;
        const char* before;  // null: no file
        const char* group;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"changed value keeps its spacing", "[A]\n  k\t=  old  \n", "A", "k", "new",
         "[A]\n  k\t=  new  \n"},
        {"no blanks stay none", "[A]\nk=old\n", "A", "k", "new", "[A]\nk=new\n"},
        {"empty value filled", "[A]\nk =\n", "A", "k", "v", "[A]\nk = v\n"},
        {"empty value after '='", "[A]\nk=\n", "A", "k", "v", "[A]\nk=v\n"},
        {"first of duplicates replaced", "[A]\nk = 1\nk = 2\n", "A", "k", "9",
         "[A]\nk = 9\nk = 2\n"},
        {"new key after the group's last entry", "[A]\nx = 1\n\n# B\n[B]\ny = 2\n", "A", "z", "3",
         "[A]\nx = 1\nz = 3\n\n# B\n[B]\ny = 2\n"},
        {"new key in a group with no entry", "[A]\n[B]\n", "A", "k", "v", "[A]\nk = v\n[B]\n"},
        {"new key goes to the group's first part", "[A]\nx=1\n[B]\n[A]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\nz = 3\n[B]\n[A]\ny=2\n"},
        {"new key in the last group", "[A]\nx = 1\n", "A", "y", "2", "[A]\nx = 1\ny = 2\n"},
        {"new key, no final newline", "[A]\nx = 1", "A", "y", "2", "[A]\nx = 1\ny = 2\n"},
        {"changed key, no final newline", "[A]\nx = 1", "A", "x", "2", "[A]\nx = 2"},
        {"new key, CRLF", "[A]\r\nx = 1\r\n", "A", "y", "2", "[A]\r\nx = 1\r\ny = 2\r\n"},
        {"new group at the end", "[A]\nx = 1\n", "C", "k", "v", "[A]\nx = 1\n\n[C]\nk = v\n"},
        {"new group after a blank line", "[A]\nx = 1\n\n", "C", "k", "v",
         "[A]\nx = 1\n\n[C]\nk = v\n"},
        {"new group, no final newline", "[A]\nx = 1", "C", "k", "v", "[A]\nx = 1\n\n[C]\nk = v\n"},
        {"new group, CRLF", "[A]\r\nx = 1\r\n", "C", "k", "v",
         "[A]\r\nx = 1\r\n\r\n[C]\r\nk = v\r\n"},
        {"new file", nullptr, "CONFIG", "INSTALLED", "yes", "[CONFIG]\nINSTALLED = yes\n"},
        {"empty file", "", "CONFIG", "INSTALLED", "yes", "[CONFIG]\nINSTALLED = yes\n"},
        {"entry above the groups", "K = 1\n[A]\n", "", "L", "2", "K = 1\nL = 2\n[A]\n"},
        {"first entry above the groups", "# c\n[A]\n", "", "L", "2", "L = 2\n# c\n[A]\n"},
        {"UTF-8 key", "[A]\n", "A", "cl\xC3\xA9", "\xE2\x82\xAC",
         "[A]\ncl\xC3\xA9 = \xE2\x82\xAC\n"},
    };
    // Each row starts without a file unless it brings one, and the write is judged twice: by the
    // raw bytes and by what a new object reads back.
    for (const Case& c : cases) {
        ::unlink(cfg.c_str());
        if (c.before) put(cfg, c.before);
        ZConfig conf(q(cfg));
        const QString group = QString::fromUtf8(c.group);
        const QString key = QString::fromUtf8(c.key);
        const QString value = QString::fromUtf8(c.value);
        ASSERT_TRUE(conf.writeEntry(group, key, value)) << c.what;
        EXPECT_EQ(get(cfg), c.after) << c.what;
        EXPECT_EQ(ZConfig(q(cfg)).readEntry(group, key), value) << c.what;
        // The listing shows that the temporary used for the write is gone after each row.
        EXPECT_EQ(names(root), Names{"Trivane.cfg"}) << c.what;
    }
}

// Values that would be damaged if written as they are: outer blanks are dropped on reading, a line
// break would end the entry, and a leading quote could start a quoted value. The writer has to
// encode these so that the reader gives back the same string.
TEST_F(ZConfigTest, EveryValueReadsBackAsWritten) {
    const char* values[] = {
        "yes",
        "",
        "  padded  ",
        "\ttab at the start",
        "line\nbreak",
        "carriage\rreturn",
        "ends in CR\r",
        "\"quoted\"",
        "\"",
        "\"half",
        "back\\slash \\n not an escape",
        "a=b # c ; d",
        "[not a group]",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5",
        "\\",
    };
    put(cfg, "[A]\nbefore = 1\n");
    ZConfig conf(q(cfg));
    for (const char* v : values) {
        const QString value = QString::fromUtf8(v);
        ASSERT_TRUE(conf.writeEntry("A", "k", value)) << v;
        // Written after k on purpose: the file is parsed again with the awkward value in it, and a
        // value that spilled onto a second line would put this entry in the wrong place. The first
        // round adds the entry, later ones find it there.
        ASSERT_TRUE(conf.writeEntry("A", "after", "2")) << v;
        // conf is still alive here. A second object on the same folder in the same process must
        // not wait for the first one's lock, or the test would hang.
        const ZConfig fresh(q(cfg));
        EXPECT_EQ(fresh.readEntry("A", "k"), value) << v;
        // The neighbours are not disturbed by what the value holds.
        EXPECT_EQ(fresh.readEntry("A", "before"), "1") << v;
        EXPECT_EQ(fresh.readEntry("A", "after"), "2") << v;
        // The exact list also catches a stray key made from part of a value, and any change of
        // order.
        EXPECT_EQ(fresh.keys("A"), (QStringList{"before", "k", "after"})) << v;
    }
    // Plain values are written as they are, non-ASCII as UTF-8.
    ASSERT_TRUE(conf.writeEntry("A", "k", QString::fromUtf8("caf\xC3\xA9")));
    // The value before this one was a lone backslash; no quoting from earlier rounds may remain
    // around the plain text.
    EXPECT_EQ(get(cfg), "[A]\nbefore = 1\nk = caf\xC3\xA9\nafter = 2\n");
    // A NUL inside a value survives too.
    const QString withNul = QString::fromUtf16(std::u16string(u"a\0b", 3));
    ASSERT_TRUE(conf.writeEntry("A", "k", withNul));
    // All three characters must return, not just the "a" before the NUL.
    EXPECT_EQ(conf.readEntry("A", "k"), withNul);
}

// Numbers are stored as decimal text, sign included, and a string literal must pick the text form
// of writeEntry. The first write also makes the file, as the constructor allows creation when it
// is not told otherwise.
TEST_F(ZConfigTest, IntegerAndCharOverloads) {
    ZConfig conf(q(cfg));
    ASSERT_TRUE(conf.writeEntry("A", "n", 42));
    ASSERT_TRUE(conf.writeEntry("A", "m", -7));
    ASSERT_TRUE(conf.writeEntry("A", "s", "text"));
    EXPECT_EQ(get(cfg), "[A]\nn = 42\nm = -7\ns = text\n");
}

TEST_F(ZConfigTest, ReplacesTheFileRatherThanRewritingIt) {
    put(cfg, "[CONFIG]\nINSTALLED = no\n");
    // The open descriptor keeps the old inode and its data alive after the name has moved to the
    // new file.
    const int oldFd = ::open(cfg.c_str(), O_RDONLY);
    ASSERT_GE(oldFd, 0);
    ZConfig conf(q(cfg));
    ASSERT_TRUE(conf.writeEntry("CONFIG", "INSTALLED", "yes"));
    // A reader that opened the old file still sees it whole.
    char buf[64] = {};
    // The old content is 24 bytes: 9 for "[CONFIG]" and its newline, 15 for the entry line. A
    // rewrite in place would show 25 bytes with "yes" here. The zeroed buffer ends the text for
    // the comparison below.
    EXPECT_EQ(::pread(oldFd, buf, sizeof buf - 1, 0), 24);
    EXPECT_STREQ(buf, "[CONFIG]\nINSTALLED = no\n");
    ::close(oldFd);
    EXPECT_EQ(get(cfg), "[CONFIG]\nINSTALLED = yes\n");
    EXPECT_EQ(names(root), Names{"Trivane.cfg"});
}

// Replacement puts a new inode under the name, so mode, owner and group do not carry over by
// themselves; the write has to copy them.
TEST_F(ZConfigTest, KeepsPermissionsAndOwner) {
    put(cfg, "[A]\nk = 1\n", 0640);
    ASSERT_EQ(::chown(cfg.c_str(), 1234, 5678), 0);  // root may give files away
    ZConfig conf(q(cfg));
    ASSERT_TRUE(conf.writeEntry("A", "k", "2"));
    struct stat st;
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions, with set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);

    // Others get more than the group here, a mode no usual umask would produce, so it must have
    // been copied from the old file.
    put(cfg, "[A]\nk = 1\n", 0604);
    ASSERT_TRUE(conf.writeEntry("A", "k", "2"));
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // A new file: 0666 less the umask.
    for (mode_t mask : {mode_t(022), mode_t(077)}) {
        ::unlink(cfg.c_str());
        const mode_t old = ::umask(mask);
        // The result is kept until the umask is back, since the umask belongs to the whole process
        // and a failed ASSERT would leave the test before restoring it.
        const bool ok = conf.writeEntry("A", "k", "1");
        ::umask(old);
        ASSERT_TRUE(ok);
        ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
        // 0666 gives 0644 under mask 022 and 0600 under 077.
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    }
}

// A rename onto a link would turn the link into a regular file and leave its target as it was. The
// write therefore has to find the end of the chain and replace the file there.
TEST_F(ZConfigTest, WritesThroughASymlinkToItsTarget) {
    ASSERT_EQ(::mkdir((root + "/real").c_str(), 0755), 0);
    put(root + "/real/target.cfg", "# kept\n[CONFIG]\nINSTALLED = no\n", 0600);
    ASSERT_EQ(::symlink("real/target.cfg", cfg.c_str()), 0);
    // A chain of two links.
    ASSERT_EQ(::symlink("Trivane.cfg", (root + "/chain.cfg").c_str()), 0);

    // Two steps lead to the data: chain.cfg to Trivane.cfg, then to real/target.cfg. A relative
    // target counts from the folder its link is in.
    ZConfig conf(q(root + "/chain.cfg"));
    ASSERT_TRUE(conf.writeEntry("CONFIG", "INSTALLED", "yes"));
    EXPECT_EQ(get(root + "/real/target.cfg"), "# kept\n[CONFIG]\nINSTALLED = yes\n");
    char link[256] = {};
    // "real/target.cfg" has 15 characters. readlink adds no terminating NUL, so the buffer is
    // zeroed and one byte is held back.
    ASSERT_EQ(::readlink(cfg.c_str(), link, sizeof link - 1), 15);
    EXPECT_STREQ(link, "real/target.cfg");
    struct stat st;
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Neither the links' folder nor the target's may keep a temporary file.
    EXPECT_EQ(names(root), (Names{"Trivane.cfg", "chain.cfg", "real"}));
    EXPECT_EQ(names(root + "/real"), Names{"target.cfg"});

    // A dangling link: the target is created, the link stays.
    ASSERT_EQ(::symlink("real/new.cfg", (root + "/dangling.cfg").c_str()), 0);
    ZConfig dangling(q(root + "/dangling.cfg"));
    ASSERT_TRUE(dangling.writeEntry("A", "k", "v"));
    EXPECT_EQ(get(root + "/real/new.cfg"), "[A]\nk = v\n");
    EXPECT_EQ(dangling.readEntry("A", "k"), "v");
    // lstat examines the link itself; stat would report the new target and miss a link that had
    // been replaced.
    ASSERT_EQ(::lstat((root + "/dangling.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A loop of links cannot be written.
    ASSERT_EQ(::symlink("loop2", (root + "/loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (root + "/loop2").c_str()), 0);
    // The two links name each other, so resolving them has no end; the write must give up and
    // return false.
    EXPECT_FALSE(ZConfig(q(root + "/loop1")).writeEntry("A", "k", "v"));
}

TEST_F(ZConfigTest, RefusedWritesLeaveEverythingAlone) {
    const std::string content = "[A]\nk = 1\n";
    put(cfg, content);
    ZConfig conf(q(cfg));
    // Names that would not read back as themselves. Key "a=b" would read as key "a" with the value
    // "b = v", "k " would lose its blank, "#k" would be a comment, and a line break would split
    // the line in two.
    struct Case {
        const char* what;
        const char* group;
        const char* key;
    } cases[] = {
        {"empty key", "A", ""},
        {"key with '='", "A", "a=b"},
        {"key with a line break", "A", "a\nb"},
        {"key with blanks at the end", "A", "k "},
        {"key like a comment", "A", "#k"},
        {"key like a header", "A", "[k]"},
        {"group with ']'", "A]", "k"},
        {"group with a line break", "A\nB", "k"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(conf.writeEntry(c.group, c.key, "v")) << c.what;
        // Compared after each row, so the row that altered the file is the one named.
        EXPECT_EQ(get(cfg), content) << c.what;
    }
    // A key that starts with a byte-order mark: written at the top of the
    // file it would read back as a mark the reader skips.
    EXPECT_FALSE(conf.writeEntry("", QString::fromUtf8("\xEF\xBB\xBFk"), "v"));
    EXPECT_EQ(get(cfg), content);
    // Covers all the refusals so far: none may leave a temporary behind.
    EXPECT_EQ(names(root), Names{"Trivane.cfg"});

    // A file that may not be created.
    ZConfig noCreate(q(root + "/new.cfg"), false);
    EXPECT_FALSE(noCreate.writeEntry("A", "k", "v"));
    EXPECT_FALSE(exists(root + "/new.cfg"));
    // But one that exists may be changed.
    ZConfig existing(q(cfg), false);
    // Without leave to create, a write still changes a file that is there: the flag guards the
    // making of a file, not the writing.
    EXPECT_TRUE(existing.writeEntry("A", "k", "2"));
    EXPECT_EQ(get(cfg), "[A]\nk = 2\n");
}

TEST_F(ZConfigTest, FailedWritesReturnFalseAndLeaveNoTrace) {
    // The folder is a regular file: no temporary file can be made in it.
    put(root + "/notadir", "plain file");
    // The parent of the path is a regular file, so neither the settings file nor a temporary can
    // be made under it.
    EXPECT_FALSE(ZConfig(q(root + "/notadir/Trivane.cfg")).writeEntry("A", "k", "v"));
    EXPECT_EQ(get(root + "/notadir"), "plain file");
    // The folder does not exist.
    EXPECT_FALSE(ZConfig(q(root + "/gone/Trivane.cfg")).writeEntry("A", "k", "v"));
    // The path is a folder.
    ASSERT_EQ(::mkdir((root + "/adir").c_str(), 0755), 0);
    EXPECT_FALSE(ZConfig(q(root + "/adir")).writeEntry("A", "k", "v"));
    // The folder in the settings file's place must stay empty: nothing may be written inside it.
    EXPECT_EQ(names(root + "/adir"), Names{});
    // A link whose target lies under a regular file.
    ASSERT_EQ(::symlink("notadir/x.cfg", (root + "/bad.cfg").c_str()), 0);
    EXPECT_FALSE(ZConfig(q(root + "/bad.cfg")).writeEntry("A", "k", "v"));
    // Besides stray temporaries, this shows that "gone" was not made: a write does not create
    // missing folders.
    EXPECT_EQ(names(root), (Names{"adir", "bad.cfg", "notadir"}));
    // A file of /proc can be read but not replaced.
    EXPECT_FALSE(ZConfig("/proc/self/status").writeEntry("", "k", "v"));
}

// The temporary file cannot be written in full (the file size limit stands in
// for a full disk): the old file stays as it was and no temporary is left.
TEST_F(ZConfigTest, ShortWriteKeepsTheOldFile) {
    // About 327 bytes, well over the 100-byte limit set below, so the new content cannot be
    // written in full.
    std::string content = "# " + std::string(300, '-') + "\n[CONFIG]\nINSTALLED = no\n";
    put(cfg, content, 0640);
    struct stat before;
    ASSERT_EQ(::stat(cfg.c_str(), &before), 0);

    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // The soft limit alone is lowered; the hard one stays, so that the old value can be put back
    // without special rights.
    small.rlim_cur = 100;
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that ZConfig can handle.
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = ZConfig(q(cfg)).writeEntry("CONFIG", "INSTALLED", "yes");
    // The limit applies to every file this process writes, the test's own output included, so it
    // is lifted before anything is checked.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(get(cfg), content);
    struct stat after;
    ASSERT_EQ(::stat(cfg.c_str(), &after), 0);
    // The same inode means the old file was left in place, not replaced by an equal copy.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(names(root), Names{"Trivane.cfg"});
    // With room again the write goes through.
    EXPECT_TRUE(ZConfig(q(cfg)).writeEntry("CONFIG", "INSTALLED", "yes"));
    EXPECT_EQ(ZConfig(q(cfg)).readEntry("CONFIG", "INSTALLED"), "yes");
}

// writeEntry changes the first of duplicate keys, but removal takes them all: if "k = 1" went
// alone, "k = 2" would come to light on the next read. The comment between them and the k of group
// B stay.
TEST_F(ZConfigTest, RemoveEntry) {
    put(cfg, "[A]\nk = 1\n# c\nk = 2\nj = 3\n[B]\nk = 4\n");
    ZConfig conf(q(cfg));
    ASSERT_TRUE(conf.removeEntry("A", "k"));
    EXPECT_EQ(get(cfg), "[A]\n# c\nj = 3\n[B]\nk = 4\n");
    EXPECT_TRUE(conf.readEntry("A", "k").isNull());
    EXPECT_EQ(conf.readEntry("B", "k"), "4");
    // Nothing to remove: true, file untouched.
    struct stat before, after;
    ASSERT_EQ(::stat(cfg.c_str(), &before), 0);
    EXPECT_TRUE(conf.removeEntry("A", "missing"));
    ASSERT_EQ(::stat(cfg.c_str(), &after), 0);
    // An unchanged inode shows that the file was not even replaced by an identical copy.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // No file: nothing to remove and nothing created.
    EXPECT_TRUE(ZConfig(q(root + "/none.cfg")).removeEntry("A", "k"));
    EXPECT_FALSE(exists(root + "/none.cfg"));
    EXPECT_EQ(names(root), Names{"Trivane.cfg"});
}

// Each name is listed once, at its first appearance. The two parts of B count as one group, so its
// keys are x and y from the first part, the second x dropped, and then w. Entries above the first
// header belong to the group with the empty name.
TEST_F(ZConfigTest, GroupsAndKeysInFileOrder) {
    put(cfg, "top = 0\n[B]\nx = 1\ny = 2\nx = 3\n[A]\nz = 4\n[B]\nw = 5\n");
    const ZConfig conf(q(cfg));
    EXPECT_EQ(conf.groups(), (QStringList{"", "B", "A"}));
    EXPECT_EQ(conf.keys("B"), (QStringList{"x", "y", "w"}));
    EXPECT_EQ(conf.keys(""), QStringList{"top"});
    EXPECT_TRUE(conf.keys("C").empty());
}

// A settings file larger than the limit is not read (every entry is its
// default) and never written; one at the limit is read in full.
TEST_F(ZConfigTest, FilesOverTheSizeLimitReadAsNotSetAndStayUntouched) {
    const std::string tail = "[CONFIG]\nINSTALLED = no\n";
    // Blank lines in front bring the content to exactly the given size and put the entry at the
    // very end, so a reader that stopped early would miss it.
    const auto padded = [&](size_t size) { return std::string(size - tail.size(), '\n') + tail; };
    struct Case {
        const char* what;
        size_t size;
        bool readable;
    } cases[] = {
        {"at the limit", ZConfig::MaxFileBytes, true},
        {"one byte over", ZConfig::MaxFileBytes + 1, false},
        {"far over", 8 * ZConfig::MaxFileBytes, false},
    };
    for (const Case& c : cases) {
        const std::string content = padded(c.size);
        put(cfg, content);
        const ino_t ino = statOf(cfg).st_ino;
        ZConfig conf(q(cfg));
        EXPECT_EQ(conf.readEntry("CONFIG", "INSTALLED", "unset"), c.readable ? "no" : "unset")
            << c.what;
        EXPECT_EQ(conf.keys("CONFIG").size(), c.readable ? 1u : 0u) << c.what;
        // The remaining checks are about refusal; the file at the limit is readable and is not
        // written here.
        if (c.readable) continue;
        EXPECT_FALSE(conf.writeEntry("CONFIG", "INSTALLED", "yes")) << c.what;
        // A missing file gives true when there is nothing to remove, but in a file too large to
        // read that cannot be known, so the answer is false.
        EXPECT_FALSE(conf.removeEntry("CONFIG", "INSTALLED")) << c.what;
        EXPECT_EQ(statOf(cfg).st_ino, ino) << c.what;
        // Compared as a bool, so a failure does not print both large contents.
        EXPECT_TRUE(get(cfg) == content) << c.what;
    }
    // A write that would take the file over the limit fails and changes nothing.
    const std::string content = padded(ZConfig::MaxFileBytes - 8);
    put(cfg, content);
    // The file is 8 bytes under the limit, and turning the 2-byte "no" into 64 bytes adds 62,
    // which would end 54 bytes over. The size has to be checked for the new content, not just for
    // the old.
    EXPECT_FALSE(ZConfig(q(cfg)).writeEntry("CONFIG", "INSTALLED", std::string(64, 'y').c_str()));
    EXPECT_TRUE(get(cfg) == content);
    EXPECT_EQ(names(root), Names{"Trivane.cfg"});
}

// A writable file in a folder where no temporary file can be made is
// rewritten in place.
TEST_F(ZConfigTest, WritableFileInAReadOnlyFolderIsRewrittenInPlace) {
    const std::string dir = root + "/ro";
    const std::string file = dir + "/Trivane.cfg";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const std::string content =
        "# long comment that is longer than what replaces it\n"
        "[CONFIG]\nINSTALLED = no\n# after\n";
    // Writable by everyone, so the unprivileged child may open it for writing although it cannot
    // make a file beside it.
    put(file, content, 0666);
    const ino_t ino = statOf(file).st_ino;
    // Done after put, which needs to create the file in this folder.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    if (::geteuid() != 0 && ::access(dir.c_str(), W_OK) == 0)
        GTEST_SKIP() << "folder stays writable";

    // Three steps in one object: a changed value, a removal with nothing to remove, and a new key.
    // The child can return a single bool, so the steps are joined and one failure makes the result
    // 0.
    const int result = asUnprivileged([&] {
        ZConfig conf(q(file));
        return conf.writeEntry("CONFIG", "INSTALLED", "yes") &&
               conf.readEntry("CONFIG", "INSTALLED") == "yes" && conf.removeEntry("", "nothing") &&
               conf.writeEntry("CONFIG", "X", "1");
    });
    // The folder is opened up again before the checks, as the next put has to unlink and create in
    // it.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(get(file),
              "# long comment that is longer than what replaces it\n"
              "[CONFIG]\nINSTALLED = yes\nX = 1\n# after\n");
    // The same inode proves the rewrite in place; a replacement would have brought a new one.
    EXPECT_EQ(statOf(file).st_ino, ino);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0666u);
    EXPECT_EQ(names(dir), Names{"Trivane.cfg"});

    // A shorter content leaves no tail of the old one.
    put(file, "[CONFIG]\nINSTALLED = no\n# a comment that goes\n", 0666);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    // "no" becomes "y", one byte less. Without cutting the file to its new length, the old last
    // newline would stay as an extra blank line at the end.
    const int shorter =
        asUnprivileged([&] { return ZConfig(q(file)).writeEntry("CONFIG", "INSTALLED", "y"); });
    EXPECT_EQ(shorter, 1);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(get(file), "[CONFIG]\nINSTALLED = y\n# a comment that goes\n");
}

// A file the process may not write is not replaced, even through a folder
// that would allow it.
TEST_F(ZConfigTest, FileTheUserMayNotWriteIsNeverReplaced) {
    // The cases need files owned by a user other than the one who writes, and giving files away
    // takes root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    const std::string dir = root + "/open";
    const std::string file = dir + "/Trivane.cfg";
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask; the folder must really be open to all, so that the
    // file's own permissions are the one thing that can stop the write.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    // A rename needs rights on the folder, not on the file, so each of these files could be
    // replaced by an unchecked rename. The first belongs to the writing user but has no write bit;
    // the other two belong to root.
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"read-only file of the user", 0444, Nobody},
        {"another user's file", 0644, 0},
        {"another user's file, group-writable for another group", 0664, 0},
    };
    const std::string content = "[CONFIG]\nINSTALLED = no\n";
    for (const Case& c : cases) {
        put(file, content, c.mode);
        // The group is root's, and the child has dropped its groups, so the group write bit of
        // mode 0664 does not help it.
        ASSERT_EQ(::chown(file.c_str(), c.owner, 0), 0);
        const ino_t ino = statOf(file).st_ino;
        // Joined with "or", so 0 means both the write and the removal were refused. A child that
        // could not change its identity gives -1 and fails the check too.
        const int result = asUnprivileged([&] {
            ZConfig conf(q(file));
            return conf.writeEntry("CONFIG", "INSTALLED", "yes") ||
                   conf.removeEntry("CONFIG", "INSTALLED");
        });
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(get(file), content) << c.what;
        const struct stat st = statOf(file);
        // Inode, owner and mode together show that neither a new file nor a changed one took its
        // place.
        EXPECT_EQ(st.st_ino, ino) << c.what;
        EXPECT_EQ(st.st_uid, c.owner) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(names(dir), Names{"Trivane.cfg"}) << c.what;
    }
    // The user's own writable file in that folder is replaced as usual.
    put(file, content, 0644);
    // The counterpart of the cases above: same folder, same user, but this file may be written, so
    // the refusals came from the file's permissions.
    ASSERT_EQ(::chown(file.c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(
        asUnprivileged([&] { return ZConfig(q(file)).writeEntry("CONFIG", "INSTALLED", "yes"); }),
        1);
    EXPECT_EQ(get(file), "[CONFIG]\nINSTALLED = yes\n");
}

// Temporaries of writers that died are removed by the next write; those of
// a live writer, and other names, stay.
TEST_F(ZConfigTest, NextWriteRemovesTemporariesOfDeadWriters) {
    // The 4000 dashes make the content far longer than the 1000 bytes the child may write, so it
    // dies partway through its temporary file.
    put(cfg, "[CONFIG]\nINSTALLED = no\n# " + std::string(4000, '-') + "\n");
    // A writer killed in the middle of its write (by the file size limit).
    const pid_t pid = ::fork();
    // The default action for SIGXFSZ is restored so that the signal kills the child, and the core
    // size is set to 0 so that its death leaves no core file. The exit after the write is reached
    // if the kill did not happen, and the parent's check then fails.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        struct rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct rlimit small = {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ZConfig(q(cfg)).writeEntry("CONFIG", "INSTALLED", "yes");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer should have been killed";
    Names left = names(root);
    // The settings file and the dead writer's temporary.
    ASSERT_EQ(left.size(), 2u);
    // The listing is sorted and "." comes before "T", so the temporary is first.
    const std::string killed = left[0];
    // The prefix is 13 characters: a dot, the 11 of "Trivane.cfg", and another dot. The random
    // part follows.
    EXPECT_EQ(killed.substr(0, 13), ".Trivane.cfg.");

    // Made by hand: a stale one, one a live writer holds, and lookalikes.
    put(root + "/.Trivane.cfg.AbC123", "stale");
    put(root + "/.Trivane.cfg.Held42", "live");
    const int held = ::open((root + "/.Trivane.cfg.Held42").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // A live writer is known by the lock on its temporary file. flock belongs to the open file,
    // not to the process, so this lock also stands against a ZConfig in the same process that
    // opens the file anew.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Each name misses the pattern in one way: another base name, five characters at the end,
    // seven, a "-" among them, and no leading dot. Loosening the match would delete someone else's
    // file.
    const Names keep = {".Other.cfg.ABC123", ".Trivane.cfg.ABC12", ".Trivane.cfg.ABC1234",
                        ".Trivane.cfg.AB-123", "Trivane.cfg.ABC123"};
    for (const std::string& n : keep) put(root + "/" + n, "other");
    // A folder and a symlink whose names fit the pattern exactly: fitting is not enough, it must
    // be a regular file. The link leads to one, so the check may not follow it.
    ASSERT_EQ(::mkdir((root + "/.Trivane.cfg.Dir123").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("Trivane.cfg.ABC123", (root + "/.Trivane.cfg.Lnk123").c_str()), 0);

    ASSERT_TRUE(ZConfig(q(cfg)).writeEntry("CONFIG", "INSTALLED", "yes"));
    ::close(held);
    // Missing from this list are the killed writer's file and ".Trivane.cfg.AbC123", the two the
    // write has to clear away.
    Names expect = keep;
    expect.insert(expect.end(), {".Trivane.cfg.Dir123", ".Trivane.cfg.Held42",
                                 ".Trivane.cfg.Lnk123", "Trivane.cfg"});
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(names(root), expect);
    EXPECT_EQ(ZConfig(q(cfg)).readEntry("CONFIG", "INSTALLED"), "yes");
}

// Two processes starting at once: each reads INSTALLED and, on "no", runs
// the set-up and writes "yes". The set-up runs once.
TEST_F(ZConfigTest, FirstRunSetUpRunsOnceForTwoProcessesAtOnce) {
    put(cfg, "[CONFIG]\nINSTALLED = no\n");
    const std::string ran = root + "/ran";
    // A starting gate: no byte is ever sent. Both children wait in read until the last write end
    // is closed, then get 0 and go on together.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = ::fork();
        // The child closes its own copy of the write end first; while that is open, its read would
        // never see the end of the pipe.
        if (pid == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 0) ::_exit(2);
            // The lock is taken here and kept while the set-up runs. The second process waits in
            // this constructor and, once the first has ended, reads "yes". If the lock covered
            // single calls alone, both could read "no".
            ZConfig conf(q(cfg), true);
            if (conf.readEntry("CONFIG", "INSTALLED", "") == "no") {
                // Opened for appending, so each run of the set-up adds an "x" and a second run
                // would show as "xx".
                const int fd = ::open(ran.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (fd < 0 || ::write(fd, "x", 1) != 1) ::_exit(3);
                ::close(fd);
                ::usleep(300 * 1000);  // the set-up takes its time
                if (!conf.writeEntry("CONFIG", "INSTALLED", "yes")) ::_exit(4);
            }
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);  // both start now
    // Both children are collected before the files are looked at; a failed step in either one
    // gives a non-zero status.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(get(ran), "x");
    EXPECT_EQ(get(cfg), "[CONFIG]\nINSTALLED = yes\n");
}

// A quit signal ends the wait for a lock another process holds, whether it
// comes during the wait or just before it began: the object holds no lock,
// quitting is asked for, and the file is as it was.
TEST_F(ZConfigTest, QuitSignalEndsTheWaitForTheLock) {
    put(cfg, "[CONFIG]\nINSTALLED = no\n");
    // The test takes the folder lock itself, through its own descriptor, and keeps it for both
    // rounds, so the child's constructor can return just by giving up.
    const int held = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The two moments differ: a signal during the wait interrupts it, while one that came earlier
    // has already been handled and interrupts nothing, so the request to quit must also be looked
    // at before waiting.
    for (const bool before : {false, true}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // Has to come before any signal is sent, since the default action of SIGTERM would end
            // the child at once.
            QEventLoop::installSignalHandlers();
            if (before) ::raise(SIGTERM);
            ::close(ready[1]);
            // Blocks while the parent holds the lock. Getting past this line means the wait ended,
            // and status 5 would mean it ended without a request to quit.
            ZConfig conf(q(cfg), true);
            ::_exit(QEventLoop::quitRequested() ? 0 : 5);
        }
        ::close(ready[1]);
        char c;
        // Returns 0 when the child closes its end of the pipe; nothing is sent through it.
        ASSERT_EQ(::read(ready[0], &c, 1), 0);  // handlers in place
        ::close(ready[0]);
        if (!before) {
            ::usleep(200 * 1000);  // waiting by now
            ::kill(pid, SIGTERM);
        }
        int status = 0;
        bool ended = false;
        // 500 tries of 10 ms give the child 5 seconds. A waitpid without WNOHANG would hang the
        // whole test if the signal did not end the wait.
        for (int i = 0; i < 500 && !ended; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) ::usleep(10000);
        }
        // A child that is still waiting is killed and collected, so it does not outlive the test.
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << (before ? "signal before" : "signal during")
                           << ": still waiting after 5 s";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (before ? "signal before" : "signal during");
    }
    ::close(held);
    EXPECT_EQ(get(cfg), "[CONFIG]\nINSTALLED = no\n");
}

// The lock is the folder's: it holds while the file is replaced, and whoever
// comes through a link to the file waits too.
TEST_F(ZConfigTest, LockHoldsAcrossReplacementAndLinks) {
    put(cfg, "[A]\nk = 0\n");
    ASSERT_EQ(::symlink("Trivane.cfg", (root + "/link.cfg").c_str()), 0);
    // Closed by the child after its first write, which tells the parent that the lock is held and
    // the file already replaced once.
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(locked[0]);
        ZConfig conf(q(cfg));
        // From here on the name stands for another inode. A lock on the file itself would remain
        // with the old one, and a newcomer would lock the new one without waiting.
        bool ok = conf.writeEntry("A", "k", "1");  // replaced: a new file
        ::close(locked[1]);
        ::usleep(300 * 1000);
        // Made 300 ms later under the same lock. A reader that got in too early would see "1".
        ok = ok && conf.writeEntry("A", "k", "2");
        ::_exit(ok ? 0 : 1);
    }
    ::close(locked[1]);
    char c;
    ASSERT_EQ(::read(locked[0], &c, 1), 0);  // the child holds the lock now
    ::close(locked[0]);
    // Waits for the child's object to go: sees its last write.
    EXPECT_EQ(ZConfig(q(root + "/link.cfg")).readEntry("A", "k"), "2");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The start-up sequence: "no" is read, "yes" written, and the next object
// on the same file reads "yes".
TEST_F(ZConfigTest, FirstRunFlag) {
    put(cfg, "[CONFIG]\nINSTALLED = no\n");
    {
        // The inner block ends this object, and its lock, before the next one is made, as when the
        // program is started a second time.
        ZConfig conf(q(cfg), true);
        ASSERT_EQ(conf.readEntry("CONFIG", "INSTALLED", ""), "no");
        ASSERT_TRUE(conf.writeEntry("CONFIG", "INSTALLED", "yes"));
    }
    // A new object knows nothing from the first, so the "yes" has to come from the file.
    EXPECT_EQ(ZConfig(q(cfg), true).readEntry("CONFIG", "INSTALLED", ""), "yes");
    EXPECT_EQ(get(cfg), "[CONFIG]\nINSTALLED = yes\n");
}

}  // namespace
