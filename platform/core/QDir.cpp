/*
 * Reads one directory and returns its entry names filtered and sorted, along with the path helpers
 * that go with it. entryList() does the main work: it drops entries by hidden state, link, name,
 * type and access, in that order, gathers the remaining names into one byte buffer with small
 * records pointing into it, sorts the records, and only then builds strings. NameFilter splits a
 * wildcard filter once and serves both listings and match(). cleanDirPath() works on text alone,
 * while canonicalPath() asks the system.
 */
#include "QDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Latin-1 case folding, the same mapping as QString::lower(): ASCII A-Z and
// the Latin-1 capitals (except the multiplication sign) to their small forms.
struct FoldTable {
    // Indexed by the unsigned byte: 'A' (65) gives 97 and 0xC0 gives 0xE0, while 0xD7 maps to
    // itself.
    unsigned char t[256];
    constexpr FoldTable() : t() {
        for (int c = 0; c < 256; ++c) {
            const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
            t[c] = static_cast<unsigned char>(upper ? c + 32 : c);
        }
    }
};
constexpr FoldTable kFold;

// -- Wildcards ---------------------------------------------------------------

// Matches one "[...]" set starting at p[i] == '[' against c. Returns the index
// just past the closing ']', or 0 when the set is not closed (then '[' is an
// ordinary character).
size_t matchSet(std::u16string_view p, size_t i, char16_t c, bool& matched) {
    size_t j = i + 1;
    bool negate = false;
    if (j < p.size() && (p[j] == u'!' || p[j] == u'^')) {
        negate = true;
        ++j;
    }
    bool hit = false;
    bool first = true;
    // A ']' directly after the opening or the negation sign is a member, not the end: "[]a]"
    // matches ']' or 'a'.
    while (j < p.size() && (first || p[j] != u']')) {
        first = false;
        const char16_t lo = p[j];
        // A '-' makes a range only with a character other than ']' after it, so "[a-]" holds 'a'
        // and '-'.
        if (j + 2 < p.size() && p[j + 1] == u'-' && p[j + 2] != u']') {
            const char16_t hi = p[j + 2];
            if (lo <= c && c <= hi) hit = true;
            j += 3;
        } else {
            if (lo == c) hit = true;
            ++j;
        }
    }
    // 0 cannot be mistaken for a position, since a closed set ends at i + 2 or later.
    if (j >= p.size()) return 0;
    matched = hit != negate;
    return j + 1;
}

// One pattern against one name. Name characters are Latin-1 bytes or UTF-16
// units; both compare by character code. Greedy matching with backtracking to
// the last '*' only, which is enough since a later '*' can absorb anything an
// earlier one would.
template <typename Ch>
bool matchPattern(std::u16string_view p, const Ch* name, size_t n) {
    size_t pi = 0;
    size_t ni = 0;
    size_t starP = std::u16string_view::npos;
    size_t starN = 0;
    while (ni < n) {
        // Goes through the unsigned type so that byte 0xE9 becomes 0x00E9; a signed char would be
        // sign-extended and never equal the pattern's character.
        const char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(name[ni]));
        if (pi < p.size()) {
            const char16_t pc = p[pi];
            if (pc == u'*') {
                // The star first stands for nothing; its place and the name position are kept so
                // that a later mismatch can widen it.
                starP = pi++;
                starN = ni;
                continue;
            }
            if (pc == u'?') {
                ++pi;
                ++ni;
                continue;
            }
            if (pc == u'[') {
                bool hit = false;
                const size_t next = matchSet(p, pi, c, hit);
                // A closed set that misses c falls through to the backtracking below; an unclosed
                // one compares '[' literally.
                if (next != 0) {
                    if (hit) {
                        pi = next;
                        ++ni;
                        continue;
                    }
                } else if (c == u'[') {
                    ++pi;
                    ++ni;
                    continue;
                }
            } else if (pc == c) {
                ++pi;
                ++ni;
                continue;
            }
        }
        if (starP == std::u16string_view::npos) return false;
        pi = starP + 1;
        // Retry with the star taking one more character. For "*ab" on "aab", 'b' fails against the
        // second 'a', so matching restarts at name index 1 and succeeds.
        ni = ++starN;
    }
    while (pi < p.size() && p[pi] == u'*') ++pi;
    // The name is used up; only trailing stars, which can match nothing, may remain in the
    // pattern.
    return pi == p.size();
}

