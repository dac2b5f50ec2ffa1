/*
 * Each test works in its own temporary directory, writes through WritePrivateProfileString and
 * checks either the raw bytes on disk or what the Get functions and ProfileFile read back. The
 * tests cover CRLF lines in new files, case-blind lookup, trimming and unquoting, edits that keep
 * every other byte, refused names and values that leave the file as it was, very long values,
 * UTF-8 and UTF-16LE files, number and list conversion, and skipping a write when nothing changed.
 */
#include "platform/ProfileIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as an empty array, so comparing it with expected bytes
    // fails instead of crashing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed ASSERT here returns only from this helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(ProfileIni, FirstWriteCreatesTheFileWithCrlfLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    ASSERT_TRUE(WritePrivateProfileString("Config", "Key", "1;2;", path));
    ASSERT_TRUE(WritePrivateProfileString("Config", "Other", "", path));
    ASSERT_TRUE(WritePrivateProfileString("File", "Path", "x", path));
    ASSERT_TRUE(WritePrivateProfileString("Config", "Late", "7", path));
    // "Late" goes to the end of the existing [Config] section, before [File], not to the end of
    // the file.
    EXPECT_EQ(readAll(path), QByteArray("[Config]\r\nKey=1;2;\r\nOther=\r\nLate=7\r\n[File]\r\nPath=x\r\n"));
}

TEST(ProfileIni, SectionsAndKeysMatchWithoutCaseAndValuesAreTrimmedAndUnquoted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The input has a comment, blanks around the key and value, a quoted value, a value with an
    // unclosed quote, and a second [config] section that differs only in case.
    writeAll(path, "; comment\n[CONFIG]\n  language = 4  \nQuoted=\"a b\"\nHalf=\"a\n[config]\nlanguage=9\n");
    EXPECT_EQ(GetPrivateProfileInt("Config", "Language", 255, path), 4);   // the first wins
    EXPECT_EQ(GetPrivateProfileString("config", "QUOTED", "", path), "a b");
    // An unclosed quote is not stripped; the value is kept as written.
    EXPECT_EQ(GetPrivateProfileString("config", "Half", "", path), "\"a");
    EXPECT_EQ(GetPrivateProfileString("config", "missing", "dflt", path), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("Nope", "Language", 255, path), 255);
}

TEST(ProfileIni, EditsKeepEveryOtherLineAndEachLineEnding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The input mixes CRLF and LF endings, and its last line has none. The expected bytes show
    // that the key keeps its own spelling ("language"), a new key goes before the blank line, and
    // only the unterminated last line gets a CRLF before "y=2" is appended.
    writeAll(path, "; mine\r\n[Config]\r\nlanguage=4\r\nUnknown=keep me\r\n\r\n[Other]\nx=1");
    ASSERT_TRUE(WritePrivateProfileString("config", "Language", "9", path));
    ASSERT_TRUE(WritePrivateProfileString("Config", "New", "n", path));
    ASSERT_TRUE(WritePrivateProfileString("Other", "y", "2", path));
    EXPECT_EQ(readAll(path),
              QByteArray("; mine\r\n[Config]\r\nlanguage=9\r\nUnknown=keep me\r\nNew=n\r\n\r\n[Other]\nx=1\r\ny=2\r\n"));
}

TEST(ProfileIni, RefusesNamesAndValuesThatCannotBeStoredAndLeavesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", path));
    // Every refused write below must leave these exact bytes.
    const QByteArray before = readAll(path);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "two\nlines", path));
    EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "v", path));
    EXPECT_FALSE(WritePrivateProfileString("S]", "k", "v", path));
    EXPECT_FALSE(WritePrivateProfileString("", "k", "v", path));
    EXPECT_EQ(readAll(path), before);
}

TEST(ProfileIni, VeryLongValuesAreReadAndWrittenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    QStringList entries;
    for (int i = 0; i < 40000; ++i)
        entries << QString::number(100000 + i);   // 280,000 characters
    // Each entry is six digits plus a ';', 7 characters, so 40000 entries make 280,000 characters
    // in one line.
    ASSERT_TRUE(WritePrivateProfileString("Config", "ScreenScope", JoinProfileList(entries), path));
    const QString back = GetPrivateProfileString("Config", "ScreenScope", "", path);
    EXPECT_GT(back.size(), 135200);
    EXPECT_EQ(SplitProfileList(back), entries);
}

