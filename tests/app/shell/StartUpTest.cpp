/*
 * Tests the shell's start-up and quit path: the UI language rule, the app-folder helpers, and
 * CMainApp run against a temporary folder that holds language packs. Each start-up test builds an
 * Environment with testEnv and calls InitInstance and then ExitInstance, in that order. It then
 * checks the message boxes caught by MessageRecorder, the main window, and the config.ini and
 * usr.ini files left in the folder. Injected callbacks replace the raw-capability check, the admin
 * check and process launching, so restarts and elevation are seen without starting anything.
 * Failing inputs are covered too: packs that are missing, damaged or not files, and config files
 * that are too large or are replaced by folders.
 */
#include "ShellTestUtil.h"

#include "app/shell/AppHelpers.h"
#include "app/shell/InstanceChecker.h"
#include "app/shell/MainApp.h"
#include "app/shell/ShellLang.h"
#include "app/shell/SplashWnd.h"
#include "core/api/Core.h"
#include "support/HostilePaths.h"
#include "support/Screenshots.h"
#include "support/SeamScope.h"
#include "support/Widgets.h"

#include "platform/LangPack.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shell;

using namespace shelltest;

TEST(ChooseUiLanguage, EveryRowOfTheRule)
{
    // Automatic: Chinese of either script gives Simplified, anything else English.
    EXPECT_EQ(ChooseUiLanguage(255, 0x0804), 4);
    EXPECT_EQ(ChooseUiLanguage(255, 0x0404), 4);
    EXPECT_EQ(ChooseUiLanguage(255, 0x0C04), 4);
    EXPECT_EQ(ChooseUiLanguage(255, 0x7C04), 4);
    // Under automatic (255), any system code outside the Chinese ones, such as 0x0409 or 0x0407,
    // gives 9.
    EXPECT_EQ(ChooseUiLanguage(255, 0x0409), 9);
    EXPECT_EQ(ChooseUiLanguage(255, 0x0407), 9);
    // Below 255: 4 and 9 as they are, all else English.
    EXPECT_EQ(ChooseUiLanguage(4, 0x0409), 4);
    EXPECT_EQ(ChooseUiLanguage(9, 0x0804), 9);
    // 7 is below 255 but is neither 4 nor 9, so it falls to English whatever the system code is.
    EXPECT_EQ(ChooseUiLanguage(7, 0x0804), 9);
    EXPECT_EQ(ChooseUiLanguage(0, 0x0804), 9);
    // Zero and negative settings are handled like any other unknown value below 255.
    EXPECT_EQ(ChooseUiLanguage(-1, 0x0804), 9);
    // Above 255: only Traditional Chinese as it is.
    EXPECT_EQ(ChooseUiLanguage(0x7C04, 0x0409), 0x7C04);
    // 0x0804 is also above 255 but is not the one value passed through, so it becomes 9.
    EXPECT_EQ(ChooseUiLanguage(0x0804, 0x0804), 9);
    // Each of the three results maps to its own pack file name.
    EXPECT_EQ(LanguagePackFileName(4), "UI_CN.rcc");
    EXPECT_EQ(LanguagePackFileName(0x7C04), "UI_TW.rcc");
    EXPECT_EQ(LanguagePackFileName(9), "UI_EN.rcc");
}

TEST(AppHelpers, NamesAndFolders)
{
    // The folder ends in '/', so callers can append file names to it directly.
    EXPECT_TRUE(GetAppFolder().endsWith(u'/'));
    EXPECT_EQ(GetExeBaseName(), "shell_tests");
    EXPECT_EQ(IsProductBuild(), 0);
    // The version text must be four dot-separated numbers.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(GetFileVersionText()).hasMatch());
    QTemporaryDir dir;
    EXPECT_EQ(EnsureSubfolder(dir.path() + u'/', "userdata"), 1);
    // A second call on a folder that already exists still returns 1.
    EXPECT_EQ(EnsureSubfolder(dir.path() + u'/', "userdata"), 1);
    ASSERT_TRUE(writeFile(dir.filePath("file"), "x"));
    // A name already taken by a file gives 0 rather than a folder.
    EXPECT_EQ(EnsureSubfolder(dir.path() + u'/', "file"), 0);
}

