// Document and workbook import through the office program: real conversions
// (the test makes its .doc and .xls with the office program itself), the
// failure messages, and the clean-up of a conversion that does not finish.
#include "SheetFixtures.h"
#include "../PanelTestUtil.h"
#include "app/panels/import/DocumentConverter.h"
#include "app/panels/import/FlatSheetReader.h"
#include "app/panels/import/SheetToGrid.h"
#include "app/panels/import/SpreadsheetSource.h"
#include "grid/RealGrid.h"
#include "platform/RtfReader.h"
#include "support/HostilePaths.h"
#include "support/LangPackScope.h"
#include "support/SeamScope.h"
#include "support/Widgets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <csignal>

using namespace panels;

namespace {

// The office program is found by searching PATH for its executable; tests that need a real
// conversion skip when it is absent.
bool haveOffice() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

// Converts with the office program directly, as a user's other tools would.
QString makeWithOffice(const QTemporaryDir& dir, const QString& source, const QString& format)
{
    // The profile given by -env:UserInstallation lives inside dir. So each conversion gets a fresh
    // profile of its own, removed with the temporary folder.
    QProcess p;
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("fixture-profile"))).toString(),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
             dir.path(), source});
    // Waits up to two minutes; a run that takes longer or fails leaves no output file behind.
    p.waitForFinished(120000);
    // The output is named from the source's complete base name and the format: "letter 2.fodt"
    // converted to doc gives "letter 2.doc". An empty string means nothing was written.
    const QString out = dir.filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + format);
    return QFileInfo::exists(out) ? out : QString();
}

// ASSERT_TRUE in this void helper ends only the helper when the open fails; the calling test goes
// on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A workbook read both ways: the office program's own reading of it, as it
// writes its values to a text file, and its first column as the grid shows
// it after the import.
struct Readings {
    // theirs holds each non-empty CSV line of the office program, trimmed and with quotes removed.
    // ours holds grid column 1 from row 1 to the sheet's row count. The two line up only for a
    // one-column workbook.
    QStringList theirs, ours;
};
// The CSV is made first, then the workbook is opened through OfficeSpreadsheetSource, which
// answers with a loaded or failed signal. A missing CSV, a timeout, or anything but exactly one
// loaded signal records a failure and returns what was gathered so far.
Readings readBothWays(const QString& book)
{
    Readings r;
    QTemporaryDir ownDir;
    QFile own(makeWithOffice(ownDir, book, QStringLiteral("csv")));
    if (!own.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the office program wrote no text of " << book.toStdString();
        return r;
    }
    for (const QString& line : QString::fromUtf8(own.readAll()).split(u'\n', Qt::SkipEmptyParts))
        r.theirs << line.trimmed().remove(u'"');
    OfficeSpreadsheetSource source;
    QSignalSpy loaded(&source, &SpreadsheetSource::loaded);
    QSignalSpy failed(&source, &SpreadsheetSource::failed);
    SheetData sheet;
    // The slot copies the sheet when loaded fires; the spies only count signals.
    QObject::connect(&source, &SpreadsheetSource::loaded, [&](const SheetData& s) { sheet = s; });
    source.open(book);
    // qWaitFor returns false after 120 seconds with neither signal.
    if (!QTest::qWaitFor([&] { return loaded.count() + failed.count() > 0; }, 120000) || loaded.count() != 1) {
        ADD_FAILURE() << "the import of " << book.toStdString() << " failed";
        return r;
    }
    grid::CRealGrid g;
    g.ResetToDefault();
    applySheetToGrid(sheet, g);
    // Row 0 is the header row, so data starts at row 1.
    for (int row = 1; row <= sheet.rows; ++row)
        r.ours << QString::fromStdU16String(g.GetCellText(1, row));
    return r;
}

// The seams member is built before the constructor body runs, so the office program path can be
// set on it there. Tests use this scope to point both converters at a program they choose.
struct ProgramScope {
    explicit ProgramScope(const QString& p) { seams->officeProgram = p; }
    support::SeamScope seams;
};

} // namespace

