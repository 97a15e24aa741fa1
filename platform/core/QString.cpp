/*
 * Builds, converts, searches and edits strings held as UTF-16 code units, beside a flag that tells
 * null from empty. UTF-8 input passes through decodeUtf8() and appendCodePoint(); UTF-8 output
 * goes through toUcs4(), which joins surrogate pairs first. Members that edit in place call
 * changed() to drop the latin1() cache, while those returning a new string work on a copy or build
 * one with fromUtf16(). Positions and lengths count code units, so a character past U+FFFF takes
 * two.
 */
#include "QString.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Lowers ASCII and Latin-1 letters only, which sit 32 below their small forms (0xC0 becomes 0xE0).
// 0xD7 is the multiplication sign inside that range and must stay as it is; characters above 0xFF
// pass unchanged.
char16_t foldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

// The reverse of foldCase(), skipping the division sign 0xF7. 0xDF and 0xFF lie outside the range
// because their capitals are not 32 below them.
char16_t toUpperChar(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

// The caller must ensure that pos + needle.size() does not exceed hay.size(), as nothing is
// checked here. An empty needle matches at once.
bool equalAt(const std::u16string& hay, size_t pos, const std::u16string& needle, bool cs) {
    for (size_t i = 0; i < needle.size(); ++i) {
        char16_t a = hay[pos + i];
        char16_t b = needle[i];
        if (!cs) {
            a = foldCase(a);
            b = foldCase(b);
        }
        if (a != b) return false;
    }
    return true;
}

void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves 0xF600,
        // which gives 0xD83D and 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Decodes one well-formed UTF-8 sequence at the start of p (n bytes
// available): returns its length and sets *cp, or 0 when the bytes there are
// not one (a stray continuation byte, a cut or overlong sequence, a surrogate
// or a value past U+10FFFF).
size_t decodeUtf8(const unsigned char* p, size_t n, char32_t* cp) {
    // Reads p[0] unconditionally, so n must be at least 1; both callers loop only while bytes
    // remain.
    const unsigned char c = p[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t extra = 0;
    char32_t v = 0;
    // The smallest value that needs a sequence of this length. A lower result is an overlong form:
    // C0 80 decodes to 0, below 0x80, and is refused.
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, v = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, v = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop so that a sequence cut off by the end of the buffer is never read
    // past it.
    if (extra >= n) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[k] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return extra + 1;
}

}  // namespace

QString::QString(const char* latin1) {
    if (!latin1) return;
    null = false;
    // The cast keeps bytes from 0x80 up in the range 0..255; where char is signed, 0xE9 would
    // otherwise widen to 0xFFE9.
    for (const char* p = latin1; *p; ++p) d.push_back(static_cast<unsigned char>(*p));
}

QString& QString::operator=(const char* latin1) { return *this = QString(latin1); }

QString QString::fromLatin1(const char* s, int len) {
    QString r;
    if (!s) return r;
    r.null = false;
    // A negative len means zero-terminated. With an explicit len, zero bytes inside the data are
    // kept as characters.
    const size_t n = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
    r.d.reserve(n);
    for (size_t i = 0; i < n; ++i) r.d.push_back(static_cast<unsigned char>(s[i]));
    return r;
}

QString QString::fromUtf8(const char* s, int len) {
    QString r;
    if (!s) return r;
    r.null = false;
    const size_t n = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    while (i < n) {
        char32_t cp = 0;
        const size_t used = decodeUtf8(p + i, n - i, &cp);
        // The bytes E2 82 41 give two U+FFFD and then 'A', because the 82 is tried again by itself
        // and is no lead byte.
        if (used == 0) {
            // A malformed sequence costs its lead byte; decoding resumes after it.
            r.d.push_back(0xFFFD);
            ++i;
            continue;
        }
        appendCodePoint(r.d, cp);
        i += used;
    }
    return r;
}

// Each UTF-8 byte becomes one character, so U+00E9 turns into the two characters 0xC3 and 0xA9.
// Passing the size keeps embedded zeros.
QString QString::textToBytes() const {
    if (null) return {};
    const std::string bytes = utf8();
    return fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

QString QString::bytesToText() const {
    QString r;
    if (null) return r;
    r.null = false;
    r.d.reserve(d.size());
    std::vector<unsigned char> run;  // the bytes since the last wider character
    // Decodes the collected bytes into r and empties the run. Unlike fromUtf8(), a byte that fits
    // no sequence is kept as its Latin-1 character instead of becoming U+FFFD.
    auto flush = [&] {
        size_t i = 0;
        while (i < run.size()) {
            char32_t cp = 0;
            const size_t used = decodeUtf8(run.data() + i, run.size() - i, &cp);
            if (used == 0) {
                r.d.push_back(run[i]);
                ++i;
            } else {
                appendCodePoint(r.d, cp);
                i += used;
            }
        }
        run.clear();
    };
    for (char16_t c : d) {
        if (c < 0x100) {
            run.push_back(static_cast<unsigned char>(c));
        } else {
            // The run must go out first to keep the order, and it ends here so that no sequence is
            // joined across a wider character.
            flush();
            r.d.push_back(c);
        }
    }
    // Writes the bytes after the last wider character, or the whole string if there was none.
    flush();
    return r;
}

// The result is non-null even for an empty view; left(), right(), mid() and stripWhiteSpace() rely
// on this to return empty rather than null.
QString QString::fromUtf16(std::u16string_view s) {
    QString r;
    r.null = false;
    r.d.assign(s.begin(), s.end());
    return r;
}

QString QString::fromUcs4(std::u32string_view s) {
    QString r;
    r.null = false;
    r.d.reserve(s.size());
    for (char32_t c : s) appendCodePoint(r.d, c);
    return r;
}

QString QString::number(long n) { return QString(std::to_string(n).c_str()); }

char16_t QString::at(int i) const {
    return i >= 0 && i < length() ? d[static_cast<size_t>(i)] : char16_t(0);
}

const char* QString::latin1() const {
    if (null) return "";
    // Rebuilt on each call, one byte per code unit, so a surrogate pair comes out as two '?'.
    cache.assign(d.size(), '\0');
    for (size_t i = 0; i < d.size(); ++i) cache[i] = d[i] < 0x100 ? static_cast<char>(d[i]) : '?';
    return cache.c_str();
}

std::u32string QString::toUcs4() const {
    std::u32string out;
    out.reserve(d.size());
    for (size_t i = 0; i < d.size(); ++i) {
        const char16_t c = d[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < d.size() && d[i + 1] >= 0xDC00 &&
            d[i + 1] < 0xE000) {
            // Undoes the split in appendCodePoint(): 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600. The extra step of i skips the second half.
            out.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (d[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner becomes U+FFFD, which also keeps utf8() from
            // encoding surrogates.
            out.push_back(0xFFFD);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string QString::utf8() const {
    std::string out;
    for (char32_t cp : toUcs4()) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // The lead byte holds the top bits and each later byte six more: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

QString& QString::operator+=(const QString& s) {
    // Adding a null string leaves a null target null, whereas adding an empty non-null one makes
    // it non-null.
    if (s.null && s.d.empty()) return *this;
    null = false;
    d += s.d;
    changed();
    return *this;
}

QString& QString::operator+=(const char* latin1) { return *this += QString(latin1); }

QString& QString::operator+=(char c) {
    null = false;
    d.push_back(static_cast<unsigned char>(c));
    changed();
    return *this;
}

int QString::find(const QString& s, int index, bool cs) const {
    // A negative index counts from the end, so -1 starts at the last character. An index equal to
    // the length is allowed, and there only an empty s matches.
    if (index < 0) index += length();
    if (index < 0 || index > length()) return -1;
    if (s.d.size() > d.size()) return -1;
    for (size_t pos = static_cast<size_t>(index); pos + s.d.size() <= d.size(); ++pos)
        if (equalAt(d, pos, s.d, cs)) return static_cast<int>(pos);
    return -1;
}

int QString::find(char16_t c, int index) const {
    // Here a negative index is refused, not counted from the end as in the string overload.
    if (index < 0 || index >= length()) return -1;
    const auto pos = d.find(c, static_cast<size_t>(index));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int QString::findRev(const QString& s, int index, bool cs) const {
    const int n = length();
    const int m = s.length();
    if (index < 0) index += n;
    if (index < 0 || m > n) return -1;
    // The last place where s still fits: for "abc" in "abcabc", min(5, 3) starts at 3 and matches
    // there.
    int pos = std::min(index, n - m);
    for (; pos >= 0; --pos)
        if (equalAt(d, static_cast<size_t>(pos), s.d, cs)) return pos;
    return -1;
}

bool QString::startsWith(const QString& s) const {
    // The size test must come first, because std::equal reads as many characters of d as s has.
    return s.d.size() <= d.size() && std::equal(s.d.begin(), s.d.end(), d.begin());
}

bool QString::endsWith(const QString& s) const {
    return s.d.size() <= d.size() && std::equal(s.d.rbegin(), s.d.rend(), d.rbegin());
}

QString& QString::remove(int index, int len) {
    if (index < 0 || index >= length() || len <= 0) return *this;
    // Taking the minimum against the remaining length avoids computing index + len, which could
    // overflow for a huge len.
    d.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(len, length() - index)));
    changed();
    return *this;
}

QString& QString::insert(int index, const QString& s) {
    // Out-of-range positions insert at the nearest end. Even a null s makes the target non-null,
    // unlike with operator+=.
    index = std::clamp(index, 0, length());
    null = false;
    d.insert(static_cast<size_t>(index), s.d);
    changed();
    return *this;
}

QString& QString::truncate(int newLength) {
    // Only ever shortens; a negative or larger length leaves the string and its cache untouched.
    if (newLength >= 0 && newLength < length()) {
        d.resize(static_cast<size_t>(newLength));
        changed();
    }
    return *this;
}

QString QString::left(int n) const {
    if (null) return {};
    return fromUtf16(std::u16string_view(d).substr(0, static_cast<size_t>(std::max(n, 0))));
}

QString QString::right(int n) const {
    if (null) return {};
    // Without the clamp, an n beyond the length would make the unsigned subtraction below wrap.
    n = std::clamp(n, 0, length());
    return fromUtf16(std::u16string_view(d).substr(d.size() - static_cast<size_t>(n)));
}

QString QString::mid(int index, int len) const {
    // substr() throws for a start past the end, so that case returns null here. A start exactly at
    // the end gives an empty, non-null string.
    if (null || index > length()) return {};
    // Moving a negative index to 0 does not shorten len: mid(-2, 3) returns the first three
    // characters.
    index = std::max(index, 0);
    const size_t count = len < 0 ? std::u16string::npos : static_cast<size_t>(len);
    return fromUtf16(std::u16string_view(d).substr(static_cast<size_t>(index), count));
}

QString QString::lower() const {
    QString r = *this;
    for (auto& c : r.d) c = foldCase(c);
    // The copy brought the cache of the original text along, so it is dropped once the characters
    // change.
    r.changed();
    return r;
}

QString QString::upper() const {
    QString r = *this;
    for (auto& c : r.d) c = toUpperChar(c);
    r.changed();
    return r;
}

QString QString::stripWhiteSpace() const {
    if (null) return {};
    // Besides the blank, this takes the codes 9 to 13, tab through carriage return.
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    size_t b = 0;
    size_t e = d.size();
    while (b < e && isSpace(d[b])) ++b;
    while (e > b && isSpace(d[e - 1])) --e;
    return fromUtf16(std::u16string_view(d).substr(b, e - b));
}

QString QString::arg(const QString& a, int fieldWidth) const {
    // Starts above any marker digit. The strict comparison below keeps the first of equal markers,
    // so "%2 %1 %1" picks the %1 at position 3.
    int lowest = 10;
    int pos = -1;
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        if (d[i] == u'%' && d[i + 1] >= u'1' && d[i + 1] <= u'9') {
            const int num = d[i + 1] - u'0';
            if (num < lowest) {
                lowest = num;
                pos = static_cast<int>(i);
            }
        }
    }
    QString filled = a;
    // A text wider than the field gives a pad of zero or less and is inserted whole. With "7", a
    // width of 3 gives two blanks before it and -3 two after it.
    const int pad = std::abs(fieldWidth) - a.length();
    if (pad > 0) {
        const QString blanks = fromUtf16(std::u16string(static_cast<size_t>(pad), u' '));
        filled = fieldWidth > 0 ? blanks + a : a + blanks;
    }
    QString r = *this;
    if (pos < 0) {
        r += " ";
        r += filled;
        return r;
    }
    r.remove(pos, 2);
    // If the marker ended the string, pos now equals the length, which insert() accepts as an
    // append.
    r.insert(pos, filled);
    return r;
}

QString QString::arg(long n, int fieldWidth) const { return arg(number(n), fieldWidth); }

int QString::toInt(bool* ok) const {
    const std::string s = stripWhiteSpace().utf8();
    char* end = nullptr;
    // strtol() sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long v = s.empty() ? 0 : std::strtol(s.c_str(), &end, 10);
    // The end test refuses trailing text such as "12px". The range test matters where long is
    // wider than 32 bits; otherwise errno reports the overflow.
    const bool good = !s.empty() && end && *end == '\0' && errno == 0 && v >= -2147483647L - 1 &&
                      v <= 2147483647L;
    if (ok) *ok = good;
    return good ? static_cast<int>(v) : 0;
}