namespace {

// Builds the default environment for every start-up test and passes the name through uniqueName.
// With userLangId 0x0409, automatic language resolves to 9. minimumSplashMs 0 keeps start-up from
// waiting. The raw-capability check passes, which avoids the elevation prompt, and startProcess
// reports success without launching anything.
CMainApp::Environment testEnv(const QString& folder, const char* name)
{
    CMainApp::Environment env;
    env.appFolder = folder;
    env.instanceName = uniqueName(name);
    env.userLangId = 0x0409;
    env.minimumSplashMs = 0;
    env.hasRawCapability = [] { return true; };
    env.startProcess = [](const QString&, const QStringList&) { return true; };
    return env;
}

} // namespace

TEST(StartUp, FirstStartShowsTheWindowCreatesFoldersAndWritesBothFiles)
{
    QTemporaryDir dir;
    const QString folder = folderWithPacks(dir);
    MessageRecorder messages;
    CCore core;
    CMainApp app(core, testEnv(folder, "first"));
    // InitInstance returns 1 when start-up succeeds and 0 when it stops.
    ASSERT_EQ(app.InitInstance(), 1);
    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.MainWindow()->isVisible());
    EXPECT_FALSE(app.MainWindow()->windowTitle().isEmpty());
    EXPECT_TRUE(app.InstanceChecker()->IsListening());
    // There is no config.ini here, so with userLangId 0x0409 the language comes out as 9.
    EXPECT_EQ(core.GetCurLang(), 9);
    for (const char* sub : {"userdata", "CADV", "UserRes"})
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(sub))).isDir()) << sub;
    EXPECT_TRUE(messages.texts.isEmpty());
    // Both files are written only by ExitInstance, so they are checked after it.
    app.ExitInstance();
    // Lines end in CRLF, and the Version section comes before Config.
    EXPECT_TRUE(readFile(dir.filePath("config.ini")).startsWith("[Version]\r\nVer=1\r\n[Config]\r\n"));
    EXPECT_EQ(readFile(dir.filePath("usr.ini")), "[usr]\r\nCI=1\r\nDefaultLedSize=3\r\nIsQuitNote=0\r\nIsSaveLED=1\r\n");
}

TEST(StartUp, AMissingPackEndsWithItsMessageAndWritesNothing)
{
    QTemporaryDir dir;
    // The config asks for language 4, so the pack needed is UI_CN.rcc, which is absent. The
    // unknown key and the File section let the check at the end compare bytes.
    const QByteArray mine = "[Config]\r\nLanguage=4\r\nMine=1\r\n[File]\r\nSavePath=/a.pl;\r\n";
    ASSERT_TRUE(writeFile(dir.filePath("config.ini"), mine));
    QFile::copy(builtPack("UI_EN.rcc"), dir.filePath("UI_EN.rcc"));   // not the chosen one
    MessageRecorder messages;
    CCore core;
    CMainApp app(core, testEnv(dir.path(), "nopack"));
    // Start-up stops before any window is made.
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_EQ(messages.texts, QStringList{"Unable to load resource DLL!"});
    EXPECT_EQ(app.MainWindow(), nullptr);
    app.ExitInstance();
    // A start that stopped writes nothing at quit, not even back the file it read.
    EXPECT_EQ(readFile(dir.filePath("config.ini")), mine);
    EXPECT_FALSE(QFile::exists(dir.filePath("usr.ini")));
}