TEST(OfficeImport, ConvertsAWordDocumentToRtf)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    QTemporaryDir dir;
    // With a field that shows the document's file name.
    const QString fodt = dir.filePath(QStringLiteral("letter 2.fodt"));
    // The first field asks for the name with its extension, the second for the full path.
    writeFile(fodt, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
                    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
                    "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
                    "<text:p>Hello world, from <text:file-name text:display=\"name-and-extension\">x</text:file-name>"
                    "</text:p><text:p>Kept at <text:file-name text:display=\"full\">x</text:file-name></text:p>"
                    "</office:text></office:body></office:document>");
    // The .doc is made by the office program from the .fodt and then moved into the folder with
    // braces and non-ASCII characters.
    const QString made = makeWithOffice(dir, fodt, QStringLiteral("doc"));
    ASSERT_FALSE(made.isEmpty());
    // In a folder whose name RTF holds in escapes: the full path shows it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Brief {Ünï} 文件")));
    const QString doc = dir.filePath(QStringLiteral("Brief {Ünï} 文件/letter 2.doc"));
    // After the move, the full-path field is expected to show the new place, not where the .doc
    // was made.
    ASSERT_TRUE(QFile::rename(made, doc));

    OfficeDocumentConverter converter;
    QSignalSpy done(&converter, &DocumentConverter::converted);
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    converter.convert(doc);
    // The work folder already exists when convert returns, before any signal arrives.
    const QString work = converter.conversion().workFolder();
    EXPECT_TRUE(QFileInfo::exists(work));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() + failed.count() > 0; }, 120000));
    // On failure, the message of the failed signal is printed with the assertion.
    ASSERT_EQ(done.count(), 1) << (failed.isEmpty() ? "" : failed.first().first().toString().toStdString());
    const QByteArray out = done.first().first().toByteArray();
    EXPECT_TRUE(out.startsWith("{\\rtf"));
    EXPECT_TRUE(out.contains("Hello"));
    EXPECT_TRUE(out.contains("world"));
    // The name field must read "letter 2.doc", and neither "source.doc" nor the work folder's path
    // may appear anywhere in the RTF.
    EXPECT_TRUE(out.contains("letter 2.doc")) << out.constData();
    EXPECT_FALSE(out.contains("source.doc"));
    EXPECT_FALSE(out.contains(work.toUtf8())) << "the copy's folder";
    QTextDocument read;
    // Reading the RTF back decodes its escapes, so the folder's braces and non-ASCII characters
    // compare as plain text.
    ASSERT_TRUE(platform::readRtf(out, &read));
    EXPECT_TRUE(read.toPlainText().contains(QStringLiteral("Kept at ") + QFileInfo(doc).absoluteFilePath()))
        << read.toPlainText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(work)); // the temporary folder is gone
}