TEST(ProfileIni, Utf8AndUtf16TextsRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The value holds non-ASCII characters and ends in ';', which must come back unchanged.
    const QString name = QString::fromUtf8("/home/用户/节目.pl;");
    ASSERT_TRUE(WritePrivateProfileString("File", "SavePath", name, path));
    EXPECT_EQ(GetPrivateProfileString("File", "SavePath", "", path), name);

    const QString wide = dir.filePath("w.ini");
    const QString text = QStringLiteral("[usr]\r\nCI=0\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    writeAll(wide, bytes);
    EXPECT_EQ(GetPrivateProfileInt("usr", "CI", 1, wide), 0);
    ASSERT_TRUE(WritePrivateProfileString("usr", "CI", "1", wide));
    // After the edit the file still starts with the FF FE mark, and its text is still UTF-16LE
    // ("[u" as "[\0u\0").
    EXPECT_TRUE(readAll(wide).startsWith(QByteArray("\xFF\xFE[\0u\0", 6)));
    EXPECT_EQ(GetPrivateProfileInt("usr", "CI", 5, wide), 1);
}

// Marks and lone surrogates inside a UTF-16 file are text like any other:
// they neither flip the byte order nor change on the way back.
TEST(ProfileIni, Utf16TextKeepsEveryUnitAsItIs)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (char16_t u : {char16_t(0xFFFE), char16_t(0xFEFF), char16_t(0xD8FF)})
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    bytes.append(QByteArray("\r\0\n\0", 4));
    // 26 bytes hold "[usr]\r\n" (7 units) and "CI=0\r\n" (6 units), two bytes per unit.
    bytes.append(QByteArray("[\0u\0s\0r\0]\0\r\0\n\0C\0I\0=\0" "0\0\r\0\n\0", 26));
    ProfileFile f;
    f.loadData(bytes);
    // Loading without any edit gives back every byte, the odd units included.
    EXPECT_EQ(f.bytes(), bytes);
    EXPECT_EQ(f.value("usr", "CI"), "0");
    ASSERT_TRUE(f.setValue("Config", "Fuzz", "1;2;"));
    ProfileFile again;
    again.loadData(f.bytes());
    EXPECT_EQ(again.value("config", "FUZZ"), "1;2;");
    // The new section is appended after the loaded bytes, so the original content stays as its
    // prefix.
    EXPECT_TRUE(again.bytes().startsWith(bytes));
}

TEST(ProfileIni, NumbersConvertFromLeadingDecimalDigits)
{
    EXPECT_EQ(ProfileTextToInt("12"), 12);
    EXPECT_EQ(ProfileTextToInt("  -7x"), -7);
    EXPECT_EQ(ProfileTextToInt("+3"), 3);
    EXPECT_EQ(ProfileTextToInt("abc"), 0);
    EXPECT_EQ(ProfileTextToInt(""), 0);
    // The parse stops at the 'x', so only the "0" counts.
    EXPECT_EQ(ProfileTextToInt("0x10"), 0);
    // Values beyond the int range saturate instead of wrapping.
    EXPECT_EQ(ProfileTextToInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(ProfileTextToInt("-99999999999999999999"), INT_MIN);
}

TEST(ProfileIni, ListsTakeALastEntryWithoutItsSemicolon)
{
    EXPECT_EQ(SplitProfileList("1;2;3;"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(SplitProfileList("1;2;3"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(SplitProfileList("5005;;5007"), QStringList({"5005", "", "5007"}));
    EXPECT_EQ(SplitProfileList(""), QStringList());
    EXPECT_EQ(SplitProfileList(";;"), QStringList({"", ""}));
    EXPECT_EQ(JoinProfileList({}), "");
    EXPECT_EQ(JoinProfileList({"a", "b"}), "a;b;");
}

TEST(ProfileIni, AnUnreadableFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub");   // a folder where the file should be
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", path));
}

TEST(ProfileIni, AFileThatHoldsTheTextAlreadyIsNotWrittenAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    const auto inode = [&] {
        struct stat st {};
        // A failed stat gives inode 0.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(WritePrivateProfileString("Config", "Language", "9", path));
    const ino_t first = inode();
    ASSERT_TRUE(WritePrivateProfileString("Config", "Language", "9", path));
    // Writing a value the file already holds leaves the same inode, so nothing was written. A real
    // change gives a new inode, so that write produced a new file rather than editing the old one
    // in place.
    EXPECT_EQ(inode(), first);
    ASSERT_TRUE(WritePrivateProfileString("Config", "Language", "4", path));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(readAll(path), QByteArray("[Config]\r\nLanguage=4\r\n"));
}