// A name filter split into its patterns once per listing.
class NameFilter {
public:
    // The patterns are views, not copies, so the filter string must outlive this object and stay
    // unchanged.
    explicit NameFilter(const QString& filter) {
        const std::u16string& f = filter.utf16();
        size_t i = 0;
        while (i < f.size()) {
            while (i < f.size() && (f[i] == u' ' || f[i] == u';')) ++i;
            size_t j = i;
            while (j < f.size() && f[j] != u' ' && f[j] != u';') ++j;
            if (j > i) {
                std::u16string_view pat(f.data() + i, j - i);
                if (pat.find_first_not_of(u'*') == std::u16string_view::npos) any = true;
                patterns.push_back(pat);
            }
            i = j;
        }
        // A filter of separators alone, such as " ; ", yields no pattern and so matches every
        // name, like an empty one.
        if (patterns.empty()) any = true;
    }

    template <typename Ch>
    bool matches(const Ch* name, size_t n) const {
        if (any) return true;
        for (const auto& p : patterns) {
            if (matchPattern(p, name, n)) return true;
        }
        return false;
    }

private:
    std::vector<std::u16string_view> patterns;  // views into the filter string
    bool any = false;
};

// -- Listing -----------------------------------------------------------------

enum Kind : uint8_t { KindDir, KindFile, KindOther };

struct Entry {
    // An offset rather than a pointer, because the arena may move its bytes as it grows.
    uint32_t off;  // name bytes in the arena
    uint16_t len;
    uint8_t kind;
};

// Returns negative, zero or positive like memcmp; a name that is a prefix of the other comes
// first. With ignoreCase, "a.TXT" and "a.txt" fold alike, and the byte comparison then puts
// "a.TXT" first, 'T' being 84 and 't' 116.
int compareNames(const char* a, size_t an, const char* b, size_t bn, bool ignoreCase) {
    const size_t n = std::min(an, bn);
    if (ignoreCase) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char x = kFold.t[static_cast<unsigned char>(a[i])];
            const unsigned char y = kFold.t[static_cast<unsigned char>(b[i])];
            if (x != y) return x < y ? -1 : 1;
        }
        if (an != bn) return an < bn ? -1 : 1;
        // Names equal but for case: order them by code so the result is stable.
    }
    const int r = std::memcmp(a, b, n);
    if (r != 0) return r;
    if (an != bn) return an < bn ? -1 : 1;
    return 0;
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// The system calls reject an empty path, so it is replaced by the current directory.
const char* sysPath(const QString& p) { return p.isEmpty() ? "." : p.latin1(); }

}  // namespace

QDir::QDir() : dirPath("."), sortSpec(Name | IgnoreCase), filterSpec(All) {}

QDir::QDir(const QString& path, const QString& nameFilter, int sortSpec, int filterSpec)
    : nameFilt(nameFilter), sortSpec(sortSpec), filterSpec(filterSpec) {
    // In this body sortSpec and filterSpec are the parameters; the setters overwrite the members
    // so that a default of -1 is not kept.
    setPath(path);
    setSorting(sortSpec);
    setFilter(filterSpec);
}

void QDir::setPath(const QString& path) { dirPath = path.isEmpty() ? QString(".") : path; }

// DefaultFilter is -1, which has all bits set; stored as it is, it would switch on every flag.
void QDir::setFilter(int f) { filterSpec = f == DefaultFilter ? int(All) : f; }

void QDir::setSorting(int s) { sortSpec = s == DefaultSort ? int(Name | IgnoreCase) : s; }

void QDir::setMatchAllDirs(bool on) { allDirs = on; }

bool QDir::exists() const {
    struct stat st;
    return ::stat(sysPath(dirPath), &st) == 0 && S_ISDIR(st.st_mode);
}

