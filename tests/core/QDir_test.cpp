/*
 * Checks directory listing, sorting, path cleaning and wildcard matching, mostly against real
 * entries in a temporary folder. TempTree makes the entries with plain system calls, and the
 * QDirTree fixture fills one tree with the same names before each of its tests. Listings go
 * through bytes(), which keeps their order, so a comparison checks the sort as well as the
 * selection. The sorting tests build trees of their own, and the matching tests need no disk at
 * all. Tables of cases carry the expected results, and a failing case prints its own label.
 */
#include "QDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "QFileInfo.h"
#include "TempDir.h"

namespace {

// A temporary folder, removed with everything in it at the end.
class TempTree {
public:
    // An empty root would turn path("x") into "/x", at the top of the file system, so that is
    // reported here. It cannot be an ASSERT: the fatal macros contain a return that a constructor
    // does not allow.
    TempTree() { EXPECT_FALSE(root.empty()); }
    std::string path(const std::string& rel) const { return root + "/" + rel; }
    // Creates the file or empties an existing one. A failed ASSERT leaves this helper, not its
    // caller, so the lines after the call still run with the entry missing.
    void file(const std::string& rel, const std::string& content = "", mode_t mode = 0644) const {
        const int fd = ::open(path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0) << rel;
        ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
        // open() takes the umask out of the mode it is given. Setting it again makes it exact, so
        // run.sh is 0755 under any umask.
        ASSERT_EQ(::chmod(path(rel).c_str(), mode), 0);
    }
    void dir(const std::string& rel) const {
        ASSERT_EQ(::mkdir(path(rel).c_str(), 0755), 0) << rel;
    }
    // The target is stored as text and resolved from the link's own folder: "sub" leads to
    // root/sub. It need not exist, which is how the dangling link is made.
    void link(const std::string& target, const std::string& rel) const {
        ASSERT_EQ(::symlink(target.c_str(), path(rel).c_str()), 0) << rel;
    }
    void fifo(const std::string& rel) const { ASSERT_EQ(::mkfifo(path(rel).c_str(), 0644), 0); }

    // Has to stay above root, which is initialised from it: members are initialised in the order
    // they are declared.
    TempDir tmp{"qdir_test"};
    const std::string root = tmp.path;
};

// Turns the names into Latin-1 byte strings, so that a list compares with plain literals and a
// mismatch is printed readably.
std::vector<std::string> bytes(const QStringList& l) {
    std::vector<std::string> r;
    for (const QString& s : l) r.push_back(s.latin1());
    return r;
}

// Works on a copy, so the caller's list is untouched. std::string compares bytes as unsigned
// values: "." comes before letters, upper case before lower case, and 0xE9 after all of ASCII.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

const char* const kLatin1Name = "\xE9t\xE9.mp4";  // "été.mp4" in Latin-1: not valid UTF-8

// Every kind of entry the browser meets.
class QDirTree : public ::testing::Test {
protected:
    // The names are such that sorting by code and sorting without case differ: "B.mp4" comes
    // before "a.mp4" by code (0x42 and 0x61) but after it when case is ignored.
    void SetUp() override {
        t.file("a.mp4", "12345");
        t.file("B.mp4");
        t.file("c.txt");
        t.file("Zeta.mp4");
        t.file(".hidden.mp4");
        t.file("run.sh", "#!/bin/sh\n", 0755);
        t.file(kLatin1Name);
        t.dir("sub");
        t.dir("Music");
        t.dir(".hdir");
        // In the listings a link counts as what it leads to: linkdir appears among the
        // directories, linkfile among the files, and dangling, like the pipe, only under
        // QDir::System.
        t.link("sub", "linkdir");
        t.link("a.mp4", "linkfile");
        t.link("nowhere", "dangling");
        t.fifo("pipe");
    }
    QString root() const { return QString::fromLatin1(t.root.c_str()); }

