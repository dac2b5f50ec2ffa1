/*
 * Drives the shell's config.ini and usr.ini readers and writers through a per-test temporary
 * folder. Each test writes a file by hand and loads it into a CCore and a ShellSettings with
 * LoadConfigIni and LoadUsrIni, then checks what was taken. Most tests then save with
 * SaveConfigIni and SaveUsrIni and compare the bytes written back. The colour threshold is a
 * static in CCore rather than part of either object, so the fixture pins it to 128 around every
 * test. Refused link entries come back through an optional list, which RefusedEntriesMessage turns
 * into a warning in each language pack.
 */
#include "ShellTestUtil.h"

#include "app/controls/MessageBox.h"
#include "app/shell/ConfigFiles.h"
#include "core/api/Core.h"
#include "platform/LangPack.h"
#include "support/ModalRunner.h"
#include "support/Screenshots.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;

using namespace shelltest;

namespace {

// The exact bytes a first start writes: CRLF endings, lists closed by ';' or left empty, Language
// at 255, and Threshold at 128, which is the value the fixture puts in the core.
const QByteArray kFreshConfig =
    "[Version]\r\nVer=1\r\n"
    "[Config]\r\nSerialPortEnabled=1\r\nLanEnabled=0\r\nWanEnabled=0\r\nSingleScreen=1\r\n"
    "ScreenScope=1;\r\nUserSerial=\r\nIgnoreSerial=\r\nIgnoreAdapter=\r\nRetrievePort=8080;\r\nIgnorePort=\r\n"
    "CloseByTray=0\r\nLanguage=255\r\nAutoRetrieve=1\r\nThreshold=128\r\n"
    "[File]\r\nSavePath=\r\n"
    "[CommInfo]\r\nCommmode=\r\nSerialport=\r\nBaudrate=\r\nAdapter=\r\nMac=\r\nDhcpEnable=\r\nUsedomain=\r\n"
    "Addr=\r\nPort=\r\n";
// usr.ini as written from a default ShellSettings: the same four keys, in this order, are expected
// from every save of it.
const QByteArray kFreshUsr = "[usr]\r\nCI=1\r\nDefaultLedSize=3\r\nIsQuitNote=0\r\nIsSaveLED=1\r\n";

// Shared by every test below: gtest builds a fresh fixture, and so a fresh QTemporaryDir, per
// test, and the static threshold goes back to 128 on both sides so a test that loads Threshold=77
// or 0 cannot leak into the next.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override { CCore::SetColorThreshold(128); }
    void TearDown() override { CCore::SetColorThreshold(128); }
    // Every file a test touches lives in its own temporary folder, so no test reads another's
    // config.ini.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

} // namespace

// With neither file present the loads leave the defaults untouched, and saving then creates both
// files byte for byte.
TEST_F(ConfigFiles, FirstStartWritesExactlyTheDefaultFiles)
{
    CCore core;
    ShellSettings s;
    LoadConfigIni(core, s, path("config.ini"));
    LoadUsrIni(s, path("usr.ini"));
    EXPECT_EQ(s, ShellSettings{});
    ASSERT_TRUE(SaveConfigIni(core, s, path("config.ini")));
    ASSERT_TRUE(SaveUsrIni(s, path("usr.ini")));
    EXPECT_EQ(readFile(path("config.ini")), kFreshConfig);
    EXPECT_EQ(readFile(path("usr.ini")), kFreshUsr);
}