TEST(StartUp, ADamagedPackFileIsRefused)
{
    QTemporaryDir dir;
    // A file with the right name but contents that are not a resource bundle gives the same
    // message as a missing one.
    ASSERT_TRUE(writeFile(dir.filePath("UI_EN.rcc"), "not a resource bundle"));
    ASSERT_TRUE(writeFile(dir.filePath("config.ini"), "[Config]\r\nLanguage=9\r\n"));
    MessageRecorder messages;
    CCore core;
    CMainApp app(core, testEnv(dir.path(), "badpack"));
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_EQ(messages.texts, QStringList{"Unable to load resource DLL!"});
    app.ExitInstance();
    EXPECT_EQ(readFile(dir.filePath("config.ini")), "[Config]\r\nLanguage=9\r\n");
}

TEST(StartUp, StartUpFilesThatAreNoFilesAreLeftAloneAndTheProgramStartsAndEnds)
{
    QTemporaryDir places;
    support::HostilePaths hostile(places.path(), QStringLiteral("file"));
    ASSERT_TRUE(hostile.ready());
    for (const auto& c : hostile.cases()) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = folderWithPacks(dir);
        ASSERT_TRUE(QDir().mkpath(dir.filePath("CADV")));
        // Each case puts the same kind of non-file at all three start-up paths.
        const QStringList files{dir.filePath("config.ini"), dir.filePath("usr.ini"), dir.filePath("CADV/PNDATA1")};
        for (const QString& f : files)
            ASSERT_TRUE(support::HostilePaths::placeAt(c, f));
        MessageRecorder messages;
        CCore core;
        CMainApp app(core, testEnv(folder, "hostile"));
        {
            // A reader that blocked would hold the test: let it go, and fail.
            support::ReleaseAfter watchdog(std::chrono::seconds(10), [&] { hostile.release(); });
            QElapsedTimer t;
            t.start();
            // Start-up still succeeds on defaults when none of the three paths can be read.
            EXPECT_EQ(app.InitInstance(), 1);
            app.ExitInstance();
            EXPECT_FALSE(watchdog.fired());
            // Prints the start-and-quit time for each case; nothing is asserted on it.
            std::printf("[ figures ] %s: start and end in %lld ms\n", c.what, static_cast<long long>(t.elapsed()));
        }
        // Started on the defaults, said so at start and at quit, and wrote
        // nothing over them.
        EXPECT_EQ(core.GetCurLang(), 9);
        const QString notAFile = QStringLiteral("\nThis is not a file but a folder, a device or a pipe. Nothing was read from it.\n");
        // Exactly two messages: one at start that covers both unreadable files, and one at quit.
        // PNDATA1 is never named.
        ASSERT_EQ(messages.texts.size(), 2);
        EXPECT_EQ(messages.texts[0],
                  files[0] + notAFile
                      + "The screens and settings of the last session were not opened from it. The file is left as "
                        "it is and is not written over.\n\n"
                      + files[1] + notAFile
                      + "Tavrelo's options could not be read from it; the defaults are used. The file is left "
                        "as it is and is not written over.");
        // Each file, and what is lost with it.
        EXPECT_EQ(messages.texts[1], "The settings could not be written to:\n" + files[0]
                                         + "\nAt the next start this session's screens and links will not be opened "
                                           "again.\n\nTavrelo's options could not be written to:\n"
                                         + files[1] + "\nAt the next start the options will be as they were before this session.");
        // Each path must still be a link to the case's target, which shows that quit did not
        // replace it with a written file.
        for (const QString& f : files)
            EXPECT_EQ(QFileInfo(f).symLinkTarget(), c.path) << f.toStdString();
    }
    // A language pack that is no file: the pack's message, at once.
    for (const auto& c : hostile.cases()) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(support::HostilePaths::placeAt(c, dir.filePath("UI_EN.rcc")));
        MessageRecorder messages;
        CCore core;
        // The folder is passed with a trailing '/', the form GetAppFolder gives.
        CMainApp app(core, testEnv(dir.path() + u'/', "hostilepack"));
        support::ReleaseAfter watchdog(std::chrono::seconds(10), [&] { hostile.release(); });
        EXPECT_EQ(app.InitInstance(), 0);
        app.ExitInstance();
        EXPECT_FALSE(watchdog.fired());
        EXPECT_EQ(messages.texts, QStringList{"Unable to load resource DLL!"});
    }
}

