#include "ZConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ZConfigLock.h"

using phonetk::ZConfigLock;

namespace {

// -- Reading and parsing ------------------------------------------------------

enum class LineType { Blank, Comment, Group, Entry, Other };

struct Line {
    size_t begin;       // first byte of the line
    size_t contentEnd;  // end of the text, before "\n" or "\r\n"
    size_t end;         // past the line end (== contentEnd for a last line without one)
    LineType type;
    size_t nameB, nameE;    // group name or key, blanks trimmed
    size_t valueB, valueE;  // value, blanks trimmed
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Position of c in s[from, to), or to.
size_t findIn(const std::string& s, char c, size_t from, size_t to) {
    if (from >= to) return to;
    const void* at = std::memchr(s.data() + from, c, to - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - s.data()) : to;
}

// The lines of a file, one at a time: every search stays within its line, so
// a pass over the file takes time in proportion to its size.
class LineCursor {
public:
    explicit LineCursor(const std::string& s) : s(s) {}

    bool next(Line& l) {
        if (pos >= s.size()) return false;
        l = Line{};
        l.begin = pos;
        const size_t nl = findIn(s, '\n', pos, s.size());
        const bool ended = nl < s.size();
        l.end = ended ? nl + 1 : s.size();
        l.contentEnd = nl;
        if (ended && l.contentEnd > l.begin && s[l.contentEnd - 1] == '\r') --l.contentEnd;
        pos = l.end;

        size_t b = l.begin;
        if (b == 0 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) b = std::min<size_t>(3, l.contentEnd);
        size_t e = l.contentEnd;
        while (b < e && isBlank(s[b])) ++b;
        while (e > b && isBlank(s[e - 1])) --e;
        if (b == e) {
            l.type = LineType::Blank;
        } else if (s[b] == '#' || s[b] == ';') {
            l.type = LineType::Comment;
        } else if (const size_t close = findIn(s, ']', b, e); s[b] == '[' && close < e) {
            l.type = LineType::Group;
            l.nameB = b + 1;
            l.nameE = close;
            while (l.nameB < l.nameE && isBlank(s[l.nameB])) ++l.nameB;
            while (l.nameE > l.nameB && isBlank(s[l.nameE - 1])) --l.nameE;
        } else {
            const size_t eq = findIn(s, '=', b, e);
            if (eq >= e) {
                l.type = LineType::Other;
            } else {
                l.type = LineType::Entry;
                l.nameB = b;
                l.nameE = eq;
                while (l.nameE > l.nameB && isBlank(s[l.nameE - 1])) --l.nameE;
                // An empty value sits after the blanks that follow '=', so a
                // value written there keeps the line's spacing.
                l.valueB = eq + 1;
                while (l.valueB < l.contentEnd && isBlank(s[l.valueB])) ++l.valueB;
                l.valueE = std::max(e, l.valueB);
            }
        }
        return true;
    }

private:
    const std::string& s;
    size_t pos = 0;
};

std::string_view name(const std::string& s, const Line& l) {
    return std::string_view(s).substr(l.nameB, l.nameE - l.nameB);
}

// Reads a whole regular file of at most ZConfig::MaxFileBytes. False when it
// cannot be opened or read, or is larger (EFBIG); errno tells why. Opening
// does not block on a FIFO, which is refused.
bool readFile(const char* path, std::string& out, struct stat* st = nullptr) {
    out.clear();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > ZConfig::MaxFileBytes) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? EFBIG : EINVAL;
        return false;
    }
    if (st) *st = info;
    // One byte more than allowed tells a file that grew while it was read.
    out.resize(ZConfig::MaxFileBytes + 1 > size_t(info.st_size) + 4096 ? size_t(info.st_size) + 4096
                                                                       : ZConfig::MaxFileBytes + 1);
    size_t done = 0;
    for (;;) {
        if (done == out.size()) {
            if (out.size() > ZConfig::MaxFileBytes) break;
            out.resize(std::min(out.size() * 2, ZConfig::MaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            out.clear();
            errno = err;
            return false;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done > ZConfig::MaxFileBytes) {
        out.clear();
        errno = EFBIG;
        return false;
    }
    out.resize(done);
    return true;
}

// The first entry line of key in group.
bool findEntry(const std::string& s, std::string_view group, std::string_view key, Line& found) {
    bool inGroup = group.empty();
    LineCursor cursor(s);
    Line l;
    while (cursor.next(l)) {
        if (l.type == LineType::Group) {
            inGroup = name(s, l) == group;
        } else if (inGroup && l.type == LineType::Entry && name(s, l) == key) {
            found = l;
            return true;
        }
    }
    return false;
}

// Appends n to names unless it is there already; seen holds the names so far.
void appendOnce(std::vector<std::string_view>& names, std::unordered_set<std::string_view>& seen,
                std::string_view n) {
    if (seen.insert(n).second) names.push_back(n);
}

QString decodeValue(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string out;
        v = v.substr(1, v.size() - 2);
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] != '\\' || i + 1 == v.size()) {
                out.push_back(v[i]);
                continue;
            }
            switch (v[i + 1]) {
                case '\\':
                    out.push_back('\\');
                    break;
                case '"':
                    out.push_back('"');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case '0':
                    out.push_back('\0');
                    break;
                default:
                    out.push_back('\\');
                    out.push_back(v[i + 1]);
                    break;
            }
            ++i;
        }
        return QString::fromUtf8(out.data(), static_cast<int>(out.size()));
    }
    return QString::fromUtf8(v.data(), static_cast<int>(v.size()));
}