TEST_F(ConfigFiles, ASecondStartReadsEverythingBackUnchanged)
{
    // Every key is away from its default, lists hold several entries, one path is not ASCII, and
    // lines end in CRLF, so the round trip below must reproduce all of it exactly.
    const QByteArray config =
        "[Version]\r\nVer=1\r\n"
        "[Config]\r\nSerialPortEnabled=0\r\nLanEnabled=1\r\nWanEnabled=1\r\nSingleScreen=0\r\n"
        "ScreenScope=2;7;254;\r\nUserSerial=ttyUSB3;/dev/pts/4;\r\nIgnoreSerial=ttyS0;\r\nIgnoreAdapter=1;3;\r\n"
        "RetrievePort=5005;8080;\r\nIgnorePort=21;\r\nCloseByTray=1\r\nLanguage=31748\r\nAutoRetrieve=0\r\n"
        "Threshold=77\r\n"
        "[File]\r\nSavePath=/home/u/a.pl;/home/u/节目 b.pl;\r\n"
        "[CommInfo]\r\nCommmode=0;2;\r\nSerialport=3;1;\r\nBaudrate=9600;57600;\r\nAdapter=0;1;\r\n"
        "Mac=00-11-22-33-44-55;FFFFFFFFFFFF;\r\nDhcpEnable=1;0;\r\nUsedomain=0;1;\r\nAddr=192.168.1.9;led.example;\r\n"
        "Port=5005;5200;\r\n";
    const QByteArray usr = "[usr]\r\nCI=0\r\nDefaultLedSize=2\r\nIsQuitNote=1\r\nIsSaveLED=0\r\n";
    ASSERT_TRUE(writeFile(path("config.ini"), config));
    ASSERT_TRUE(writeFile(path("usr.ini"), usr));
    CCore core;
    ShellSettings s;
    LoadConfigIni(core, s, path("config.ini"));
    LoadUsrIni(s, path("usr.ini"));
    // Language is read as a decimal number: 31748 = 0x7C04.
    EXPECT_EQ(s.language, 0x7C04);
    EXPECT_EQ(s.screens.savePath, QStringList({"/home/u/a.pl", QString::fromUtf8("/home/u/节目 b.pl")}));
    EXPECT_EQ(s.screens.port, (std::vector<std::uint16_t>{5005, 5200}));
    EXPECT_EQ(core.IsLanEnabled(), 1);
    // Threshold goes to the core's static threshold, not to ShellSettings.
    EXPECT_EQ(CCore::GetColorThreshold(), 77u);
    ASSERT_TRUE(SaveConfigIni(core, s, path("config.ini")));
    ASSERT_TRUE(SaveUsrIni(s, path("usr.ini")));
    EXPECT_EQ(readFile(path("config.ini")), config);
    EXPECT_EQ(readFile(path("usr.ini")), usr);
}

// Known keys are rewritten with what was read, while unknown keys, unknown sections and comments
// stay where they were, in the file's own key case.
TEST_F(ConfigFiles, HandEditedFilesReadWithDefaultsAndKeepUnknownKeysOnSave)
{
    // LF lines, odd case, blanks, a comment, unknown keys, missing keys, bad numbers.
    const QByteArray config = "; my notes\n[config]\nlanguage = abc\nLANENABLED=1x\nMine=keep\n"
                              "ScreenScope=1;2;3\n\n[Extra]\nx=1\n";
    ASSERT_TRUE(writeFile(path("config.ini"), config));
    ASSERT_TRUE(writeFile(path("usr.ini"), "[USR]\r\nDefaultLedSize=0\r\nCI=\r\n"));
    CCore core;
    ShellSettings s;
    LoadConfigIni(core, s, path("config.ini"));
    LoadUsrIni(s, path("usr.ini"));
    EXPECT_EQ(s.language, 0);        // malformed: 0
    EXPECT_EQ(core.IsLanEnabled(), 1);
    EXPECT_EQ(s.autoRetrieve, 1);    // missing: default
    // DefaultLedSize=0 comes up to 1, the lowest size, as 9 comes down to 3 in the next test.
    EXPECT_EQ(s.defaultLedSize, 1);
    // An empty CI reads as 0, not as its default of 1.
    EXPECT_EQ(s.ci, 0);
    // The array handed out by GetScreenScope goes back through ReleaseScreenScope once the checks
    // are done.
    CUniqueArray<int>* scope = core.GetScreenScope();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->GetSize(), 3);   // the last entry needs no ";"
    EXPECT_EQ((*scope)[0], 1);
    EXPECT_EQ((*scope)[1], 2);
    EXPECT_EQ((*scope)[2], 3);
    CCore::ReleaseScreenScope(scope);

    ASSERT_TRUE(SaveConfigIni(core, s, path("config.ini")));
    const QByteArray out = readFile(path("config.ini"));
    // The spaces around '=' go, 'abc' is written as 0, '1x' as 1, and the scope list gains its
    // closing ';'.
    EXPECT_TRUE(out.startsWith("; my notes\n[config]\nlanguage=0\nLANENABLED=1\nMine=keep\nScreenScope=1;2;3;\n"));
    EXPECT_TRUE(out.contains("\n[Extra]\nx=1\n"));
    // Threshold was not in the file; the save adds it with the 128 the fixture set.
    EXPECT_TRUE(out.contains("\nThreshold=128\n"));
    EXPECT_FALSE(out.contains('\r'));   // the file's own line endings
}