TEST(StartUp, AConfigTooLargeToReadIsSaidAndKeptAndALaterWriteFailureIsSaidAtQuit)
{
    QTemporaryDir dir;
    const QString folder = folderWithPacks(dir);
    const QString config = dir.filePath("config.ini");
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // qint64(20) << 30 is 21474836480 bytes, far above the 16 MB read limit. Resizing makes a
        // sparse file, so no disk space is used.
        ASSERT_TRUE(f.resize(qint64(20) << 30));   // sparse: nothing on the disk
    }
    {
        MessageRecorder messages;
        CCore core;
        CMainApp app(core, testEnv(folder, "sparse"));
        ASSERT_EQ(app.InitInstance(), 1);
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts[0].startsWith(config + "\nThe file is larger than 16 MB")) << messages.texts[0].toStdString();
        app.ExitInstance();
        // At quit only config.ini is reported: it was kept rather than written over, while usr.ini
        // was written.
        ASSERT_EQ(messages.texts.size(), 2);
        EXPECT_TRUE(messages.texts[1].contains(config));
        EXPECT_FALSE(messages.texts[1].contains("usr.ini"));
        // The oversized file is still exactly its old size.
        EXPECT_EQ(QFileInfo(config).size(), qint64(20) << 30);
    }
    // Read at start, but the folder is gone by the quit: said then.
    QFile::remove(config);
    MessageRecorder messages;
    CCore core;
    CMainApp app(core, testEnv(folder, "gone"));
    ASSERT_EQ(app.InitInstance(), 1);
    EXPECT_TRUE(messages.texts.isEmpty());
    // usr.ini is either removed or was never there, so its own write at quit can succeed.
    ASSERT_TRUE(QFile::remove(dir.filePath("usr.ini")) || !QFile::exists(dir.filePath("usr.ini")));
    // Making a folder with content inside it leaves a non-empty folder at the config path, so
    // writing config.ini fails at quit.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config.ini/x")));   // a folder now stands in its place
    app.ExitInstance();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(config));
    // The quit message names only the config file that failed.
    EXPECT_FALSE(messages.texts[0].contains("usr.ini"));
}

TEST(StartUp, ARestartClosesTheSingleInstanceSocketBeforeTheNewCopyStarts)
{
    QTemporaryDir dir;
    CMainApp::Environment env = testEnv(folderWithPacks(dir), "restart");
    int starts = 0;
    bool firstStillAnswered = true;
    const QString name = env.instanceName;
    // Records whether the first copy still answers on its instance name at the moment the new
    // process is launched.
    env.startProcess = [&](const QString& program, const QStringList& args) {
        ++starts;
        EXPECT_EQ(program, QCoreApplication::applicationFilePath());
        EXPECT_TRUE(args.isEmpty());
        // A fresh checker asks whether an instance with this name is listening.
        firstStillAnswered = CInstanceChecker(name).PreviousInstanceRunning();
        return true;
    };
    CCore core;
    CMainApp app(core, env);
    ASSERT_EQ(app.InitInstance(), 1);
    ASSERT_TRUE(CInstanceChecker(name).PreviousInstanceRunning());
    // The new language must reach config.ini before the relaunch.
    app.Settings().language = 4;   // what the language command does
    app.SetRestart(true);
    app.ExitInstance();
    EXPECT_EQ(starts, 1);
    // The socket was already closed when the new copy was launched.
    EXPECT_FALSE(firstStillAnswered);
    EXPECT_TRUE(readFile(dir.filePath("config.ini")).contains("\r\nLanguage=4\r\n"));
}