std::string encodeValue(const QString& value) {
    const std::string v = value.utf8();
    bool quote =
        !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' ||
                       v.back() == '\t' || (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    if (!quote) quote = v.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos;
    // A raw value ending in '\r' would lose it to the CRLF line end, hence '\r' above.
    if (!quote) return v;
    std::string out = "\"";
    for (char c : v) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    out.push_back('"');
    return out;
}

bool validGroup(const std::string& g) {
    if (g.find_first_of(std::string_view("]\n\r\0", 4)) != std::string::npos) return false;
    return g.empty() || (!isBlank(g.front()) && !isBlank(g.back()));
}

bool validKey(const std::string& k) {
    if (k.empty() || k.find_first_of(std::string_view("=\n\r\0", 4)) != std::string::npos) {
        return false;
    }
    if (isBlank(k.front()) || isBlank(k.back())) return false;
    // A byte-order mark in front would be taken for the file's own mark when
    // the entry is the file's first line.
    if (k.compare(0, 3, "\xEF\xBB\xBF") == 0) return false;
    return k.front() != '[' && k.front() != '#' && k.front() != ';';
}

// -- Writing ------------------------------------------------------------------

std::string dirOf(const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// The file a path leads to, symbolic links followed (the last one may dangle:
// then its target is the file to create). False on a loop.
bool resolveLinks(std::string& p) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
        target.resize(static_cast<size_t>(n));
        p = target.front() == '/' ? target : dirOf(p) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t currentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// Whether name is a temporary of base as replaceFile makes them:
// "." + base + "." + six letters or digits.
bool isTemporaryOf(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + 8 || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[base.size() + 1] != '.') {
        return false;
    }
    for (char c : name.substr(base.size() + 2)) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// Removes the temporaries of base in dir that a writer left behind when it
// died: a live writer holds a lock on its temporary until it is renamed.
void removeStaleTemporaries(const std::string& dir, const std::string& base) {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (!isTemporaryOf(e->d_name, base)) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        const int fd =
            ::openat(dfd, e->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0) continue;
        // Still holding the lock while unlinking: no writer can take it over.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// Rewrites the file at target in place: for a folder where no temporary can
// be made. Not atomic: a crash midway leaves the file cut short.
bool rewriteInPlace(const std::string& target, const std::string& data,
                    const struct stat& existing) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == existing.st_dev &&
              st.st_ino == existing.st_ino;
    ok = ok && writeAll(fd, data) && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 &&
         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    return ok && closed;
}

// Replaces the file at target (no links) by data, atomically where the
// folder allows it. existing: the old file's status, or null for a new file.
bool replaceFile(const std::string& target, const std::string& data, const struct stat* existing) {
    // Where the folder is writable, rename could replace a file the process
    // may not write; that would break the file's own protection.
    if (existing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

    const size_t slash = target.rfind('/');
    const std::string dir = dirOf(target);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    removeStaleTemporaries(dir, base);
    std::string tmp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                      "." + base + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        // A read-only folder (or one of another user) holding a file we may
        // write: the file is rewritten where it is.
        if (existing && (errno == EACCES || errno == EPERM)) {
            return rewriteInPlace(target, data, *existing);
        }
        return false;
    }
    // Marks the temporary as in use until it is renamed or removed.
    bool ok = ::flock(fd, LOCK_EX) == 0;
    if (existing) {
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
            // Best effort: only a privileged process may give a file away.
            (void)!::fchown(fd, existing->st_uid, existing->st_gid);
        }
        ok = ok && ::fchmod(fd, existing->st_mode & 07777) == 0;
    } else {
        ok = ok && ::fchmod(fd, 0666 & ~currentUmask()) == 0;
    }
    ok = ok && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = err;
        return false;
    }
    if (::close(fd) != 0) return false;
    // The rename is durable only once the folder is on disk; file systems that
    // cannot sync a folder say EINVAL, which is no failure of ours.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    const bool synced = ::fsync(dfd) == 0 || errno == EINVAL;
    ::close(dfd);
    return synced;
}

