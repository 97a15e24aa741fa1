#include "ZConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

std::vector<Line> parse(const std::string& s) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < s.size()) {
        Line l{};
        l.begin = pos;
        const size_t nl = s.find('\n', pos);
        l.end = nl == std::string::npos ? s.size() : nl + 1;
        l.contentEnd = nl == std::string::npos ? s.size() : nl;
        if (l.contentEnd > l.begin && s[l.contentEnd - 1] == '\r' && nl != std::string::npos) {
            --l.contentEnd;
        }
        pos = l.end;

        size_t b = l.begin;
        if (b == 0 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) b = 3;
        size_t e = l.contentEnd;
        while (b < e && isBlank(s[b])) ++b;
        while (e > b && isBlank(s[e - 1])) --e;
        if (b == e) {
            l.type = LineType::Blank;
        } else if (s[b] == '#' || s[b] == ';') {
            l.type = LineType::Comment;
        } else if (s[b] == '[' && s.find(']', b) < e) {
            l.type = LineType::Group;
            l.nameB = b + 1;
            l.nameE = s.find(']', b);
            while (l.nameB < l.nameE && isBlank(s[l.nameB])) ++l.nameB;
            while (l.nameE > l.nameB && isBlank(s[l.nameE - 1])) --l.nameE;
        } else {
            const size_t eq = s.find('=', b);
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
        lines.push_back(l);
    }
    return lines;
}

std::string_view name(const std::string& s, const Line& l) {
    return std::string_view(s).substr(l.nameB, l.nameE - l.nameB);
}

// Reads a whole regular file. False when it cannot be opened or read; errno
// tells why. Opening does not block on a FIFO, which is refused.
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
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (st) *st = info;
    out.reserve(static_cast<size_t>(info.st_size));
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Finds the first entry line of key in group, or -1.
long findEntry(const std::string& s, const std::vector<Line>& lines, std::string_view group,
               std::string_view key) {
    bool inGroup = group.empty();
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.type == LineType::Group) {
            inGroup = name(s, l) == group;
        } else if (inGroup && l.type == LineType::Entry && name(s, l) == key) {
            return static_cast<long>(i);
        }
    }
    return -1;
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

// Replaces the file at target (no links) by data, atomically. existing: the
// old file's status, or null for a new file.
bool replaceFile(const std::string& target, const std::string& data, const struct stat* existing) {
    const size_t slash = target.rfind('/');
    const std::string dir = dirOf(target);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tmp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                      "." + base + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;

    bool ok = true;
    if (existing) {
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
            // Best effort: only a privileged process may give a file away.
            (void)!::fchown(fd, existing->st_uid, existing->st_gid);
        }
        ok = ::fchmod(fd, existing->st_mode & 07777) == 0;
    } else {
        ok = ::fchmod(fd, 0666 & ~currentUmask()) == 0;
    }
    ok = ok && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        return false;
    }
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

ZConfig::ZConfig(const QString& file, bool create) : path(file), create(create) {}

QString ZConfig::readEntry(const QString& group, const QString& key, const QString& def) const {
    std::string s;
    if (!readFile(path.latin1(), s)) return def;
    const std::vector<Line> lines = parse(s);
    const long i = findEntry(s, lines, group.utf8(), key.utf8());
    if (i < 0) return def;
    const Line& l = lines[static_cast<size_t>(i)];
    return decodeValue(std::string_view(s).substr(l.valueB, l.valueE - l.valueB));
}

int ZConfig::readNumEntry(const QString& group, const QString& key, int def) const {
    const QString v = readEntry(group, key);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : def;
}

bool ZConfig::writeEntry(const QString& group, const QString& key, const QString& value) {
    const std::string g = group.utf8();
    const std::string k = key.utf8();
    if (!validGroup(g) || !validKey(k)) return false;
    Loaded f;
    if (!load(path, create, f)) return false;

    const std::string& s = f.content;
    const std::vector<Line> lines = parse(s);
    const std::string v = encodeValue(value);
    const std::string eol = lineEnd(s);
    std::string out;
    out.reserve(s.size() + g.size() + k.size() + v.size() + 16);

    const long found = findEntry(s, lines, g, k);
    if (found >= 0) {
        const Line& l = lines[static_cast<size_t>(found)];
        out.append(s, 0, l.valueB);
        // "KEY =" with nothing after it gets the blank its '=' has before it.
        if (l.valueB == l.valueE && l.valueB > 0 && s[l.valueB - 1] == '=' &&
            l.nameE + 1 < l.valueB && !v.empty()) {
            out += ' ';
        }
        out += v;
        out.append(s, l.valueE, std::string::npos);
    } else {
        // After the last entry (or the header) of the group's first part.
        long after = -2;  // -2: group not seen; -1: the top of the file
        bool inGroup = g.empty();
        if (inGroup) after = -1;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (l.type == LineType::Group) {
                if (inGroup) break;
                inGroup = name(s, l) == g;
                if (inGroup) after = static_cast<long>(i);
            } else if (inGroup && (l.type == LineType::Entry || l.type == LineType::Other)) {
                after = static_cast<long>(i);
            }
        }
        const std::string entry = k + " = " + v + eol;
        if (after >= 0) {
            const Line& l = lines[static_cast<size_t>(after)];
            const size_t at = l.end;
            out.append(s, 0, at);
            if (l.end == l.contentEnd) out += eol;  // the last line, which had no end
            out += entry;
            out.append(s, at, std::string::npos);
        } else if (after == -1) {
            const size_t at = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
            out.append(s, 0, at);
            out += entry;
            out.append(s, at, std::string::npos);
        } else {
            out = s;
            if (!out.empty() && out.back() != '\n') out += eol;
            if (!out.empty() && lines.back().type != LineType::Blank) out += eol;
            out += "[" + g + "]" + eol + entry;
        }
    }
    if (f.exists && out == s) return true;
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
    const std::vector<Line> lines = parse(s);
    std::string out;
    out.reserve(s.size());
    bool inGroup = g.empty();
    for (const Line& l : lines) {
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
    std::vector<std::string_view> seen;
    bool topHasEntries = false;
    bool beforeFirst = true;
    for (const Line& l : parse(s)) {
        if (l.type == LineType::Entry && beforeFirst) topHasEntries = true;
        if (l.type != LineType::Group) continue;
        if (beforeFirst && topHasEntries) seen.push_back({});
        beforeFirst = false;
        const std::string_view n = name(s, l);
        bool dup = false;
        for (const auto& x : seen) dup = dup || x == n;
        if (!dup) seen.push_back(n);
    }
    if (beforeFirst && topHasEntries) seen.push_back({});
    for (const auto& n : seen)
        r.append(QString::fromUtf8(n.data() ? n.data() : "", static_cast<int>(n.size())));
    return r;
}

QStringList ZConfig::keys(const QString& group) const {
    QStringList r;
    std::string s;
    if (!readFile(path.latin1(), s)) return r;
    const std::string g = group.utf8();
    std::vector<std::string_view> seen;
    bool inGroup = g.empty();
    for (const Line& l : parse(s)) {
        if (l.type == LineType::Group) inGroup = name(s, l) == g;
        if (!inGroup || l.type != LineType::Entry) continue;
        const std::string_view n = name(s, l);
        bool dup = false;
        for (const auto& x : seen) dup = dup || x == n;
        if (!dup) seen.push_back(n);
    }
    for (const auto& n : seen) r.append(QString::fromUtf8(n.data(), static_cast<int>(n.size())));
    return r;
}