TEST(OfficeImport, ReadsAWorkbookWithEveryProperty)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    QTemporaryDir dir;
    const QString fods = dir.filePath(QStringLiteral("book.fods"));
    writeFile(fods, sheetfixtures::richSheet());
    // The rich fixture goes out as .xls, so the import reads a workbook the office program wrote
    // rather than the flat XML.
    const QString xls = makeWithOffice(dir, fods, QStringLiteral("xls"));
    ASSERT_FALSE(xls.isEmpty());

    OfficeSpreadsheetSource source;
    QSignalSpy loaded(&source, &SpreadsheetSource::loaded);
    QSignalSpy failed(&source, &SpreadsheetSource::failed);
    SheetData sheet;
    QObject::connect(&source, &SpreadsheetSource::loaded, [&](const SheetData& s) { sheet = s; });
    source.open(xls);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() + failed.count() > 0; }, 120000));
    ASSERT_EQ(loaded.count(), 1);
    ASSERT_EQ(sheet.rows, 3);
    ASSERT_EQ(sheet.columns, 3);
    const SheetCell& title = sheet.at(0, 0);
    EXPECT_EQ(title.text, u"Title");
    EXPECT_EQ(title.rowSpan, 2);
    EXPECT_EQ(title.colSpan, 2);
    EXPECT_TRUE(title.font.bold);
    EXPECT_EQ(title.align, SheetAlign::Centre);
    EXPECT_EQ(title.top, SheetLine::Continuous);
    EXPECT_EQ(title.right, SheetLine::Continuous);
    const SheetCell& number = sheet.at(2, 0);
    EXPECT_EQ(sheetCellText(number), u"1234");
    EXPECT_TRUE(number.font.italic);
    EXPECT_EQ(int(number.font.size), 14);
    EXPECT_EQ(number.align, SheetAlign::Right);
    EXPECT_EQ(sheet.at(2, 1).align, SheetAlign::Left);
    // The workbook format keeps the line under it (not its double look).
    EXPECT_NE(sheet.at(2, 1).bottom, SheetLine::None);
    EXPECT_TRUE(sheet.at(0, 2).font.underline);
    EXPECT_TRUE(sheet.at(0, 2).font.strikeOut);
    // Tolerances allow for the workbook format's rounding: half a point for height and 0.3
    // characters for width. The third column is expected near pointsToCharacters(72).
    EXPECT_NEAR(sheet.rowHeights[0], 30.0, 0.5);
    EXPECT_NEAR(sheet.columnWidths[0], pointsToCharacters(3 * 72 / 2.54), 0.3);
    EXPECT_NEAR(sheet.columnWidths[2], pointsToCharacters(72), 0.3);

    grid::CRealGrid g;
    g.ResetToDefault();
    QElapsedTimer applyClock;
    applyClock.start();
    applySheetToGrid(sheet, g);
    // Conversion and reading times come from the source itself, applying is timed here, and all
    // three are only printed.
    std::printf("[ figures ] conversion %lld ms, reading %lld ms, applying %lld ms\n",
                static_cast<long long>(source.conversionMs()), static_cast<long long>(source.readMs()),
                static_cast<long long>(applyClock.elapsed()));
    EXPECT_EQ(g.GetCellText(1, 1), u"Title");
    EXPECT_TRUE(g.IsMergeAnchor(1, 1));
}

// Numbers at the edge of a double's precision, in a workbook the office
// program wrote: the grid shows each with the digits the office program's
// own reading of it holds, and none besides.
TEST(OfficeImport, NumbersShowNoDigitThatDidNotArrive)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    QTemporaryDir dir;
    const QString fods = dir.filePath(QStringLiteral("digits.fods"));
    QByteArray rows;
    // Four float cells, one per row: whole numbers of 16 and 18 digits, the double nearest 0.1 +
    // 0.2, and 1e-300.
    for (const char* cell : {"office:value-type=\"float\" office:value=\"9007199254740992\"",
                             "office:value-type=\"float\" office:value=\"123456789012345678\"",
                             "office:value-type=\"float\" office:value=\"0.30000000000000004\"", // 0.1 + 0.2
                             "office:value-type=\"float\" office:value=\"1e-300\""})
        rows += QByteArray("<table:table-row><table:table-cell ") + cell + "/></table:table-row>";
    writeFile(fods, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
                    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.3\" "
                    "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>"
                    "<table:table table:name=\"S\">" + rows + "</table:table></office:spreadsheet></office:body></office:document>");
    const QString xls = makeWithOffice(dir, fods, QStringLiteral("xls"));
    ASSERT_FALSE(xls.isEmpty());
    // The .xls is read both through the office program's CSV and through the import, and each
    // reading must give four rows.
    const Readings read = readBothWays(xls);
    const QStringList& owns = read.theirs;
    ASSERT_EQ(owns.size(), 4);
    ASSERT_EQ(read.ours.size(), 4);
    for (int row = 0; row < 4; ++row) {
        const QString& shown = read.ours[row];
        // The value and its digit count both come from the office program's CSV text. So the
        // expected text is sheetCellText of that reading, not of the number written into the
        // .fods.
        const double value = owns[row].trimmed().toDouble();
        SCOPED_TRACE(owns[row].toStdString());
        // The office program's value, whole, in no more digits than it gave.
        SheetCell c;
        c.kind = SheetValueKind::Number;
        c.number = value;
        c.digits = significantDigits(owns[row].trimmed());
        EXPECT_EQ(shown, sheetCellText(c));
        // Only the two whole numbers reach 1e15, and they must show in E notation. With the dots
        // removed, their mantissa digits must begin the office program's own digits. Both smaller
        // values round to "0".
        if (std::abs(value) >= 1e15) {
            // Its digits, as the office program gave them.
            EXPECT_TRUE(shown.contains(u'E'));
            EXPECT_TRUE(QString(owns[row]).remove(u'.').startsWith(shown.section(u'E', 0, 0).remove(u'.')));
        } else {
            EXPECT_EQ(shown, u"0");
        }
    }
}