    // The framework builds a new fixture for each test, so each one starts with a full tree and
    // cannot see another's changes.
    TempTree t;
};

TEST_F(QDirTree, FiltersSelectEntriesByTypeNameAndAttributes) {
    // Both lists are written in byte order, which is what QDir::Name gives, because some cases use
    // them as they stand. A new entry in SetUp() has to be put in at its sorted place.
    const std::vector<std::string> allDirs = {".", "..", "Music", "linkdir", "sub"};
    const std::vector<std::string> allFiles = {"B.mp4",    "Zeta.mp4", "a.mp4",    "c.txt",
                                               "linkfile", "run.sh",   kLatin1Name};
    // Joins two lists and sorts the whole, since a listing by name mixes the types: "Music" lands
    // between "B.mp4" and "Zeta.mp4".
    auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return sorted(a);
    };
    struct Case {
        const char* what;
        // Type bits choose the kinds of entry, and Readable and Executable then narrow them: Files
        // with Executable leaves run.sh alone. Hidden adds the names that start with a dot, but
        // "." and ".." are listed without it.
        int filter;
        // Null and "" both mean that names are not filtered; the table uses each of them.
        const char* nameFilter;
        // Lets directories past the name filter, while files must still match: All with "*.mp4"
        // gives all five visible directories but not c.txt.
        bool matchAllDirs;
        std::vector<std::string> expect;
    } cases[] = {
        {"dirs, . and .. without Hidden", QDir::Dirs, nullptr, false, allDirs},
        {"dirs with hidden", QDir::Dirs | QDir::Hidden, nullptr, false, plus(allDirs, {".hdir"})},
        {"files: no fifo, no dangling link", QDir::Files, nullptr, false, allFiles},
        {"files with hidden", QDir::Files | QDir::Hidden, "", false,
         plus(allFiles, {".hidden.mp4"})},
        {"all types", QDir::All, nullptr, false, plus(allDirs, allFiles)},
        {"no type bit means dirs and files", 0, nullptr, false, plus(allDirs, allFiles)},
        {"name filter applies to files",
         QDir::Files,
         "*.mp4",
         false,
         {"B.mp4", "Zeta.mp4", "a.mp4", kLatin1Name}},
        {"name filter applies to dirs too",
         QDir::All,
         "*.mp4 s*",
         false,
         {"B.mp4", "Zeta.mp4", "a.mp4", "sub", kLatin1Name}},
        {"match all dirs lets dirs through", QDir::All, "*.mp4", true,
         plus(allDirs, {"B.mp4", "Zeta.mp4", "a.mp4", kLatin1Name})},
        {"match all dirs adds no files", QDir::Files, "*.txt", true, {"c.txt"}},
        {"hidden and pattern",
         QDir::Files | QDir::Hidden,
         "*.mp4",
         false,
         {".hidden.mp4", "B.mp4", "Zeta.mp4", "a.mp4", kLatin1Name}},
        {"no symlinks: dirs",
         QDir::Dirs | QDir::NoSymLinks,
         nullptr,
         false,
         {".", "..", "Music", "sub"}},
        {"no symlinks: files",
         QDir::Files | QDir::NoSymLinks,
         nullptr,
         false,
         {"B.mp4", "Zeta.mp4", "a.mp4", "c.txt", "run.sh", kLatin1Name}},
        {"system: neither file nor dir", QDir::System, nullptr, false, {"dangling", "pipe"}},
        {"executable files", QDir::Files | QDir::Executable, nullptr, false, {"run.sh"}},
        {"readable and executable files",
         QDir::Files | QDir::Readable | QDir::Executable,
         nullptr,
         false,
         {"run.sh"}},
    };
    for (const Case& c : cases) {
        // The reader's own filter starts as QDir::All. If entryList() ignored its argument, the
        // case for QDir::System would get directories and files back and fail.
        QDir d(root(), QString(c.nameFilter), QDir::Name, QDir::All);
        d.setMatchAllDirs(c.matchAllDirs);
        EXPECT_EQ(bytes(d.entryList(c.filter)), c.expect) << c.what;
        // The same through the reader's own filter.
        d.setFilter(c.filter);
        EXPECT_EQ(bytes(d.entryList()), c.expect) << c.what << " (own filter)";
    }
}

// The directory browser's two listings: directories (hidden ones too) with
// every directory let through, then files (hidden ones too) matching "*".
TEST_F(QDirTree, BrowserListingsSplitDirectoriesFromFiles) {
    QDir d(root(), "*", 0x10, 0x007);
    // Stays on for the second listing, where it adds no directory: it lifts the name filter, not
    // the choice of types.
    d.setMatchAllDirs(true);
    d.setFilter(0x101);
    ASSERT_TRUE(d.isReadable());
    // With -1 for both arguments the reader uses the filter set just before and the sort given to
    // its constructor. The expected order ignores case, so "linkdir" comes before "Music".
    EXPECT_EQ(bytes(d.entryList(-1, -1)),
              (std::vector<std::string>{".", "..", ".hdir", "linkdir", "Music", "sub"}));
    d.setFilter(0x102);
    EXPECT_EQ(bytes(d.entryList(-1, -1)),
              (std::vector<std::string>{".hidden.mp4", "a.mp4", "B.mp4", "c.txt", "linkfile",
                                        "run.sh", "Zeta.mp4", kLatin1Name}));
}