TEST_F(ConfigFiles, LedSizeIsClampedAndCrlfFilesRead)
{
    ASSERT_TRUE(writeFile(path("usr.ini"), "[usr]\r\nDefaultLedSize=9\r\nIsSaveLED=0\r\n"));
    ShellSettings s;
    LoadUsrIni(s, path("usr.ini"));
    // 9 is past the largest size and is clamped to 3.
    EXPECT_EQ(s.defaultLedSize, 3);
    EXPECT_EQ(s.isSaveLED, 0);
}

TEST_F(ConfigFiles, ValuesOutsideTheirRangeAreReadIntoItAndWrittenBackSo)
{
    ASSERT_TRUE(writeFile(path("usr.ini"), "[usr]\r\nCI=-3\r\nDefaultLedSize=-7\r\nIsQuitNote=99\r\nIsSaveLED=-5\r\n"));
    ASSERT_TRUE(writeFile(path("config.ini"),
                          "[Config]\r\nCloseByTray=-2\r\nAutoRetrieve=40\r\nThreshold=-99999999999\r\n"));
    CCore core;
    ShellSettings s;
    EXPECT_EQ(LoadUsrIni(s, path("usr.ini")), platform::FileRead::Ok);
    EXPECT_EQ(LoadConfigIni(core, s, path("config.ini")), platform::FileRead::Ok);
    // Checks are on or off, as the dialog shows them: any value but 0 was on.
    EXPECT_EQ(s.ci, 1);
    // -7 is below the range and becomes 1, as 0 does.
    EXPECT_EQ(s.defaultLedSize, 1);
    EXPECT_EQ(s.isQuitNote, 1);
    EXPECT_EQ(s.isSaveLED, 1);
    EXPECT_EQ(s.closeByTray, 1);
    EXPECT_EQ(s.autoRetrieve, 1);
    // -99999999999 lies below zero and beyond any int, and still reads as threshold 0.
    EXPECT_EQ(CCore::GetColorThreshold(), 0u);
    ASSERT_TRUE(SaveUsrIni(s, path("usr.ini")));
    ASSERT_TRUE(SaveConfigIni(core, s, path("config.ini")));
    // The written-back file holds the values as taken, not as first written.
    EXPECT_EQ(readFile(path("usr.ini")), "[usr]\r\nCI=1\r\nDefaultLedSize=1\r\nIsQuitNote=1\r\nIsSaveLED=1\r\n");
    const QByteArray config = readFile(path("config.ini"));
    EXPECT_TRUE(config.contains("\r\nCloseByTray=1\r\n"));
    EXPECT_TRUE(config.contains("\r\nThreshold=0\r\n"));

    // A file that is there but cannot be read says why and changes nothing.
    ASSERT_TRUE(QDir().mkpath(path("folder.ini")));
    ShellSettings untouched;
    // With a directory at the path, both loads report NotAFile and neither one changes the
    // settings it was given.
    EXPECT_EQ(LoadUsrIni(untouched, path("folder.ini")), platform::FileRead::NotAFile);
    EXPECT_EQ(LoadConfigIni(core, untouched, path("folder.ini")), platform::FileRead::NotAFile);
    EXPECT_EQ(untouched, ShellSettings{});
}