// Dates of any year, in workbooks the office program wrote: the grid shows
// the day its own reading shows, never another real-looking date or nothing.
TEST(OfficeImport, DatesShowTheDayTheWorkbookHolds)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    QTemporaryDir dir;
    const QString fods = dir.filePath(QStringLiteral("dates.fods"));
    // Six days: a leap day, 1800-01-01, 1899-12-29, 1582-10-15, a day in year 1000, and a
    // five-digit year.
    const QStringList days = {QStringLiteral("2024-02-29"), QStringLiteral("1800-01-01"), QStringLiteral("1899-12-29"),
                              QStringLiteral("1582-10-15"), QStringLiteral("1000-06-30"), QStringLiteral("10000-01-01")};
    QString rows;
    for (const QString& d : days)
        rows += QStringLiteral("<table:table-row><table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
                               "office:date-value=\"%1\"/></table:table-row>").arg(d);
    // The ce1 style attaches a long year-month-day format, so the CSV shows each date in the
    // grid's shape, e.g. 2024-02-29.
    writeFile(fods, sheetfixtures::flatDocument(
                        QStringLiteral("<number:date-style style:name=\"N1\"><number:year number:style=\"long\"/>"
                                       "<number:text>-</number:text><number:month number:style=\"long\"/>"
                                       "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
                                       "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
                                       "style:data-style-name=\"N1\"/>"),
                        QStringLiteral("<table:table table:name=\"S\">") + rows + QStringLiteral("</table:table>")));
    int faithful = 0, compared = 0;
    // Every day passes through both an .ods and an .xlsx written by the office program.
    for (const char* format : {"ods", "xlsx"}) {
        SCOPED_TRACE(format);
        const QString book = makeWithOffice(dir, fods, QString::fromLatin1(format));
        ASSERT_FALSE(book.isEmpty());
        const Readings read = readBothWays(book);
        ASSERT_EQ(read.theirs.size(), days.size());
        ASSERT_EQ(read.ours.size(), days.size());
        for (int row = 0; row < days.size(); ++row, ++compared) {
            // Each mismatch fails the test with its day named. faithful counts the matches, so the
            // printed tally shows how many of the 12 agreed.
            EXPECT_EQ(read.ours[row], read.theirs[row]) << days[row].toStdString();
            faithful += read.ours[row] == read.theirs[row];
        }
    }
    std::printf("[ figures ] dates faithful: %d of %d\n", faithful, compared);
}

TEST(OfficeImport, AFileTheOfficeProgramCannotReadSaysSo)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    // The scope sets messages by number for this test: the path, then a short marker, so each
    // expected text is built from the path.
    support::LangPackScope pack;
    pack.setString(48300, QStringLiteral("%1\nno workbook"));
    pack.setString(48301, QStringLiteral("%1\nno document"));
    QTemporaryDir dir;
    // Eight fixed leading bytes, then 4096 bytes of 0x01: content the office program cannot read.
    const QByteArray damaged = QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(4096, '\x01');
    const QString bad = dir.filePath(QStringLiteral("broken.xls"));
    writeFile(bad, damaged);
    OfficeSpreadsheetSource source;
    QSignalSpy loaded(&source, &SpreadsheetSource::loaded);
    QSignalSpy failed(&source, &SpreadsheetSource::failed);
    source.open(bad);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() + failed.count() > 0; }, 120000));
    ASSERT_EQ(failed.count(), 1);
    // %1 is filled with the file's path.
    EXPECT_EQ(failed.first().first().toString(), bad + QStringLiteral("\nno workbook"));

    const QString badDoc = dir.filePath(QStringLiteral("broken.doc"));
    writeFile(badDoc, damaged);
    OfficeDocumentConverter doc;
    QSignalSpy converted(&doc, &DocumentConverter::converted);
    QSignalSpy docFailed(&doc, &DocumentConverter::failed);
    doc.convert(badDoc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return converted.count() + docFailed.count() > 0; }, 120000));
    ASSERT_EQ(docFailed.count(), 1);
    // The same bytes named .doc fail through the document converter with the document message.
    EXPECT_EQ(docFailed.first().first().toString(), badDoc + QStringLiteral("\nno document"));
}