// Loads the file behind path for a change: its resolved name, content and
// status. False when it exists but cannot be read, or is missing and may not
// be created.
struct Loaded {
    std::string target;
    std::string content;
    struct stat st;
    bool exists = false;
};

bool load(const QString& path, bool create, Loaded& f) {
    f.target = path.latin1();
    if (f.target.empty() || !resolveLinks(f.target)) return false;
    if (readFile(f.target.c_str(), f.content, &f.st)) {
        f.exists = true;
        return true;
    }
    return errno == ENOENT && create;
}

std::string lineEnd(const std::string& s) {
    const size_t nl = s.find('\n');
    return nl != std::string::npos && nl > 0 && s[nl - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

ZConfig::ZConfig(const QString& file, bool create) : path(file), create(create) {
    std::string target = path.latin1();
    if (!target.empty() && resolveLinks(target)) lock = ZConfigLock::acquire(dirOf(target));
}

QString ZConfig::readEntry(const QString& group, const QString& key, const QString& def) const {
    std::string s;
    if (!readFile(path.latin1(), s)) return def;
    Line l;
    if (!findEntry(s, group.utf8(), key.utf8(), l)) return def;
    return decodeValue(std::string_view(s).substr(l.valueB, l.valueE - l.valueB));
}

bool ZConfig::writeEntry(const QString& group, const QString& key, const QString& value) {
    const std::string g = group.utf8();
    const std::string k = key.utf8();
    if (!validGroup(g) || !validKey(k)) return false;
    Loaded f;
    if (!load(path, create, f)) return false;

    const std::string& s = f.content;
    const std::string v = encodeValue(value);
    const std::string eol = lineEnd(s);

    // One pass: the entry itself, else where a new one goes (after the last
    // entry, or the header, of the group's first part), and the last line.
    bool found = false;
    Line entry{};
    bool groupSeen = g.empty();  // the top of the file is the group ""
    bool inGroup = g.empty();
    bool groupEnded = false;
    Line after{};
    bool haveAfter = false;
    Line last{};
    {
        LineCursor cursor(s);
        Line l;
        bool inAny = g.empty();  // inside any part of the group
        while (cursor.next(l)) {
            last = l;
            if (l.type == LineType::Group) {
                if (inGroup) groupEnded = true;
                inAny = name(s, l) == g;
                inGroup = inAny && !groupEnded;
                if (inGroup && !groupSeen) {
                    groupSeen = true;
                    after = l;
                    haveAfter = true;
                }
            } else if (inAny && l.type == LineType::Entry && name(s, l) == k) {
                entry = l;
                found = true;
                break;
            } else if (inGroup && (l.type == LineType::Entry || l.type == LineType::Other)) {
                after = l;
                haveAfter = true;
            }
        }
    }

    std::string out;
    out.reserve(s.size() + g.size() + k.size() + v.size() + 16);
    if (found) {
        const Line& l = entry;
        out.append(s, 0, l.valueB);
        // "KEY =" with nothing after it gets the blank its '=' has before it.
        if (l.valueB == l.valueE && l.valueB > 0 && s[l.valueB - 1] == '=' &&
            l.nameE + 1 < l.valueB && !v.empty()) {
            out += ' ';
        }
        out += v;
        out.append(s, l.valueE, std::string::npos);
    } else {
        const std::string line = k + " = " + v + eol;
        if (haveAfter) {
            const size_t at = after.end;
            out.append(s, 0, at);
            if (after.end == after.contentEnd) out += eol;  // the last line, which had no end
            out += line;
            out.append(s, at, std::string::npos);
        } else if (groupSeen) {
            // The group "" with no entries yet: the top of the file.
            const size_t at = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
            out.append(s, 0, at);
            out += line;
            out.append(s, at, std::string::npos);
        } else {
            out = s;
            if (!out.empty() && out.back() != '\n') out += eol;
            if (!out.empty() && last.type != LineType::Blank) out += eol;
            out += "[" + g + "]" + eol + line;
        }
    }
    if (f.exists && out == s) return true;
    // It could not be read back.
    if (out.size() > MaxFileBytes) return false;
    return replaceFile(f.target, out, f.exists ? &f.st : nullptr);
}

bool ZConfig::writeEntry(const QString& group, const QString& key, const char* value) {
    return writeEntry(group, key, QString(value));
}

bool ZConfig::writeEntry(const QString& group, const QString& key, int value) {
    return writeEntry(group, key, QString::number(value));
}

bool ZConfig::removeEntry(const QString& group, const QString& key) {
    const std::string g = group.utf8();
    const std::string k = key.utf8();
    Loaded f;
    if (!load(path, false, f)) return errno == ENOENT;
    const std::string& s = f.content;
    std::string out;
    out.reserve(s.size());
    bool inGroup = g.empty();
    LineCursor cursor(s);
    Line l;
    while (cursor.next(l)) {
        if (l.type == LineType::Group) inGroup = name(s, l) == g;
        if (inGroup && l.type == LineType::Entry && name(s, l) == k) continue;
        out.append(s, l.begin, l.end - l.begin);
    }
    if (out == s) return true;
    return replaceFile(f.target, out, &f.st);
}

QStringList ZConfig::groups() const {
    QStringList r;
    std::string s;
    if (!readFile(path.latin1(), s)) return r;
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> seen;
    bool topHasEntries = false;
    bool beforeFirst = true;
    LineCursor cursor(s);
    Line l;
    while (cursor.next(l)) {
        if (l.type == LineType::Entry && beforeFirst) topHasEntries = true;
        if (l.type != LineType::Group) continue;
        if (beforeFirst && topHasEntries) appendOnce(names, seen, {});
        beforeFirst = false;
        appendOnce(names, seen, name(s, l));
    }
    if (beforeFirst && topHasEntries) appendOnce(names, seen, {});
    for (const auto& n : names)
        r.append(QString::fromUtf8(n.data() ? n.data() : "", static_cast<int>(n.size())));
    return r;
}

QStringList ZConfig::keys(const QString& group) const {
    QStringList r;
    std::string s;
    if (!readFile(path.latin1(), s)) return r;
    const std::string g = group.utf8();
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> seen;
    bool inGroup = g.empty();
    LineCursor cursor(s);
    Line l;
    while (cursor.next(l)) {
        if (l.type == LineType::Group) inGroup = name(s, l) == g;
        if (inGroup && l.type == LineType::Entry) appendOnce(names, seen, name(s, l));
    }
    for (const auto& n : names) r.append(QString::fromUtf8(n.data(), static_cast<int>(n.size())));
    return r;
}