// Link modes, ports and flags outside their limits are not taken: each
// takes the default (a new screen's, in the open-screen lists; the core's
// own, for its flags; none, in a search list) and is named with its key, its
// screen and its text. The file is written back with what was taken.
TEST_F(ConfigFiles, LinkValuesOutsideTheirLimitsTakeTheDefaultAndAreNamed)
{
    // One case: the file's text, the entry expected in the rewritten file, and the refusals in
    // order, each with its key, its one-based screen index (0 outside the per-screen lists), the
    // text found and the value taken.
    struct Row {
        QByteArray written;     // the file's one entry
        QByteArray writtenBack; // that entry as the file is written again
        QList<RefusedEntry> refused;
    };
    // Ports at 70000, 0 and -1 take 8080; link modes at 2147483647 and -1 take 0; a refused
    // RetrievePort entry is dropped rather than replaced; the last row, being in range, refuses
    // nothing.
    const Row rows[] = {
        {"[CommInfo]\r\nPort=70000;5005;0;-1;\r\n", "\r\nPort=8080;5005;8080;8080;\r\n",
         {{"Port", 1, "70000", "8080"}, {"Port", 3, "0", "8080"}, {"Port", 4, "-1", "8080"}}},
        // The last entry without its ";" is read, not replaced.
        {"[CommInfo]\r\nPort=5005;;5007\r\n", "\r\nPort=5005;8080;5007;\r\n", {{"Port", 2, "", "8080"}}},
        {"[CommInfo]\r\nCommmode=2147483647;2;-1;1;\r\n", "\r\nCommmode=0;2;0;1;\r\n",
         {{"Commmode", 1, "2147483647", "0"}, {"Commmode", 3, "-1", "0"}}},
        {"[CommInfo]\r\nDhcpEnable=1;256;\r\n", "\r\nDhcpEnable=1;0;\r\n", {{"DhcpEnable", 2, "256", "0"}}},
        {"[CommInfo]\r\nUsedomain=2;0;\r\n", "\r\nUsedomain=0;0;\r\n", {{"Usedomain", 1, "2", "0"}}},
        {"[Config]\r\nWanEnabled=7\r\n", "\r\nWanEnabled=0\r\n", {{"WanEnabled", 0, "7", "0"}}},
        {"[Config]\r\nSerialPortEnabled=-1\r\n", "\r\nSerialPortEnabled=1\r\n", {{"SerialPortEnabled", 0, "-1", "1"}}},
        {"[Config]\r\nRetrievePort=5005;70000;\r\n", "\r\nRetrievePort=5005;\r\n", {{"RetrievePort", 0, "70000", ""}}},
        {"[Config]\r\nSingleScreen=0\r\n", "\r\nSingleScreen=0\r\n", {}},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(writeFile(path("config.ini"), row.written));
        // A fresh core and fresh settings for each row, so that one row's refusals and values do
        // not carry into the next.
        CCore core;
        ShellSettings s;
        QList<RefusedEntry> refused;
        EXPECT_EQ(LoadConfigIni(core, s, path("config.ini"), &refused), platform::FileRead::Ok);
        // The row's file text is printed on failure to tell the rows apart.
        EXPECT_EQ(refused, row.refused) << row.written.toStdString();
        ASSERT_TRUE(SaveConfigIni(core, s, path("config.ini")));
        EXPECT_TRUE(readFile(path("config.ini")).contains(row.writtenBack)) << row.written.toStdString();
    }
}