bool QDir::isReadable() const {
    // O_DIRECTORY makes the open fail on anything but a directory, so success proves both type and
    // read permission.
    const int fd = ::open(sysPath(dirPath), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

QString QDir::currentDirPath() {
    // With a null buffer getcwd allocates the result, which has to be released with free().
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return QString();
    QString r = QString::fromLatin1(cwd);
    std::free(cwd);
    return r;
}

QString QDir::canonicalPath() const {
    char* real = ::realpath(sysPath(dirPath), nullptr);
    if (!real) return QString();
    QString r = QString::fromLatin1(real);
    std::free(real);
    return r;
}

QString QDir::cleanDirPath(const QString& path) {
    const std::u16string& p = path.utf16();
    if (p.empty()) return path;
    const bool absolute = p[0] == u'/';
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find(u'/', i);
        if (j == std::u16string::npos) j = p.size();
        const std::u16string_view part(p.data() + i, j - i);
        if (part.empty() || part == u".") {
            // nothing
        } else if (part == u"..") {
            // ".." removes the component before it unless that is itself a kept "..". At the root
            // of an absolute path it is dropped: "/../a" gives "/a", while "a/../../b" gives
            // "../b".
            if (!parts.empty() && parts.back() != u"..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::u16string out;
    if (absolute) out.push_back(u'/');
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out.push_back(u'/');
        out.append(parts[k]);
    }
    // Happens when a relative path cancels out, as "a/.." does.
    if (out.empty()) out.push_back(u'.');
    return QString::fromUtf16(out);
}

QString QDir::absPath() const {
    if (dirPath.startsWith("/")) return cleanDirPath(dirPath);
    return cleanDirPath(currentDirPath() + "/" + dirPath);
}

bool QDir::match(const QString& filter, const QString& fileName) {
    const NameFilter f(filter);
    return f.matches(fileName.utf16().data(), fileName.utf16().size());
}

QStringList QDir::entryList(int filter, int sort) const {
    if (filter == DefaultFilter) filter = filterSpec;
    if (sort == DefaultSort) sort = sortSpec;

    QStringList result;
    const int dfd = ::open(sysPath(dirPath), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return result;
    // On success the stream owns dfd, and closedir() closes it; until then dfd also serves the
    // *at() calls, which look names up in this directory without building paths.
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return result;
    }

    bool wantDirs = filter & Dirs;
    bool wantFiles = filter & Files;
    // Drives counts as a type bit here, so Drives alone lists nothing, whereas Hidden alone lists
    // directories and files.
    if (!(filter & (Dirs | Files | Drives | System))) wantDirs = wantFiles = true;
    const bool wantOther = filter & System;
    const bool noLinks = filter & NoSymLinks;
    const bool hidden = filter & Hidden;
    int access = 0;
    if (filter & Readable) access |= R_OK;
    if (filter & Writable) access |= W_OK;
    if (filter & Executable) access |= X_OK;
    const int sortBy = sort & SortByMask;
    const bool needStat = sortBy == Time || sortBy == Size;
    const NameFilter names(nameFilt);

    std::string arena;
    std::vector<Entry> entries;
    std::vector<int64_t> keys;  // mtime or size, only when sorting by them

    while (const dirent* de = ::readdir(dir)) {
        const char* n = de->d_name;
        const size_t len = std::strlen(n);
        const bool dotOrDotDot = n[0] == '.' && (len == 1 || (len == 2 && n[1] == '.'));
        if (n[0] == '.' && !hidden && !dotOrDotDot) continue;

        unsigned char type = de->d_type;
        struct stat st;
        bool haveStat = false;
        // Some file systems do not report a type, so a link can be recognised only by a stat that
        // does not follow it. For a non-link that result is equally good later, hence haveStat.
        if (type == DT_UNKNOWN && noLinks) {
            if (::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
            if (S_ISLNK(st.st_mode)) continue;
            haveStat = true;
        }
        if (type == DT_LNK && noLinks) continue;

        const bool nameOk = names.matches(n, len);
        // Tested before any following stat to spare system calls; with allDirs a failed name must
        // wait until the kind is known.
        if (!nameOk && !allDirs) continue;

        // The type: from the directory read when it tells, else from stat,
        // which follows links.
        uint8_t kind;
        if (type == DT_DIR) {
            kind = KindDir;
        } else if (type == DT_REG) {
            kind = KindFile;
        } else if (type == DT_LNK || type == DT_UNKNOWN) {
            if (!haveStat) haveStat = ::fstatat(dfd, n, &st, 0) == 0;
            if (!haveStat) {
                kind = KindOther;  // dangling link or vanished entry
            } else {
                kind = S_ISDIR(st.st_mode) ? KindDir : S_ISREG(st.st_mode) ? KindFile : KindOther;
            }
        } else {
            kind = KindOther;
        }
        if (!nameOk && kind != KindDir) continue;
        if (kind == KindDir ? !wantDirs : kind == KindFile ? !wantFiles : !wantOther) continue;
        // AT_EACCESS checks with the effective user and group, as opening the file would.
        if (access && ::faccessat(dfd, n, access, AT_EACCESS) != 0) continue;
        if (needStat) {
            // A dangling link falls back to the link's own time and size; an entry that has
            // vanished gets zeros.
            if (!haveStat && ::fstatat(dfd, n, &st, 0) != 0 &&
                ::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                std::memset(&st, 0, sizeof st);
            }
            // Pushed only after the last test that can skip an entry, so keys[i] belongs to
            // entries[i].
            keys.push_back(sortBy == Time
                               ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                               : int64_t(st.st_size));
        }
        entries.push_back(
            Entry{static_cast<uint32_t>(arena.size()), static_cast<uint16_t>(len), kind});
        arena.append(n, len);
    }
    ::closedir(dir);

    const bool dirsFirst = sort & DirsFirst;
    const bool reversed = sort & Reversed;
    // Taken only now that the arena has stopped growing; an earlier pointer could dangle.
    const char* base = arena.data();
    if (sortBy == Unsorted) {
        auto mid = entries.end();
        if (dirsFirst) {
            mid = std::stable_partition(entries.begin(), entries.end(),
                                        [](const Entry& e) { return e.kind == KindDir; });
        }
        // Without dirsFirst mid is the end, so the first call reverses everything and the second
        // nothing; with it, each group is reversed on its own.
        if (reversed) {
            std::reverse(entries.begin(), mid);
            std::reverse(mid, entries.end());
        }
    } else {
        const bool ignoreCase = sort & IgnoreCase;
        if (needStat) {
            // Carry the key with its entry through the sort.
            std::vector<uint32_t> order(entries.size());
            // Indices are sorted instead of entries, because moving entries alone would part them
            // from their keys.
            for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
            std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
                const Entry& a = entries[x];
                const Entry& b = entries[y];
                if (dirsFirst && (a.kind == KindDir) != (b.kind == KindDir))
                    return a.kind == KindDir;
                // The larger key comes first, giving newest or largest at the top; equal keys fall
                // back to the name.
                int r = keys[x] == keys[y] ? 0 : keys[x] > keys[y] ? -1 : 1;
                if (r == 0) r = compareNames(base + a.off, a.len, base + b.off, b.len, ignoreCase);
                // Swapping the sign test, rather than negating the result, keeps equal elements
                // unordered as std::sort requires. The directory test above returns earlier, so
                // Reversed does not move directories to the end.
                return reversed ? r > 0 : r < 0;
            });
            std::vector<Entry> sorted;
            sorted.reserve(entries.size());
            for (uint32_t i : order) sorted.push_back(entries[i]);
            entries.swap(sorted);
        } else {
            std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
                if (dirsFirst && (a.kind == KindDir) != (b.kind == KindDir))
                    return a.kind == KindDir;
                const int r = compareNames(base + a.off, a.len, base + b.off, b.len, ignoreCase);
                return reversed ? r > 0 : r < 0;
            });
        }
    }

    result.reserve(entries.size());
    // The length is passed because names lie in the arena back to back with no terminator.
    for (const Entry& e : entries) result.push_back(QString::fromLatin1(base + e.off, e.len));
    return result;
}
