/*
 * Pins down how strings tell null from empty, convert between bytes, UTF-8, UTF-16 and code
 * points, and are searched, cut, filled in and sorted. A byte string holds one byte per character,
 * so latin1() hands back the raw bytes, and many tests chain conversions through it. Two decoders
 * are held apart by their treatment of malformed input: fromUtf8() puts U+FFFD in place of a bad
 * byte, while bytesToText() keeps it as the Latin-1 character of the same value.
 */
#include "QString.h"

#include <gtest/gtest.h>

#include "QStringList.h"

TEST(QString, NullAndEmptyAreDistinct) {
    QString null;
    QString empty("");
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_NE(null, empty);
    EXPECT_TRUE(QString(static_cast<const char*>(nullptr)).isNull());
    EXPECT_STREQ(null.latin1(), "");
    // Appending anything to a null string makes it non-null.
    QString s;
    s += "";
    EXPECT_FALSE(s.isNull());
}

TEST(QString, EveryByteSurvivesLatin1RoundTrip) {
    std::string all;
    // Zero is left out because it would end the C string early. Character c therefore sits at
    // index c - 1, which is how 0xE9 is looked up below.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    const QString s = QString::fromLatin1(all.c_str());
    EXPECT_EQ(s.length(), 255);
    EXPECT_EQ(std::string(s.latin1()), all);
    EXPECT_EQ(s.at(0xE9 - 1), char16_t(0xE9));
    // Non-Latin-1 characters cannot be represented and come out as '?'.
    EXPECT_STREQ(QString::fromUtf8("a\xE2\x82\xAC").latin1(), "a?");
}

TEST(QString, Utf8DecodingAndEncoding) {
    // Malformed input yields one U+FFFD per byte, not one per sequence: the two bytes left of a
    // cut sequence give two, an encoded surrogate gives three. Decoding then resumes at the next
    // byte, so the x after a stray 0xE9 is kept.
    struct Case {
        const char* in;
        std::u16string expect;
    } cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xA5", u"\U0001F3A5"},
        {"bad\xE9x", u"bad\uFFFDx"},              // Latin-1 byte that is not UTF-8
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong encoding
        {"cut\xE2\x82", u"cut\uFFFD\uFFFD"},      // truncated at the end
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString::fromUtf8(c.in).utf16(), c.expect) << c.in;
    }
    EXPECT_EQ(QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x8E\xA5").utf8(),
              "caf\xC3\xA9 \xF0\x9F\x8E\xA5");
    // Display text of a Latin-1 path: its bytes read as UTF-8.
    const QString path = QString::fromLatin1("/m\xC3\xBAsica");
    EXPECT_EQ(QString::fromUtf8(path.latin1()).utf16(), u"/m\u00FAsica");
}

// Byte strings (one character per byte) read as text and typed text turned
// into bytes: what every file name goes through on its way to the screen and
// back to the system.
TEST(QString, BytesReadAsTextWhereTheyAreUtf8AndAsLatin1Elsewhere) {
    struct Case {
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"plain name.mp4", u"plain name.mp4"},
        {"caf\xC3\xA9.mp4", u"caf\u00E9.mp4"},
        {"\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", u"\u20AC \u65E5\u672C"},
        {"\xF0\x9F\x8E\xA5", u"\U0001F3A5"},
        {"caf\xE9.mp4", u"caf\u00E9.mp4"},                    // Latin-1 byte, not UTF-8
        {"caf\xE9/m\xC3\xBAsica", u"caf\u00E9/m\u00FAsica"},  // both kinds in one path
        {"\xC0\xAF", u"\u00C0\u00AF"},                        // overlong: two Latin-1 bytes
        {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},              // encoded surrogate
        {"cut\xE2\x82", u"cut\u00E2\u0082"},                  // sequence cut at the end
        {"\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},    // past U+10FFFF
        {"\x80\xC3\xA9\xBF", u"\u0080\u00E9\u00BF"},          // stray continuation bytes
    };
    for (const auto& c : cases) {
        const QString bytes = QString::fromLatin1(c.bytes);
        // Valid sequences are decoded even between bad bytes: 80 C3 A9 BF is four bytes but three
        // characters, with only the middle pair joined into U+00E9.
        const QString text = bytes.bytesToText();
        EXPECT_EQ(text.utf16(), c.text) << c.bytes;
        // The bytes themselves are not touched.
        EXPECT_EQ(std::string(bytes.latin1()), c.bytes);
    }
    // Null stays null and empty stays empty through the conversion.
    EXPECT_TRUE(QString().bytesToText().isNull());
    EXPECT_FALSE(QString("").bytesToText().isNull());
}

TEST(QString, TypedTextBecomesItsUtf8BytesAndReadsBackTheSame) {
    // The last entry straddles the Latin-1 limit: U+00FF would fit in one byte and U+0100 would
    // not, yet both must come out as two UTF-8 bytes.
    const std::u16string typed[] = {
        u"plain \"quoted\" name", u"m\u00FAsica\u20AC.mp4", u"\u65E5\u672C\u8A9E",
        u"\U0001F3A5 clip",       u"\u00FF\u0100",
    };
    for (const auto& t : typed) {
        const QString text = QString::fromUtf16(t);
        const QString bytes = text.textToBytes();
        // U+20AC becomes the three characters E2, 82 and AC, each within Latin-1, so latin1() can
        // represent them all.
        EXPECT_EQ(std::string(bytes.latin1()), text.utf8());  // no '?' for anything
        EXPECT_EQ(bytes.bytesToText(), text);
    }
    EXPECT_EQ(std::string(QString::fromUtf16(u"\u20AC").textToBytes().latin1()), "\xE2\x82\xAC");
    EXPECT_TRUE(QString().textToBytes().isNull());
}