// The start names refused entries in the operator's language: each one
// replaced, or left out where a list takes none in its place.
TEST_F(ConfigFiles, RefusedEntriesAreNamedAsReplacedOrLeftOutInEachLanguage)
{
    // Three refusals: an IgnorePort entry left out of its search list, and a link mode and a port
    // each replaced.
    ASSERT_TRUE(writeFile(path("config.ini"), "[Config]\r\nIgnorePort=99999;\r\n[CommInfo]\r\nCommmode=7;\r\nPort=0;\r\n"));
    CCore core;
    ShellSettings s;
    QList<RefusedEntry> refused;
    ASSERT_EQ(LoadConfigIni(core, s, path("config.ini"), &refused), platform::FileRead::Ok);
    ASSERT_EQ(refused.size(), 3);
    for (const char* pack : {"UI_EN.rcc", "UI_CN.rcc", "UI_TW.rcc"}) {
        SCOPED_TRACE(pack);
        QString error;
        ASSERT_TRUE(platform::loadLangPack(builtPack(pack), &error)) << error.toStdString();
        const QString text = RefusedEntriesMessage(refused, path("config.ini"));
        const QStringList lines = text.split(u'\n');
        // Five lines, where lines[1] is the heading and lines[2] is the IgnorePort entry.
        ASSERT_EQ(lines.size(), 5) << text.toStdString();
        // The left-out entry's line is language string 63365 filled with the key and the text that
        // was read.
        EXPECT_EQ(lines[2], platform::langString(63365).arg(QStringLiteral("IgnorePort"), QStringLiteral("99999")));
        // The heading speaks of both.
        EXPECT_TRUE(lines[1].contains(QRegularExpression(QStringLiteral("replaced or left out|替换或略去|替換或略去"))))
            << lines[1].toStdString();
        QString shown;
        // Answers the warning once it is modal: keeps its text, saves a screenshot and closes it
        // with Return.
        support::ModalRunner answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            EXPECT_TRUE(support::saveScreenshot(*box, QStringLiteral("shell"),
                                                QStringLiteral("config_refused_") + QString::fromLatin1(pack).mid(3, 2).toLower()));
            QTest::keyClick(box, Qt::Key_Return);
        });
        controls::MessageBox::notice(nullptr, text, QMessageBox::Warning);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(shown, text);
    }
    // Later tests start with no pack loaded.
    platform::clearLangPack();
}

// 3000 paths of about sixty bytes each make a single SavePath value; every entry must survive a
// load, a save and a second load into a new core.
TEST_F(ConfigFiles, ValuesLongerThanTheOldReadBufferLoseNoEntry)
{
    QString paths;
    QStringList expected;
    for (int i = 0; i < 3000; ++i) {
        const QString p = QStringLiteral("/home/operator/screens/a very long folder name/screen %1.pl").arg(i);
        expected << p;
        paths += p + u';';
    }
    // Guards the data itself: the test proves nothing unless the value is really this long.
    ASSERT_GT(paths.toUtf8().size(), 135200);
    ASSERT_TRUE(writeFile(path("config.ini"), "[File]\r\nSavePath=" + paths.toUtf8() + "\r\n"));
    CCore core;
    ShellSettings s;
    LoadConfigIni(core, s, path("config.ini"));
    EXPECT_EQ(s.screens.savePath, expected);
    ASSERT_TRUE(SaveConfigIni(core, s, path("config.ini")));
    ShellSettings again;
    CCore core2;
    LoadConfigIni(core2, again, path("config.ini"));
    EXPECT_EQ(again.screens.savePath, expected);
}

// Lists keep their own lengths: three paths and one port are neither padded nor cut to match, and
// an absent Commmode stays empty.
TEST_F(ConfigFiles, ListsOfDifferentLengthsStayAsRead)
{
    ASSERT_TRUE(writeFile(path("config.ini"), "[File]\r\nSavePath=a.pl;b.pl;c.pl;\r\n[CommInfo]\r\nPort=5005;\r\n"));
    CCore core;
    ShellSettings s;
    LoadConfigIni(core, s, path("config.ini"));
    EXPECT_EQ(s.screens.savePath.size(), 3);
    EXPECT_EQ(s.screens.port, (std::vector<std::uint16_t>{5005}));
    EXPECT_TRUE(s.screens.commMode.empty());
}

// Search lists keep the operator's removals: ScreenScope=5; is not merged with the default 1, an
// empty RetrievePort stays empty instead of taking 8080, and 70000 is dropped from IgnorePort.
TEST_F(ConfigFiles, RemovedDefaultSearchEntriesStayRemoved)
{
    ASSERT_TRUE(writeFile(path("config.ini"),
                          "[Config]\r\nScreenScope=5;\r\nRetrievePort=\r\nIgnorePort=70000;21;\r\n"));
    CCore core;
    ShellSettings s;
    LoadConfigIni(core, s, path("config.ini"));
    ASSERT_TRUE(SaveConfigIni(core, s, path("config.ini")));
    const QByteArray out = readFile(path("config.ini"));
    EXPECT_TRUE(out.contains("\r\nScreenScope=5;\r\n"));
    EXPECT_TRUE(out.contains("\r\nRetrievePort=\r\n"));
    EXPECT_TRUE(out.contains("\r\nIgnorePort=21;\r\n"));   // no port number wraps into another
}