TEST(StartUp, MissingRawEthernetRightOffersAnElevatedRestart)
{
    QTemporaryDir dir;
    CMainApp::Environment env = testEnv(folderWithPacks(dir), "elevate");
    // LanEnabled=1 is what makes start-up need raw Ethernet.
    ASSERT_TRUE(writeFile(dir.filePath("config.ini"), "[Config]\r\nLanEnabled=1\r\nLanguage=9\r\n"));
    env.hasRawCapability = [] { return false; };
    env.isUserAdmin = [] { return 0; };
    QString started;
    env.startProcess = [&](const QString& program, const QStringList& args) {
        started = program + u' ' + args.join(u' ');
        return true;
    };
    {
        MessageRecorder cancel(QMessageBox::Cancel);
        CCore core;
        CMainApp app(core, env);
        // Cancel at the prompt goes on without raw Ethernet, and nothing is launched.
        EXPECT_EQ(app.InitInstance(), 1);   // goes on without raw Ethernet
        EXPECT_EQ(cancel.texts.size(), 1);
        app.ExitInstance();
        EXPECT_TRUE(started.isEmpty());
    }
    MessageRecorder ok(QMessageBox::Ok);
    CCore core;
    CMainApp app(core, env);
    // Ok ends start-up with 0 and sets both the restart and the elevate flags.
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_TRUE(app.Restart() && app.Elevate());
    app.ExitInstance();
    // The relaunch goes through pkexec env and ends with this program's path.
    EXPECT_TRUE(started.startsWith("pkexec env "));
    EXPECT_TRUE(started.endsWith(QCoreApplication::applicationFilePath()));
    // The config is still saved, so the elevated copy starts with raw Ethernet enabled.
    EXPECT_TRUE(readFile(dir.filePath("config.ini")).contains("\r\nLanEnabled=1\r\n"));
}

TEST(StartUp, TheSplashStaysTwoSecondsWhileTheEventLoopRuns)
{
    QTemporaryDir dir;
    CMainApp::Environment env = testEnv(folderWithPacks(dir), "splash");
    env.minimumSplashMs = 2000;
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    picture.save(&buf, "PNG");
    // Overrides the pack data for this id with a dark-blue PNG for the duration of the test.
    shell::setPackData(6268, png);
    int ticksWhileShown = 0;   // the loop turned while the splash was up
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (CurrentSplash() && CurrentSplash()->isVisible())
            ++ticksWhileShown;
    });
    // The timer fires only if the event loop is turning, so counting its ticks shows that
    // InitInstance did not block the loop while the splash was up.
    timer.start(50);
    CCore core;
    CMainApp app(core, env);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(app.InitInstance(), 1);
    // This is a lower bound only; a loaded machine makes the wait longer, never shorter.
    EXPECT_GE(clock.elapsed(), 2000);   // a minimum a loaded machine only lengthens
    EXPECT_GE(ticksWhileShown, 2);
    // The splash is gone once InitInstance returns.
    EXPECT_EQ(CurrentSplash(), nullptr);
    app.ExitInstance();
    // Clears the override so later tests see the built packs.
    shell::clearPackOverrides();
}

TEST(StartUp, EachOfTheThreePacksLoadsByTheLanguageRule)
{
    // 255 is automatic; the other three are explicit settings.
    for (int setting : {4, 0x7C04, 9, 255}) {
        QTemporaryDir dir;
        const QString folder = folderWithPacks(dir);
        ASSERT_TRUE(writeFile(dir.filePath("config.ini"), "[Config]\r\nLanguage=" + QByteArray::number(setting) + "\r\n"));
        MessageRecorder messages;
        CCore core;
        CMainApp::Environment env = testEnv(folder, "packs");
        env.userLangId = 0x0404;   // automatic on a Traditional Chinese system: Simplified
        CMainApp app(core, env);
        EXPECT_EQ(app.InitInstance(), 1) << setting;
        // Automatic resolves to 4 on this system code; explicit settings stay as they are.
        EXPECT_EQ(core.GetCurLang(), setting == 255 ? 4 : setting);
        EXPECT_TRUE(messages.texts.isEmpty()) << setting;
        app.ExitInstance();
        // The setting is saved as given, so 255 is not replaced by the 4 it resolved to.
        EXPECT_TRUE(readFile(dir.filePath("config.ini")).contains("\r\nLanguage=" + QByteArray::number(setting) + "\r\n"));
    }
}