TEST(QString, ComparisonWithEightBitStrings) {
    EXPECT_TRUE(QString("no") == "no");
    EXPECT_FALSE(QString("no ") == "no");
    EXPECT_FALSE(QString("No") == "no");
    EXPECT_TRUE(QString("yes") != "no");
    EXPECT_TRUE(QString::fromLatin1("\xE9") == "\xE9");
    // Equality keeps null and empty apart, although isEmpty() is true for both.
    EXPECT_FALSE(QString() == "");
    EXPECT_TRUE(QString("") == "");
}

TEST(QString, FindRevAndRemoveAsUsedForProgramDirectory) {
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {
        {"/a/b/prog", "/a/b/"}, {"./prog", "./"}, {"/prog", "/"}, {"prog", ""}, {"/a/b/", "/a/b/"},
    };
    for (const auto& c : cases) {
        QString s(c.path);
        // Searches backwards from the last character. In "/a/b/prog" the slash is at 4, so removal
        // starts at 5 and leaves "/a/b/". For "/a/b/" it starts at the very end and changes
        // nothing. "prog" has no slash and gives -1, so s becomes empty but not null.
        const int slash = s.findRev("/", -1, true);
        if (slash >= 0)
            s.remove(slash + 1, s.length());  // a count past the end removes to the end
        else
            s = "";
        EXPECT_EQ(s, c.dir) << c.path;
        EXPECT_FALSE(s.isNull());
    }
    EXPECT_EQ(QString("abcabc").findRev("bc"), 4);
    // The search goes back from index 3, so the match at 4 is passed over and the one at 1 is
    // found.
    EXPECT_EQ(QString("abcabc").findRev("bc", 3), 1);
    EXPECT_EQ(QString("abcabc").findRev("BC", -1, false), 4);
    EXPECT_EQ(QString("abcabc").findRev("BC", -1, true), -1);
    EXPECT_EQ(QString("").findRev("/"), -1);
    EXPECT_EQ(QString().findRev("/"), -1);
    // A start past the end leaves the string as it was.
    EXPECT_EQ(QString("abc").remove(5, 1), "abc");
    EXPECT_EQ(QString("abc").remove(0, 1), "bc");
}

TEST(QString, ArgFillsLowestMarkerOnce) {
    // The second argument is a minimum field width, and 0 adds no padding. Below, 4 pads "ab" on
    // the left and -4 pads it on the right.
    EXPECT_EQ(QString("<img src=%1/img/icon.png>").arg(QString("./"), 0),
              "<img src=.//img/icon.png>");
    // The lowest number wins, not the first position, so %1 is filled although %2 stands before
    // it.
    EXPECT_EQ(QString("%2 then %1").arg(QString("x")), "%2 then x");
    EXPECT_EQ(QString("%1 and %1").arg(QString("x")), "x and %1");
    // With no marker to fill, the argument is appended after a space.
    EXPECT_EQ(QString("none").arg(QString("x")), "none x");
    EXPECT_EQ(QString("[%1]").arg(QString("ab"), 4), "[  ab]");
    EXPECT_EQ(QString("[%1]").arg(QString("ab"), -4), "[ab  ]");
    EXPECT_EQ(QString("%1").arg(QString("")), "");
    EXPECT_EQ(QString("n=%1").arg(42L), "n=42");
}

TEST(QString, SlicingAndConversions) {
    const QString s("Hello World");
    EXPECT_EQ(s.left(5), "Hello");
    EXPECT_EQ(s.right(5), "World");
    EXPECT_EQ(s.mid(6), "World");
    EXPECT_EQ(s.mid(6, 2), "Wo");
    EXPECT_EQ(s.lower(), "hello world");
    EXPECT_EQ(QString("  x y \n").stripWhiteSpace(), "x y");
    bool ok = false;
    // Surrounding spaces are accepted, but a trailing letter or a value too large for int makes ok
    // false.
    EXPECT_EQ(QString(" 12 ").toInt(&ok), 12);
    EXPECT_TRUE(ok);
    QString("12a").toInt(&ok);
    EXPECT_FALSE(ok);
    QString("99999999999").toInt(&ok);
    EXPECT_FALSE(ok);
}

TEST(QStringList, SortsByCharacterCode) {
    // Order follows the character values: '#' is 0x23, '.' 0x2E, 'Z' 0x5A, 'a' 0x61, and 0xE9
    // comes last. Capitals thus precede small letters, and ".." precedes ".hidden" because '.' is
    // below 'h'.
    QStringList l{"alpha", "..", "Zeta", "#old", ".hidden", "\xE9t\xE9", "beta"};
    l.sort();
    QStringList expect{"#old", "..", ".hidden", "Zeta", "alpha", "beta", "\xE9t\xE9"};
    EXPECT_EQ(l, expect);
    EXPECT_EQ(QStringList({"a", "b"}).join(", "), "a, b");
}

TEST(QString, CodePointsRoundTrip) {
    // Eight code points but nine UTF-16 units, as U+1F3A5 needs a surrogate pair; toUcs4() has to
    // join the pair again.
    const std::u32string points = U"caf\u00E9 \U0001F3A5 \u20AC";
    EXPECT_EQ(QString::fromUcs4(points).toUcs4(), points);
    EXPECT_EQ(QString::fromUcs4(points).utf8(), "caf\xC3\xA9 \xF0\x9F\x8E\xA5 \xE2\x82\xAC");
    EXPECT_FALSE(QString::fromUcs4(U"").isNull());
}