TEST(OfficeImport, AMissingOfficeProgramGivesEachMessage)
{
    // The path names no program, so starting fails whatever the input; each file holds only "x".
    ProgramScope program(QStringLiteral("/nonexistent/soffice"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.doc"));
    writeFile(file, "x");
    const QString book = dir.filePath(QStringLiteral("a.xls"));
    writeFile(book, "x");
    // Each language says what failed and what to do about it.
    const struct {
        const char* pack;
        const char16_t* word;
        const char16_t* excel;
    } packs[] = {{"EN",
                  u"The document cannot be converted: the office program could not be started. Install it, or check "
                  u"that it can run.",
                  u"The workbook cannot be converted: the office program could not be started. Install it, or check "
                  u"that it can run."},
                 {"CN", u"无法转换文档：无法启动办公软件。请安装办公软件，或检查它能否运行。",
                  u"无法转换工作簿：无法启动办公软件。请安装办公软件，或检查它能否运行。"},
                 {"TW", u"無法轉換文件：無法啟動辦公軟體。請安裝辦公軟體，或確認它能否執行。",
                  u"無法轉換活頁簿：無法啟動辦公軟體。請安裝辦公軟體，或確認它能否執行。"}};
    // Each language pack is loaded in turn, and both messages are compared in full.
    for (const auto& p : packs) {
        SCOPED_TRACE(p.pack);
        ASSERT_TRUE(paneltest::loadPack(p.pack));
        OfficeDocumentConverter doc;
        QSignalSpy docFailed(&doc, &DocumentConverter::failed);
        doc.convert(file);
        EXPECT_TRUE(docFailed.isEmpty()); // never from inside the call
        // The failure arrives once the event loop runs, within five seconds.
        ASSERT_TRUE(docFailed.wait(5000));
        EXPECT_EQ(docFailed.first().first().toString(), QString::fromUtf16(p.word));

        OfficeSpreadsheetSource sheet;
        QSignalSpy sheetFailed(&sheet, &SpreadsheetSource::failed);
        sheet.open(book);
        ASSERT_TRUE(sheetFailed.wait(5000));
        EXPECT_EQ(sheetFailed.first().first().toString(), QString::fromUtf16(p.excel));
    }
    // The loaded pack is cleared so later tests start with none.
    platform::clearLangPack();
}

TEST(OfficeImport, AConversionThatFailsPartWayLeavesNoProcessOrFiles)
{
    // A stand-in that starts a child, writes part of its output and hangs.
    QTemporaryDir dir;
    // The script takes its last argument as its output path and starts a background sleep. It
    // records that sleep's pid in the folder holding the path, writes partial output beneath it,
    // then waits. The test reads child.pid from the work folder, so that folder holds the last
    // argument.
    const QString fake = dir.filePath(QStringLiteral("fake-office"));
    writeFile(fake, "#!/bin/sh\nfor a; do out=$a; done\nsleep 60 &\necho $! > \"$(dirname \"$out\")/child.pid\"\n"
                    "echo partial > \"$(dirname \"$out\")/out/book.fods\"\nwait\n");
    // Only the owner may read, write and run the script.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramScope program(fake);
    const QString book = dir.filePath(QStringLiteral("book.xls"));
    writeFile(book, "x");

    OfficeSpreadsheetSource source;
    // A 300 ms timeout ends the conversion long before the script's 60 s sleep would.
    source.conversion().setTimeout(300);
    QSignalSpy failed(&source, &SpreadsheetSource::failed);
    source.open(book);
    const QString work = source.conversion().workFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(work + QStringLiteral("/child.pid")); }, 30000));
    QFile pidFile(work + QStringLiteral("/child.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    // The pid comes from the file the script wrote; 0 would mean it could not be read.
    const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
    pidFile.close();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(failed.wait(5000));
    // The program ran but made nothing of the file in time: too large or
    // too complex, not damaged.
    EXPECT_EQ(failed.first().first().toString(), spreadsheetTimedOutError(book));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(source.conversion().isRunning());
    // The whole chain ended, the child of the program included.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(child, 0) != 0; }, 30000));

    // Dropping a running conversion cleans up the same way, and says nothing.
    source.conversion().setTimeout(60000);
    // With a 60 s timeout only cancel can end this run, and the second spy must stay empty through
    // it.
    QSignalSpy again(&source, &SpreadsheetSource::failed);
    source.open(book);
    const QString work2 = source.conversion().workFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(work2 + QStringLiteral("/child.pid")); }, 30000));
    // cancel ends the run before it returns: the folder and the process are already gone on the
    // next lines.
    source.cancel();
    EXPECT_FALSE(QFileInfo::exists(work2));
    EXPECT_FALSE(source.conversion().isRunning());
    EXPECT_TRUE(support::waitAtRest());   // what the ended run had queued is delivered
    EXPECT_TRUE(again.isEmpty());
}