// Only the options file cannot be written: the message names it and says the
// options, not the screens, are what the next start lacks.
TEST(StartUp, SettingsNotWrittenSayWhatIsLostForTheirFile)
{
    for (const auto& [setting, tag] : {std::pair{9, "en"}, std::pair{4, "cn"}, std::pair{0x7C04, "tw"}}) {
        QTemporaryDir dir;
        const QString folder = folderWithPacks(dir);
        ASSERT_TRUE(writeFile(dir.filePath("config.ini"), "[Config]\r\nLanguage=" + QByteArray::number(setting) + "\r\n"));
        QStringList texts;
        support::SeamScope seams;
        // Replaces the message box: it records the text and shows a real box so its screenshot can
        // be saved for each language tag.
        seams->messageBox = [&, tag = QString::fromLatin1(tag)](const spine::MessageRequest& r) {
            texts << r.text;
            QMessageBox box(r.icon, r.title, r.text, QMessageBox::Ok);
            box.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            EXPECT_TRUE(support::waitAtRest());
            EXPECT_TRUE(support::saveTitledScreenshot(box, QStringLiteral("shell"), QStringLiteral("settings_unwritten_") + tag));
            return QMessageBox::Ok;
        };
        CCore core;
        CMainApp app(core, testEnv(folder, "unwritten"));
        ASSERT_EQ(app.InitInstance(), 1);
        // Drops any start-up messages so only those from quit are counted.
        texts.clear();
        const QString usr = dir.filePath("usr.ini");
        QFile::remove(usr);
        // An empty folder now stands at the usr.ini path, so only that write fails while
        // config.ini can still be written.
        ASSERT_TRUE(QDir().mkdir(usr));
        // The expected text comes from the pack loaded for this language, with the path filled in.
        const QString expected = platform::langString(63401).arg(usr);
        // Fails the check if the looked-up text begins with a '%' placeholder rather than real
        // words.
        ASSERT_FALSE(expected.startsWith(u'%')) << tag;
        app.ExitInstance();
        ASSERT_EQ(texts.size(), 1) << tag;
        EXPECT_EQ(texts[0], expected) << tag;
    }
}

TEST(StartUp, ChineseGlyphsOfTheInterfaceComeFromThePacksFaceWhereItIsInstalled)
{
    const QFont before = QApplication::font();
    const QString latin = before.family();
    platform::setLangString(40000, QStringLiteral("DejaVu Serif"));   // installed with the program's fonts
    useInterfaceFace();
    // The pack's face comes after the current family, so Latin text keeps the old face and Chinese
    // glyphs fall to the pack's face.
    EXPECT_EQ(QApplication::font().families(), (QStringList{latin, QStringLiteral("DejaVu Serif")}));
    // A face that is not installed changes nothing; the next pack's face replaces the last.
    platform::setLangString(40000, QStringLiteral("No Such Face"));
    useInterfaceFace();
    // A face that is not installed leaves the font list unchanged.
    EXPECT_EQ(QApplication::font().families(), (QStringList{latin, QStringLiteral("DejaVu Serif")}));
    platform::setLangString(40000, QStringLiteral("DejaVu Sans Mono"));
    useInterfaceFace();
    // A new installed face replaces the last pack face rather than being added after it.
    EXPECT_EQ(QApplication::font().families(), (QStringList{latin, QStringLiteral("DejaVu Sans Mono")}));
    // Restores the font and clears the pack so later tests start from the same state.
    QApplication::setFont(before);
    platform::clearLangPack();
}
