#pragma once

#include <string>
#include <string_view>

// A Unicode string (UTF-16 code units) with the classic toolkit's semantics:
//
//  * A null string (default constructed, or built from a null char*) differs
//    from an empty one; both have length 0, but they compare unequal.
//  * 8-bit strings (char*) are Latin-1 unless a function says otherwise, so
//    every byte 0..255 maps to exactly one character and back. File names
//    read from the system are decoded this way, which lets any path, valid
//    UTF-8 or not, survive a round trip through latin1().
//  * latin1() returns a pointer into a cache owned by the string; it stays
//    valid until the string is changed or destroyed. Characters outside
//    Latin-1 come out as '?'.
class QString {
public:
    QString() = default;
    QString(const char* latin1);  // NOLINT: implicit on purpose, as in the classic API
    QString(const QString&) = default;
    QString(QString&&) noexcept = default;
    QString& operator=(const QString&) = default;
    QString& operator=(QString&&) noexcept = default;
    QString& operator=(const char* latin1);

    static QString fromLatin1(const char* s, int len = -1);
    static QString fromUtf8(const char* s, int len = -1);
    static QString fromUtf16(std::u16string_view s);
    // From code points (the inverse of toUcs4()).
    static QString fromUcs4(std::u32string_view s);
    static QString number(long n);

    bool isNull() const { return null; }
    bool isEmpty() const { return d.empty(); }
    int length() const { return static_cast<int>(d.size()); }

    // The character at i, or 0 when i is out of range.
    char16_t at(int i) const;
    const std::u16string& utf16() const { return d; }

    const char* latin1() const;
    std::string utf8() const;

    // Byte strings: a string with one character per byte (0..255), as
    // fromLatin1() makes it and as file names are kept, so that latin1()
    // gives the bytes back exactly.
    //
    // This text's UTF-8 encoding as such a byte string: how typed text
    // enters a file name.
    QString textToBytes() const;
    // The text a byte string reads as: every well-formed UTF-8 sequence
    // becomes the character it encodes, every other byte the Latin-1
    // character of the same value. Characters above 0xFF pass unchanged.
    // Names that are valid UTF-8 thus show as written, and names that are
    // not still show one readable character per byte.
    QString bytesToText() const;
    // Code points, with surrogate pairs combined (for text drawing).
    std::u32string toUcs4() const;

    QString& operator+=(const QString& s);
    QString& operator+=(const char* latin1);
    QString& operator+=(char c);

    // Position of the first occurrence of s at or after index, or -1.
    int find(const QString& s, int index = 0, bool cs = true) const;
    int find(char16_t c, int index = 0) const;
    // Position of the last occurrence of s that starts at or before index
    // (-1: from the end), or -1 when there is none.
    int findRev(const QString& s, int index = -1, bool cs = true) const;
    bool contains(const QString& s) const { return find(s) >= 0; }
    bool startsWith(const QString& s) const;
    bool endsWith(const QString& s) const;

    // Removes len characters from index; a length past the end removes to the end.
    QString& remove(int index, int len);
    QString& insert(int index, const QString& s);
    QString& truncate(int newLength);

    QString left(int n) const;
    QString right(int n) const;
    QString mid(int index, int len = -1) const;
    QString lower() const;
    QString upper() const;
    QString stripWhiteSpace() const;

    // Replaces the first occurrence of the lowest-numbered %1..%9 marker by a,
    // padded with blanks to |fieldWidth| (right-aligned when positive). With
    // no marker left, a blank and a are appended.
    QString arg(const QString& a, int fieldWidth = 0) const;
    QString arg(long n, int fieldWidth = 0) const;

    // Decimal integer, leading and trailing blanks allowed; *ok tells success.
    int toInt(bool* ok = nullptr) const;

    friend bool operator==(const QString& a, const QString& b) {
        return a.null == b.null && a.d == b.d;
    }
    friend bool operator==(const QString& a, const char* b) { return a == QString(b); }
    friend bool operator==(const char* a, const QString& b) { return QString(a) == b; }
    friend bool operator!=(const QString& a, const QString& b) { return !(a == b); }
    friend bool operator!=(const QString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const QString& b) { return !(a == b); }
    // Ordering by character code.
    friend bool operator<(const QString& a, const QString& b) { return a.d < b.d; }

    friend QString operator+(QString a, const QString& b) { return a += b; }
    friend QString operator+(QString a, const char* b) { return a += b; }
    friend QString operator+(const char* a, const QString& b) { return QString(a) += b; }

private:
    void changed() { cache.clear(); }

    std::u16string d;
    bool null = true;
    mutable std::string cache;
};