TEST(OfficeImport, AConversionPastTheTimeOutSaysItTookTooLong)
{
    support::LangPackScope pack;
    pack.setString(48343, QStringLiteral("%1\ntoo long"));
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("slow-office"));
    // The script becomes a 60 s sleep through exec and never writes output.
    writeFile(fake, "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramScope program(fake);
    const QString doc = dir.filePath(QStringLiteral("large.doc"));
    // The eight leading bytes followed by 1 MiB (1 << 20) of zero bytes.
    writeFile(doc, QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(1 << 20, '\0'));
    OfficeDocumentConverter converter;
    // The timeout is set before convert, so it covers the run that follows.
    converter.conversion().setTimeout(300);
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    converter.convert(doc);
    ASSERT_TRUE(failed.wait(5000));
    // %1 is filled with the document's path.
    EXPECT_EQ(failed.first().first().toString(), doc + QStringLiteral("\ntoo long"));
    EXPECT_FALSE(converter.conversion().isRunning());
}

TEST(OfficeImport, WhatIsNoFileIsRefusedBeforeTheOfficeProgramRuns)
{
    support::LangPackScope pack;
    pack.setString(48340, QStringLiteral("%1\nnot a file"));
    pack.setString(48341, QStringLiteral("%1\nlarger than %2 MB"));
    QTemporaryDir dir;
    // Would fail the test if it ran: nothing may reach it.
    const QString fake = dir.filePath(QStringLiteral("never-office"));
    // If the script ever runs, it leaves a file named ran beside itself, which the test looks for
    // at the end.
    writeFile(fake, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramScope program(fake);
    // The thread count is taken first, so the last wait can check that refusals leave no threads
    // behind.
    const int threads = support::processThreadCount();
    for (const char* name : {"chosen.doc", "chosen.xls"}) {
        // HostilePaths supplies the cases under each name; each must be refused with the
        // not-a-file message, and c.what names the case.
        support::HostilePaths hostile(dir.filePath(QString::fromLatin1(name)), QString::fromLatin1(name));
        ASSERT_TRUE(hostile.ready());
        const bool isDoc = QByteArray(name).endsWith(".doc");
        for (const auto& c : hostile.cases()) {
            SCOPED_TRACE(c.what);
            OfficeDocumentConverter converter;
            OfficeSpreadsheetSource source;
            // Both objects are made for each case; the string-based spy watches failed(QString) on
            // whichever one the extension picks.
            QSignalSpy failed(isDoc ? static_cast<QObject*>(&converter) : &source,
                              isDoc ? SIGNAL(failed(QString)) : SIGNAL(failed(QString)));
            QElapsedTimer t;
            t.start();
            isDoc ? converter.convert(c.path) : source.open(c.path);
            // The refusal must come within kRefusalBound. Otherwise hostile.release() is called
            // and five more seconds are given so the message can still be compared, while
            // EXPECT_TRUE(inTime) records the miss.
            const bool inTime = QTest::qWaitFor([&] { return !failed.isEmpty(); }, int(support::kRefusalBound.count()));
            if (!inTime)
                hostile.release();
            ASSERT_TRUE(inTime || failed.wait(5000));
            EXPECT_TRUE(inTime);
            EXPECT_EQ(failed.first().first().toString(), c.path + QStringLiteral("\nnot a file"));
            // No conversion is left running for any refused path.
            EXPECT_FALSE((isDoc ? converter.conversion() : source.conversion()).isRunning());
        }
    }
    // Larger than any document: refused unread (sparse, no disk spent).
    const QString huge = dir.filePath(QStringLiteral("huge.doc"));
    {
        QFile f(huge);
        // resize to one byte past kMaxOfficeFileBytes makes the file larger than the limit without
        // writing its content.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(kMaxOfficeFileBytes + 1));
    }
    OfficeDocumentConverter converter;
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    converter.convert(huge);
    ASSERT_TRUE(failed.wait(5000));
    // The expected text gives 256 for %2.
    EXPECT_EQ(failed.first().first().toString(), huge + QStringLiteral("\nlarger than 256 MB"));
    // The script never ran for any of the refused paths.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("ran"))));
    // Threads started for the refusals must end within 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return support::processThreadCount() <= threads; }, 30000));
}

TEST(OfficeImport, DocumentsAndWorkbooksAreReadByTheirContentNotTheirName)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    QTemporaryDir dir;
    const QString fods = dir.filePath(QStringLiteral("book.fods"));
    writeFile(fods, sheetfixtures::richSheet());
    const QString rtf = dir.filePath(QStringLiteral("letter.rtf"));
    // A small RTF with one bold word, "otherwise", which must come through the converter's output.
    writeFile(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Named {\\b otherwise}\\par}");
    for (const QString& format : {QStringLiteral("ods"), QStringLiteral("xlsx")}) {
        SCOPED_TRACE(format.toStdString());
        const QString made = makeWithOffice(dir, fods, format);
        ASSERT_FALSE(made.isEmpty());
        // Each .ods and .xlsx is renamed to .xls. The import must still read its content and find
        // the title.
        const QString named = dir.filePath(QStringLiteral("book-") + format + QStringLiteral(".xls"));
        ASSERT_TRUE(QFile::rename(made, named));
        OfficeSpreadsheetSource source;
        QSignalSpy loaded(&source, &SpreadsheetSource::loaded);
        QSignalSpy failed(&source, &SpreadsheetSource::failed);
        SheetData sheet;
        QObject::connect(&source, &SpreadsheetSource::loaded, [&](const SheetData& s) { sheet = s; });
        source.open(named);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() + failed.count() > 0; }, 120000));
        ASSERT_EQ(loaded.count(), 1) << (failed.isEmpty() ? "" : failed.first().first().toString().toStdString());
        EXPECT_EQ(sheet.at(0, 0).text, u"Title");
    }
    for (const QString& format : {QStringLiteral("odt"), QStringLiteral("docx")}) {
        SCOPED_TRACE(format.toStdString());
        const QString made = makeWithOffice(dir, rtf, format);
        ASSERT_FALSE(made.isEmpty());
        // Each .odt and .docx is renamed to .doc, and its text must still come through.
        const QString named = dir.filePath(QStringLiteral("letter-") + format + QStringLiteral(".doc"));
        ASSERT_TRUE(QFile::rename(made, named));
        OfficeDocumentConverter converter;
        QSignalSpy done(&converter, &DocumentConverter::converted);
        QSignalSpy failed(&converter, &DocumentConverter::failed);
        converter.convert(named);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() + failed.count() > 0; }, 120000));
        ASSERT_EQ(done.count(), 1) << (failed.isEmpty() ? "" : failed.first().first().toString().toStdString());
        EXPECT_TRUE(done.first().first().toByteArray().contains("otherwise"));
    }
    // Text named as a workbook stays refused: it is no workbook.
    const QString text = dir.filePath(QStringLiteral("notes.xls"));
    // Two lines of comma-separated text under a workbook name.
    writeFile(text, "a,b\n1,2\n");
    OfficeSpreadsheetSource source;
    QSignalSpy failed(&source, &SpreadsheetSource::failed);
    source.open(text);
    ASSERT_TRUE(failed.wait(120000));
    // The refusal may take up to 120 seconds and must carry spreadsheetUnreadableError for the
    // path.
    EXPECT_EQ(failed.first().first().toString(), spreadsheetUnreadableError(text));
}