TEST_F(QDirTree, Latin1NamesSurviveTheRoundTrip) {
    QDir d(root(), "*.mp4", QDir::Name, QDir::Files);
    const QStringList names = d.entryList();
    // The name is seven characters long, one for each byte on disk: é, t, é and ".mp4". The bytes
    // are not valid UTF-8, so a reader that decoded names that way could not produce this string.
    const auto it = std::find_if(names.begin(), names.end(), [](const QString& s) {
        return s.length() == 7 && s.at(0) == 0xE9;
    });
    // Fatal, because the lines below dereference the iterator.
    ASSERT_NE(it, names.end());
    EXPECT_STREQ(it->latin1(), kLatin1Name);
    // The name leads back to the same file.
    const QString path = root() + "/" + *it;
    EXPECT_TRUE(QFileInfo(path).isFile());
    struct stat st;
    EXPECT_EQ(::stat(path.latin1(), &st), 0);
    EXPECT_TRUE(QDir::match("*.mp4", *it));
}

TEST(QDirSort, OrdersByNameCaseTimeAndSize) {
    TempTree t;
    // Sizes 3, 1, 4, 2 and modification times in another order again.
    t.file("b", "xxx");
    t.file("A", "x");
    // Needs a file system that tells case apart; elsewhere this would overwrite "A" and the tree
    // would be one entry short.
    t.file("a", "xxxx");
    t.file("_x", "xx");
    t.file("C", "");
    t.dir("zdir");
    // All the times differ, so sorting by time has just one right answer: newest first, from C
    // (5000) down to zdir (500).
    const std::pair<const char*, time_t> times[] = {{"b", 4000},  {"A", 1000}, {"a", 3000},
                                                    {"_x", 2000}, {"C", 5000}, {"zdir", 500}};
    for (const auto& [name, secs] : times) {
        // The first entry is the access time, the second the modification time; both get the same
        // value.
        const timespec ts[2] = {{secs, 0}, {secs, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, t.path(name).c_str(), ts, 0), 0);
    }
    const QString root = QString::fromLatin1(t.root.c_str());
    const QString noDots = "[!.]*";  // leaves "." and ".." out
    using V = std::vector<std::string>;
    struct Case {
        // Reversed turns the order round inside each group, so with DirsFirst "zdir" still leads.
        // Under IgnoreCase "_x" comes before the letters, as 0x5F is below the lower-case 0x61,
        // and the tie between "A" and "a" is settled by code.
        int sort;
        V expect;
    } cases[] = {
        {QDir::Name, {"A", "C", "_x", "a", "b", "zdir"}},
        {QDir::Name | QDir::IgnoreCase, {"_x", "A", "a", "b", "C", "zdir"}},
        {QDir::Name | QDir::IgnoreCase | QDir::Reversed, {"zdir", "C", "b", "a", "A", "_x"}},
        {QDir::Name | QDir::DirsFirst, {"zdir", "A", "C", "_x", "a", "b"}},
        {QDir::Name | QDir::DirsFirst | QDir::Reversed, {"zdir", "b", "a", "_x", "C", "A"}},
        {QDir::Time, {"C", "b", "a", "_x", "A", "zdir"}},
        {QDir::Time | QDir::Reversed, {"zdir", "A", "_x", "a", "b", "C"}},
    };
    for (const Case& c : cases) {
        QDir d(root, noDots, c.sort, QDir::Files | QDir::Dirs);
        EXPECT_EQ(bytes(d.entryList()), c.expect) << "sort " << c.sort;
        // Here the reader is built without a sort, so the order can only come from the argument.
        EXPECT_EQ(bytes(QDir(root, noDots).entryList(QDir::Files | QDir::Dirs, c.sort)), c.expect)
            << "sort " << c.sort << " as argument";
    }
    // Size: largest first, equal sizes by name; directory sizes vary by file system.
    EXPECT_EQ(bytes(QDir(root).entryList(QDir::Files, QDir::Size)), (V{"a", "b", "_x", "A", "C"}));
    // Unsorted keeps the read order: the same names, in some order.
    EXPECT_EQ(sorted(bytes(QDir(root, noDots).entryList(QDir::Files | QDir::Dirs, QDir::Unsorted))),
              (V{"A", "C", "_x", "a", "b", "zdir"}));
    // DirsFirst works even without sorting. Only position 0 is checked, since the five files after
    // it keep whatever order they were read in.
    const QStringList unsortedDirsFirst =
        QDir(root, noDots).entryList(QDir::Files | QDir::Dirs, QDir::Unsorted | QDir::DirsFirst);
    ASSERT_EQ(unsortedDirsFirst.size(), 6u);
    EXPECT_EQ(unsortedDirsFirst[0], "zdir");
}

TEST(QDirSort, IgnoreCaseFoldsLatin1Letters) {
    TempTree t;
    // The literal is in two pieces because "b" is a hex digit: written together, the escape would
    // swallow it.
    t.file(
        "\xC9"
        "b");  // "Éb"
    t.file("f");
    t.file(
        "\xE9"
        "a");  // "éa"
    t.file(
        "\xE9"
        "b");  // "éb"
    t.file("z");
    const QString root = QString::fromLatin1(t.root.c_str());
    // É and é compare equal, so the second letter decides; equal names but
    // for case go by code (É before é).
    EXPECT_EQ(bytes(QDir(root).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)),
              (std::vector<std::string>{"f", "z",
                                        "\xE9"
                                        "a",
                                        "\xC9"
                                        "b",
                                        "\xE9"
                                        "b"}));
}

TEST_F(QDirTree, ReadableExistsAndCanonicalPath) {
    struct Case {
        const char* rel;
        bool readable;
        const char* canonicalRel;  // null: no canonical path
    } cases[] = {
        {"sub", true, "sub"},
        {"linkdir", true, "sub"},
        {"linkdir/../Music", true, "Music"},  // ".." after the link's target
        {"sub/./../Music/", true, "Music"},
        {".", true, ""},
        {"missing", false, nullptr},
        {"a.mp4", false, "a.mp4"},  // a file: not a directory to list
        {"a.mp4/x", false, nullptr},
        {"dangling", false, nullptr},
        {"pipe", false, "pipe"},
    };
    // The temporary folder may itself lie behind a link, so the expected paths are built from its
    // resolved form and not from t.root.
    char* real = ::realpath(t.root.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string realRoot = real;
    std::free(real);
    for (const Case& c : cases) {
        const QDir d(root() + "/" + c.rel);
        EXPECT_EQ(d.isReadable(), c.readable) << c.rel;
        // exists() asks for a directory, not just for an entry: a.mp4 and the pipe are there and
        // still give false.
        EXPECT_EQ(d.exists(), c.readable) << c.rel;
        // Resolving a path does not depend on being able to list it: a.mp4 and the pipe have a
        // canonical path, while "missing" and "dangling" lead to nothing and give an empty one.
        const QString canon = d.canonicalPath();
        if (c.canonicalRel) {
            // An empty canonicalRel stands for the root itself, which is expected without a slash
            // at the end.
            const std::string expect = *c.canonicalRel ? realRoot + "/" + c.canonicalRel : realRoot;
            EXPECT_EQ(std::string(canon.latin1()), expect) << c.rel;
        } else {
            EXPECT_TRUE(canon.isEmpty()) << c.rel;
        }
        if (!c.readable) {
            EXPECT_TRUE(d.entryList().empty()) << c.rel;
        }
    }
    EXPECT_EQ(QDir("/").canonicalPath(), "/");
}

TEST(QDirPath, VanishedDirectoryIsUnreadable) {
    // Outlives the inner block, whose end removes the tree. The path is thus known to have worked
    // before it is tried again.
    QString gone;
    {
        TempTree t;
        t.dir("d");
        gone = QString::fromLatin1(t.path("d").c_str());
        EXPECT_TRUE(QDir(gone).isReadable());
    }
    const QDir d(gone);
    EXPECT_FALSE(d.isReadable());
    EXPECT_FALSE(d.exists());
    EXPECT_TRUE(d.entryList().empty());
    EXPECT_TRUE(d.canonicalPath().isEmpty());
}

TEST(QDirPath, CurrentAndAbsolutePaths) {
    TempTree t;
    t.dir("w");
    char* before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(::chdir(t.path("w").c_str()), 0);
    char* real = ::realpath(".", nullptr);
    // A failed realpath() gives "?", so the comparisons fail with a message; a std::string must
    // not be built from null.
    const std::string cwd = real ? real : "?";
    std::free(real);
    // The working directory belongs to the whole process. The values are gathered first and
    // checked after the return to the old directory, so that a failed check cannot leave later
    // tests in a folder that is about to be removed.
    const QString current = QDir::currentDirPath();
    const QString absRel = QDir("x/../y/./z").absPath();
    const QString defaultDir = QDir().canonicalPath();
    const QString emptyPath = QDir("").canonicalPath();
    EXPECT_EQ(::chdir(before), 0);
    std::free(before);

    EXPECT_EQ(std::string(current.latin1()), cwd);
    // "x/.." cancels out and "." is dropped, which leaves "y/z". None of these folders exists, so
    // the cleaning works on the text alone.
    EXPECT_EQ(std::string(absRel.latin1()), cwd + "/y/z");
    EXPECT_EQ(std::string(defaultDir.latin1()), cwd);
    EXPECT_EQ(std::string(emptyPath.latin1()), cwd);
    EXPECT_EQ(QDir().path(), ".");

    // Slashes in a row become one, and ".." removes the name before it. At the root there is
    // nothing to remove, so "/.." is "/"; a relative path keeps what is left over, so "a/../.."
    // becomes "..".
    const std::pair<const char*, const char*> clean[] = {
        {"/", "/"},    {"/a/b/../c", "/a/c"},     {"//a///b/", "/a/b"},
        {"/..", "/"},  {"/a/./b/.", "/a/b"},      {"a/../..", ".."},
        {"a/..", "."}, {"../a/b/../c", "../a/c"},
    };
    for (const auto& [in, out] : clean) {
        EXPECT_EQ(QDir::cleanDirPath(in), out) << in;
        // Only for absolute paths is the cleaned text the whole answer; a relative one would have
        // the working directory put in front.
        if (in[0] == '/') {
            EXPECT_EQ(QDir(in).absPath(), out) << in;
        }
    }
    EXPECT_EQ(QDir("/a/b/").path(), "/a/b/");  // kept as given
}

// A filter may hold several patterns, parted by spaces or semicolons, and one match is enough. A
// pattern has to cover the whole name, so "*.mp4" refuses "a.mp4.bak".
TEST(QDirMatch, WildcardPatterns) {
    struct Case {
        // Inside a set, "!" or "^" at the start negates, "]" straight after the opening bracket is
        // an ordinary member, and so is "-" at the end.
        const char* filter;
        const char* name;
        bool match;
    } cases[] = {
        {nullptr, "anything", true},
        {"", "anything", true},
        {"*", ".hidden", true},
        {"*", "", true},
        {"*.mp4", "a.mp4", true},
        {"*.mp4", ".mp4", true},
        {"*.mp4", "a.mp4.bak", false},
        {"*.mp4", "a.MP4", false},  // case matters
        {"*.mp4", "a.mp4.mp4", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?", "", false},
        {"[abc]x", "bx", true},
        {"[abc]x", "dx", false},
        {"[a-c]x", "cx", true},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false},
        {"[^a-c]x", "ax", false},
        {"[]]x", "]x", true},
        {"[a-]x", "-x", true},
        {"[x", "[x", true},  // an unclosed set is a plain '['
        {"[x", "x", false},
        {"*.mp4 *.avi", "b.avi", true},
        {"*.mp4;*.3gp", "c.3gp", true},
        {"*.mp4; *.3gp", "c.avi", false},
        {" ; ", "x", true},  // only separators: no pattern, everything matches
        {"file", "file", true},
        {"file", "file2", false},
        {"*\xE9*", "\xE9t\xE9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QDir::match(QString::fromLatin1(c.filter), QString::fromLatin1(c.name)), c.match)
            << (c.filter ? c.filter : "(null)") << " vs " << c.name;
    }
    // Characters beyond Latin-1 compare by code too.
    EXPECT_TRUE(
        QDir::match(QString::fromUtf8("*\xE2\x82\xAC"), QString::fromUtf8("5 \xE2\x82\xAC")));
}

// A matcher that tried every way to split a name among the stars would not
// finish this in any reasonable time; the test would then hit its timeout.
TEST(QDirMatch, StarsDoNotBacktrackExponentially) {
    // The name holds no "b", so the first pattern can never match, the worst case for a matcher
    // that retries its stars. The second ends in a star instead, which takes the rest of the
    // letters.
    const std::string name(200, 'a');
    EXPECT_FALSE(QDir::match("*a*a*a*a*a*a*a*a*a*a*a*b", QString::fromLatin1(name.c_str())));
    EXPECT_TRUE(QDir::match("*a*a*a*a*a*a*a*a*a*a*a*", QString::fromLatin1(name.c_str())));
}

}  // namespace
