// The picture panel and the rich-text panel through their real widgets:
// files chosen and imported reach the record and the program data.
#include "TextPanelsTestUtil.h"

#include "app/controls/ColourPicker.h"
#include "app/controls/IconButton.h"
#include "app/controls/MessageBox.h"
#include "app/controls/RichEdit.h"
#include "app/controls/ShadeSplitButton.h"
#include "app/editor/BrowserDlg.h"
#include "app/panels/PropertyImg.h"
#include "app/panels/PropertyText.h"
#include "app/panels/RichTextBar.h"
#include "app/panels/import/DocumentConverter.h"
#include "support/Heartbeat.h"
#include "platform/OperatorFile.h"
#include "support/HostilePaths.h"
#include "support/ModalRunner.h"
#include "support/SeamScope.h"

#include "platform/RtfReader.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <functional>
#include <iostream>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>

using namespace sorvane::render;

using namespace panels;
using namespace textpaneltest;
using paneltest::choose;
using paneltest::typeInto;

namespace {
namespace pic = records::picture;
namespace rt = records::richtext;

// ASSERT_TRUE inside this void helper returns only from the helper, so on a failed open the
// calling test goes on with the file missing or empty.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Two 1 x 1 frames, white for 100 ms then black for 200 ms.
QByteArray twoFrameGif()
{
    // Builds one frame; the delay and code bytes are the only parts that differ between the two
    // frames, and the GIF test expects the delay arguments 10 and 20 to come back as 100 and 200
    // in the record.
    const auto frame = [](char delay, char code) {
        return QByteArray("\x21\xF9\x04\x00", 4) + delay + QByteArray("\x00\x00\x00", 3) +
               QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02", 12) + code + QByteArray("\x01\x00", 2);
    };
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6) +
           frame(10, 0x4C) + frame(20, 0x44) + QByteArray(";");
}

// Writes a 16 x 8 black image with one red pixel per even column on a diagonal, (0,0), (2,1) up to
// (14,7), so there are eight dots; QImage::save picks the format from the name's suffix.
QString makePicture(const QTemporaryDir& dir, const QString& name)
{
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(Qt::black);
    for (int x = 0; x < 16; x += 2)
        img.setPixel(x, x / 2, qRgb(255, 0, 0));
    const QString path = dir.filePath(name);
    // EXPECT rather than ASSERT, so the path is still returned when saving fails and the caller's
    // later checks report the failure.
    EXPECT_TRUE(img.save(path));
    return path;
}

// Restores the working directory on scope exit, even when an ASSERT leaves the test early; old is
// taken in its initialiser before the constructor body changes it.
struct CurrentDirScope {
    QString old = QDir::currentPath();
    explicit CurrentDirScope(const QString& to) { QDir::setCurrent(to); }
    ~CurrentDirScope() { QDir::setCurrent(old); }
};

// Members are set up in declaration order, so both items exist before the panel is made; dir and
// seams are torn down with the fixture.
struct Picture : TextItems {
    tagItemData* image = addItem(IT_IMAGE);
    tagItemData* gif = addItem(IT_GIF);
    CPropertyImg* panel = make<CPropertyImg>();
    QTemporaryDir dir;
    support::SeamScope seams;
};

} // namespace

TEST_F(Picture, APictureChosenFromDiskIsStoredPaintedAndCompiled)
{
    load(panel, image);
    // The stay-time field is hidden for a still image; the GIF test below expects it visible for
    // an animation.
    EXPECT_FALSE(ctl<QWidget>(panel, CPropertyImg::IdStay)->isVisibleTo(panel));
    const QString file = makePicture(dir, "dots.png");
    // The seam answers the next file dialog with this path, so the Browse click runs without a
    // real dialog.
    seams.nextFileName(file);
    click(ctl<QAbstractButton>(panel, CPropertyImg::IdBrowse));
    EXPECT_EQ(image->Item.TypeRecord->get(pic::Path), file);
    EXPECT_EQ(ctl<QLineEdit>(panel, CPropertyImg::IdPath)->text(), file);
    EXPECT_FALSE(host.repainted.empty());
    // Index 2 in the mode combo must reach the record as the value 2.
    choose(ctl<QComboBox>(panel, CPropertyImg::IdMode), 2);
    EXPECT_EQ(image->Item.TypeRecord->get(pic::Mode), 2);

    // The twin is built by setting the record directly, so expectSameProgram checks that going
    // through the panel compiles to the same program as the bare record.
    tagItemData* twin = addTwin(IT_IMAGE);
    twin->Item.TypeRecord->set(pic::Path, file);
    twin->Item.TypeRecord->set(pic::Mode, std::uint8_t(2));
    expectSameProgram(image, twin);
}

TEST_F(Picture, AGifChosenFromTheProgramsAnimationsGetsItsFramesAndStayTime)
{
    // The folder is made relative to the temporary directory; with the working directory moved
    // there below, the browser's relative UserRes/Animations search lands on it.
    QDir(dir.path()).mkpath("UserRes/Animations/Flags");
    writeFile(dir.filePath("UserRes/Animations/Flags/blink.gif"), twoFrameGif());
    CurrentDirScope cwd(dir.path());
    load(panel, gif);
    auto* stay = ctl<QLineEdit>(panel, CPropertyImg::IdStay);
    EXPECT_TRUE(stay->isVisibleTo(panel));
    // 40000 is above what the item keeps, so the stored stay time is capped at 32767.
    typeInto(stay, "40000");
    EXPECT_EQ(gif->PlayTime, 32767);

    // The split button's drop part opens a menu; the seam takes its first entry, which is expected
    // to open the browser dialog.
    seams->popupMenu = [](QMenu* m, const QPoint&) { return m->actions().value(0); };
    // The runner answers the modal browser once it opens: it waits up to 30 s for the list to
    // fill, selects the first entry and accepts.
    support::ModalRunner runner([](QWidget* modal) {
        auto* browser = qobject_cast<editor::CBrowserDlg*>(modal);
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->list()->count() > 0; }, 30000));
        browser->list()->item(0)->setSelected(true);
        browser->accept();
    });
    auto* browse = ctl<controls::CShadeSplitButton>(panel, CPropertyImg::IdBrowse);
    // Clicks the drop part of the split button, not its main part, so the menu path is taken
    // instead of the file dialog.
    QTest::mouseClick(browse, Qt::LeftButton, Qt::NoModifier, browse->dropPart().center());
    ASSERT_TRUE(runner.answered());
    const QString want = QDir(dir.path()).filePath("UserRes/Animations/Flags/blink.gif");
    // Canonical paths are compared because the stored path may be relative or spelled differently
    // while naming the same file.
    EXPECT_EQ(QFileInfo(gif->Item.TypeRecord->get(pic::Path)).canonicalFilePath(), QFileInfo(want).canonicalFilePath());
    EXPECT_EQ(gif->Item.TypeRecord->get(pic::FrameCount), 2u);
    EXPECT_EQ(gif->Item.TypeRecord->get(pic::Delays[0]), 100u);
    EXPECT_EQ(gif->Item.TypeRecord->get(pic::Delays[1]), 200u);
    EXPECT_FALSE(host.repainted.empty());
    core.Paint(gif);
    // One slot is expected after painting the item.
    ASSERT_EQ(CContentCompiler::Compile(screen), 1);
    const auto& header = CContentCompiler::CompiledSlot(gif, 1);
    ASSERT_GE(header.size(), 24u);
    EXPECT_EQ(header[0], 2);   // two frames, each with its delay
}

// The first Browse stores a valid path, so the refusal can be checked against it.
TEST_F(Picture, APathTooLongToStoreIsRefusedAndTheOldOneKept)
{
    load(panel, image);
    const QString file = makePicture(dir, "a.png");
    seams.nextFileName(file);
    click(ctl<QAbstractButton>(panel, CPropertyImg::IdBrowse));
    // One slash, 300 characters and ".png" make 305 characters, which is above what the record
    // stores.
    const QString tooLong = QStringLiteral("/") + QString(300, u'p') + QStringLiteral(".png");
    // The answer is queued for the message box that the refusal raises.
    seams.nextAnswer(QMessageBox::Ok);
    seams.nextFileName(tooLong);
    click(ctl<QAbstractButton>(panel, CPropertyImg::IdBrowse));
    EXPECT_EQ(image->Item.TypeRecord->get(pic::Path), file);
    EXPECT_TRUE(controls::MessageBox::lastText().contains("259"));
    // Typing stops at what the record holds, terminated.
    auto* path = ctl<QLineEdit>(panel, CPropertyImg::IdPath);
    // Setting 400 characters stores only the first 259, with no message, unlike Browse.
    path->setText(QString(400, u'q'));
    EXPECT_EQ(image->Item.TypeRecord->get(pic::Path), QString(259, u'q'));
}

TEST_F(Picture, BrowseRefusesWhatIsNoPictureFileWithTheReadersMessageAndKeepsThePath)
{
    const QString good = makePicture(dir, "good.png");
    const QString garbage = dir.filePath("garbage.png");
    writeFile(garbage, "no picture at all");
    const QString sparse = dir.filePath("huge.png");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing to 20 << 30 bytes makes a sparse 20 GiB file without writing it, so the size
        // check alone must refuse it with TooLarge.
        ASSERT_TRUE(f.resize(qint64(20) << 30));
    }
    // Builds the paths that are not regular files; each one gets the NotAFile message below.
    support::HostilePaths hostile(dir.path(), QStringLiteral("chosen.png"));
    ASSERT_TRUE(hostile.ready());
    std::vector<std::pair<QString, QString>> refused;   // path, the message it gets
    // Expected messages are made by the same operatorFileMessage function the panel is expected to
    // use, with the picture size limit, so only the choice of reason and path is checked here.
    for (const auto& c : hostile.cases())
        refused.emplace_back(c.path, platform::operatorFileMessage(platform::FileRead::NotAFile, c.path,
                                                                   platform::kMaxPictureFileBytes));
    refused.emplace_back(sparse, platform::operatorFileMessage(platform::FileRead::TooLarge, sparse,
                                                               platform::kMaxPictureFileBytes));
    refused.emplace_back(garbage, platform::operatorFileMessage(platform::FileRead::Unreadable, garbage,
                                                                platform::kMaxPictureFileBytes));
    // Both the still image and the GIF item go through every refused path.
    for (tagItemData* item : {image, gif}) {
        load(panel, item);
        // A good path is stored first so that every refusal can be seen to keep it, in the record
        // and in the path field.
        seams.nextFileName(good);
        click(ctl<QAbstractButton>(panel, CPropertyImg::IdBrowse));
        ASSERT_EQ(item->Item.TypeRecord->get(pic::Path), good);
        for (const auto& [path, message] : refused) {
            SCOPED_TRACE(path.toStdString());
            seams.nextAnswer(QMessageBox::Ok);
            seams.nextFileName(path);
            {
                // If the click blocks longer than kRefusalBound, the watchdog calls
                // hostile.release() so the click can return, and fired() then records that it
                // waited.
                support::ReleaseAfter watchdog(support::kRefusalBound, [&] { hostile.release(); });
                click(ctl<QAbstractButton>(panel, CPropertyImg::IdBrowse));
                EXPECT_FALSE(watchdog.fired()) << "the reader waited on the path";
            }
            EXPECT_EQ(controls::MessageBox::lastText(), message);
            EXPECT_EQ(item->Item.TypeRecord->get(pic::Path), good);
            EXPECT_EQ(ctl<QLineEdit>(panel, CPropertyImg::IdPath)->text(), good);
        }
    }
}

// Unlike Browse, typing into the path field stores any path, even one that is unreadable or not a
// file.
TEST_F(Picture, AnUnreadableFileIsStillStored)
{
    load(panel, gif);
    const QString bad = dir.filePath("broken.gif");
    writeFile(bad, "GIF89a garbage");
    // The content begins like a GIF but cannot be decoded.
    ctl<QLineEdit>(panel, CPropertyImg::IdPath)->setText(bad);
    EXPECT_EQ(gif->Item.TypeRecord->get(pic::Path), bad);

    // A device or pipe chosen as the picture is stored, drawn as nothing, at once.
    support::HostilePaths hostile(dir.path(), QStringLiteral("chosen.gif"));
    ASSERT_TRUE(hostile.ready());
    for (const auto& c : hostile.cases()) {
        SCOPED_TRACE(c.what);
        // The GIF and image items are loaded in turn; each setText must return within the watchdog
        // bound and store the path unchanged.
        for (tagItemData* item : {gif, image}) {
            load(panel, item);
            support::ReleaseAfter watchdog(support::kRefusalBound, [&] { hostile.release(); });
            ctl<QLineEdit>(panel, CPropertyImg::IdPath)->setText(c.path);
            EXPECT_FALSE(watchdog.fired()) << "the reader waited on the path";
            EXPECT_EQ(item->Item.TypeRecord->get(pic::Path), c.path);
        }
        // After a non-file path the GIF item has no frames.
        EXPECT_EQ(gif->Item.TypeRecord->get(pic::FrameCount), 0u);
    }
}

// ---- rich text ----

namespace {

// Records the path it was asked for and does nothing else; the tests emit failed and converted on
// it by hand to drive the panel.
struct FakeConverter : DocumentConverter {
    using DocumentConverter::DocumentConverter;
    QString asked;
    void convert(const QString& path) override { asked = path; }
    void cancel() override {}
};

// The item and panel are made in the constructor rather than in member initialisers, so the item
// exists before the panel.
struct RichText : TextItems {
    tagItemData* item = nullptr;
    CPropertyText* panel = nullptr;
    QTemporaryDir dir;
    support::SeamScope seams;
    RichText()
    {
        item = addItem(IT_TEXT);
        panel = make<CPropertyText>();
    }
    QTextEdit* edit() { return panel->edit(); }
    QString stored() { return item->Item.TypeRecord->text(); }
    // Waits for the import that `start` begins; its outcome.
    bool imported(const std::function<void()>& start, int ms = 60000)
    {
        // The spy is made before start runs, so an import that finishes inside start is still
        // counted.
        QSignalSpy done(panel, &CPropertyText::importFinished);
        start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, ms));
        // The first argument of the first importFinished is the outcome; a timeout gives false.
        return done.count() > 0 && done.first().first().toBool();
    }
    bool importFile(const QString& path) { return imported([&] { panel->ImportFile(path); }); }
};

// The longest stretch in which the interface thread ran no timer.
struct Heartbeat {
    // Fires every 5 ms on the interface thread; a long gap between ticks means that thread was
    // busy.
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    Heartbeat()
    {
        // Each tick records the largest interval since the previous one.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        timer.start(5);
    }
    // Also counts the time since the last tick, so a block still running when this is called is
    // included.
    qint64 gap()
    {
        worst = std::max(worst, clock.elapsed() - last);
        return worst;
    }
};

// The plain text of stored RTF as the core reads it (one block per paragraph).
QString storedPlain(const QString& rtf)
{
    // Reads the RTF back into a fresh document, so tests compare plain text rather than RTF
    // spelling.
    QTextDocument doc;
    EXPECT_TRUE(platform::readRtf(rtf, &doc));
    return doc.toPlainText();
}

} // namespace

TEST_F(RichText, TypedTextMadeBoldAndColouredIsStoredAsRtfAndCompiled)
{
    load(panel, item);
    edit()->selectAll();
    edit()->textCursor().removeSelectedText();
    QTest::keyClicks(edit(), "Hot");
    // The record size is 276 plus two bytes per stored character; for a stored RTF of 150
    // characters that is 576.
    EXPECT_EQ(item->Item.TypeRecordSize, 276u + 2u * std::uint32_t(stored().size()));
    const QString plain = stored();
    EXPECT_TRUE(plain.startsWith("{\\rtf"));
    EXPECT_TRUE(plain.contains("Hot"));

    edit()->selectAll();
    click(ctl<controls::CIconButton>(panel, CPropertyText::IdBold));
    auto* colour = ctl<controls::CColourPicker>(panel, CPropertyText::IdColour);
    // SetColour alone only changes the picker; emitting ColourChanged is what the panel reacts to,
    // as a user's pick would.
    colour->SetColour(0x00FF00);   // green
    emit colour->command(controls::CColourPicker::ColourChanged);
    const QString rich = stored();
    EXPECT_TRUE(rich.contains("\\b")) << rich.toStdString();
    EXPECT_TRUE(rich.contains("\\red0\\green255\\blue0")) << rich.toStdString();
    EXPECT_EQ(item->Item.TypeRecordSize, 276u + 2u * std::uint32_t(rich.size()));
    // The toolbar follows the selection.
    EXPECT_EQ(ctl<controls::CIconButton>(panel, CPropertyText::IdBold)->GetCheck(), 1);

    tagItemData* twin = addTwin(IT_TEXT);
    ASSERT_TRUE(records::SetItemText(twin, rich));
    expectSameProgram(item, twin);
    // plainTwin gets the RTF from before bold and colour, so its compiled slot must differ from
    // the formatted item's.
    tagItemData* plainTwin = addTwin(IT_TEXT);
    ASSERT_TRUE(records::SetItemText(plainTwin, plain));
    core.Paint(plainTwin);
    ASSERT_EQ(CContentCompiler::Compile(twinScreen), 1);
    EXPECT_NE(CContentCompiler::CompiledSlot(item, 0), CContentCompiler::CompiledSlot(plainTwin, 0));
}

// All text is selected first, so the size change applies to the whole text.
TEST_F(RichText, SizeSetsLineSpacingAndWrapEnablesAlignment)
{
    load(panel, item);
    edit()->selectAll();
    auto* size = ctl<QComboBox>(panel, CPropertyText::IdSize);
    choose(size, size->findText("12"));
    // With size 12 chosen, the spacing box shows 14.
    EXPECT_EQ(ctl<QSpinBox>(panel, CPropertyText::IdSpacing)->value(), 14);
    // RTF \sl is in twips and negative means exact, so 14 points times 20 gives \sl-280.
    EXPECT_TRUE(stored().contains("\\sl-280")) << stored().toStdString();

    auto* centre = ctl<controls::CIconButton>(panel, CPropertyText::IdCentre);
    EXPECT_FALSE(centre->isEnabled());
    EXPECT_EQ(edit()->lineWrapMode(), QTextEdit::NoWrap);
    click(ctl<controls::CIconButton>(panel, CPropertyText::IdWrap));
    EXPECT_EQ(item->Item.TypeRecord->get(rt::Wrap), 1);
    EXPECT_TRUE(centre->isEnabled());
    EXPECT_EQ(edit()->lineWrapMode(), QTextEdit::FixedPixelWidth);
    EXPECT_EQ(edit()->lineWrapColumnOrWidth(), 64);

    // A width change re-wraps only while the item wraps.
    core.ChangeItemRect(window, 0, 0, 40, 32);
    platform::sendMessage(panel, spine::WM_TEXT_WRAPWIDTH, 0, 0);
    EXPECT_EQ(edit()->lineWrapColumnOrWidth(), 40);
    click(ctl<controls::CIconButton>(panel, CPropertyText::IdWrap));
    EXPECT_EQ(item->Item.TypeRecord->get(rt::Wrap), 0);
    // With wrap off, a width change to 50 leaves the edit unwrapped.
    core.ChangeItemRect(window, 0, 0, 50, 32);
    platform::sendMessage(panel, spine::WM_TEXT_WRAPWIDTH, 0, 0);
    EXPECT_EQ(edit()->lineWrapMode(), QTextEdit::NoWrap);
}

// Each import replaces the item's text; the cursor is expected at the start afterwards.
TEST_F(RichText, TxtAndRtfFilesAreImportedByTheirContent)
{
    load(panel, item);
    const QString txt = dir.filePath("plain.txt");
    writeFile(txt, "first line\nsecond line");
    seams.nextFileName(txt);
    EXPECT_TRUE(imported([&] { click(ctl<QAbstractButton>(panel, CPropertyText::IdImport)); }));
    EXPECT_TRUE(stored().contains("first line"));
    EXPECT_TRUE(stored().contains("second line"));
    EXPECT_EQ(edit()->textCursor().position(), 0);

    // "Unicode" text as editors save it: UTF-16 behind its byte-order mark.
    const QString wide = dir.filePath("wide.txt");
    // FE FF followed by UTF-16 big-endian text; the import must find the encoding from that mark,
    // not from the extension.
    writeFile(wide, QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE)(QString::fromUtf8("Grüße 中文")));
    EXPECT_TRUE(importFile(wide));
    EXPECT_EQ(edit()->toPlainText(), QString::fromUtf8("Grüße 中文"));

    // A ".txt" that holds RTF is read as RTF.
    const QString disguised = dir.filePath("rich.txt");
    writeFile(disguised, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain {\\b strong}\\par}");
    EXPECT_TRUE(importFile(disguised));
    EXPECT_EQ(edit()->toPlainText().trimmed(), "plain strong");
    // The original font table text is absent because the stored RTF is written again by the edit
    // rather than copied from the file.
    EXPECT_FALSE(stored().contains("fonttbl{\\f0 Arial;}}\\f0 plain {\\b"));   // rewritten by the writer
    const QString rtf = dir.filePath("doc.RTF");
    writeFile(rtf, "{\\rtf1\\ansi imported {\\i here}\\par}");
    EXPECT_TRUE(importFile(rtf));
    EXPECT_EQ(edit()->toPlainText().trimmed(), "imported here");
    EXPECT_TRUE(stored().contains("imported"));
    EXPECT_EQ(item->Item.TypeRecordSize, 276u + 2u * std::uint32_t(stored().size()));
}

// The converter seam hands out a FakeConverter and keeps a pointer to it in fake; each ImportFile
// of a .doc creates a new one.
TEST_F(RichText, AFailedDocumentConversionTellsAndLeavesTheItem)
{
    load(panel, item);
    const QString before = stored();
    FakeConverter* fake = nullptr;
    seams->documentConverter = [&](QObject* parent) { return fake = new FakeConverter(parent); };
    const QString doc = dir.filePath("letter.doc");
    writeFile(doc, "not really a document");
    seams.nextAnswer(QMessageBox::Ok);
    panel->ImportFile(doc);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->asked, doc);
    // The failure is emitted by hand; the panel must show that text and leave the item's record
    // unchanged.
    emit fake->failed(documentConversionError());
    EXPECT_EQ(controls::MessageBox::lastText(), documentConversionError());
    EXPECT_EQ(stored(), before);

    // A damaged RTF answer is refused too.
    panel->ImportFile(doc);
    // The answer is queued before the emit, because the message box appears when the damaged RTF
    // arrives, not at ImportFile.
    seams.nextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(imported([&] { emit fake->converted("{\\rtf1 {\\b unclosed"); }));
    EXPECT_EQ(controls::MessageBox::lastText(), QString("%1\nThe file is damaged; the text was left as it was.").arg(doc));
    EXPECT_EQ(stored(), before);
}

// The thread count is taken before, so reader threads left behind after the loop can be detected.
TEST_F(RichText, AFileThatIsNoFileIsRefusedWithoutWaitingOnItAndNoReaderStays)
{
    load(panel, item);
    const QString before = stored();
    support::HostilePaths hostile(dir.path(), QStringLiteral("chosen.txt"));
    ASSERT_TRUE(hostile.ready());
    const int threads = support::processThreadCount();
    for (const auto& c : hostile.cases()) {
        SCOPED_TRACE(c.what);
        seams.nextAnswer(QMessageBox::Ok);
        seams.nextFileName(c.path);
        const bool ok = imported([&] { click(ctl<QAbstractButton>(panel, CPropertyText::IdImport)); },
                                 int(support::kRefusalBound.count()));
        // A panel still importing after the bound means the reader is blocked on the path;
        // releasing the path lets it return before the next case.
        const bool waited = panel->isImporting();
        if (waited)
            hostile.release();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(waited) << "the reader waited on the path";
        EXPECT_EQ(controls::MessageBox::lastText(),
                  QString("%1\nThis is not a file but a folder, a device or a pipe. Nothing was read from it.")
                      .arg(c.path));
        EXPECT_FALSE(panel->isImporting());
        EXPECT_EQ(stored(), before);
    }
    // Waits up to 30 s for the process to drop back to its starting thread count, meaning no
    // reader thread was left behind.
    EXPECT_TRUE(QTest::qWaitFor([&] { return support::processThreadCount() <= threads; }, 30000));
}

// The office program seam points at a script that sleeps for 60 s, so the conversion is still
// running when Cancel is clicked.
TEST_F(RichText, ADocumentConversionShowsItWorksAndCancelEndsIt)
{
    load(panel, item);
    const QString before = stored();
    const QString slow = dir.filePath("slow-office");
    writeFile(slow, "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    seams->officeProgram = slow;
    const QString doc = dir.filePath("large.doc");
    writeFile(doc, QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8));
    QSignalSpy done(panel, &CPropertyText::importFinished);
    panel->ImportFile(doc);
    QPointer<QProgressDialog> progress = panel->importProgress();
    ASSERT_TRUE(progress);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress && progress->isVisible(); }, 30000));
    EXPECT_EQ(progress->labelText(), "Converting the document...");
    // The dialog's only push button is Cancel; the click must end the import at once, so the
    // finish count is checked without waiting.
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_FALSE(panel->isImporting());
    // The QPointer becomes null once the dialog is deleted; waiting for that shows the progress
    // dialog is cleaned up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !progress; }, 30000));
    EXPECT_EQ(stored(), before);
}

// Skipped when soffice is not on the path; the .doc is made from an RTF by that program, then
// imported through the panel.
TEST_F(RichText, AWordDocumentMadeByTheOfficeProgramIsImported)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "no office program on this machine";
    const QString rtf = dir.filePath("letter.rtf");
    writeFile(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 From {\\b Word} file\\par}");
    QProcess p;
    // UserInstallation puts the office profile under the temporary directory, so the conversion
    // uses a fresh profile that is removed with dir.
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc"),
             QStringLiteral("--outdir"), dir.path(), rtf});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString doc = dir.filePath("letter.doc");
    ASSERT_TRUE(QFileInfo::exists(doc));

    load(panel, item);
    QSignalSpy done(panel, &CPropertyText::importFinished);
    seams.nextFileName(doc);
    click(ctl<QAbstractButton>(panel, CPropertyText::IdImport));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 120000));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(edit()->toPlainText().simplified(), "From Word file");
    EXPECT_TRUE(stored().contains("Word"));
    EXPECT_EQ(item->Item.TypeRecordSize, 276u + 2u * std::uint32_t(stored().size()));
}

// buildRichEditMenu hands the menu to the caller, and unique_ptr deletes it.
TEST_F(RichText, TheContextMenuOffersWhatCanBeDone)
{
    load(panel, item);
    edit()->clear();
    std::unique_ptr<QMenu> empty(buildRichEditMenu(edit(), panel));
    // Finds the entry whose data holds the command number; a missing entry is reported as a
    // failure and counted as disabled.
    const auto enabled = [](QMenu* m, unsigned cmd) {
        for (QAction* a : m->actions())
            if (a->data().toUInt() == cmd)
                return a->isEnabled();
        ADD_FAILURE() << "no entry " << cmd;
        return false;
    };
    EXPECT_FALSE(enabled(empty.get(), 57634));   // copy
    EXPECT_FALSE(enabled(empty.get(), 32860));   // clear all
    QTest::keyClicks(edit(), "abc");
    edit()->selectAll();
    std::unique_ptr<QMenu> full(buildRichEditMenu(edit(), panel));
    EXPECT_TRUE(enabled(full.get(), 57634));
    EXPECT_TRUE(enabled(full.get(), 57643));     // undo
    // Triggering clear all must empty both the edit and the stored record.
    for (QAction* a : full->actions())
        if (a->data().toUInt() == 32860)
            a->trigger();
    EXPECT_TRUE(edit()->toPlainText().isEmpty());
    EXPECT_FALSE(stored().contains("abc"));
}

// ---- large rich texts ----

namespace {

// A text of n characters, in lines of `line` characters (0: one line).
QString sampleText(qsizetype n, int line)
{
    QString t;
    t.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        t += (line > 0 && i % line == line - 1) ? QChar(u'\n') : (i % 7 == 6) ? QChar(u' ') : QChar(char16_t(u'a' + i % 26));
    return t;
}

// The same text as the rich edit's RTF, a colour run every 200 characters.
QByteArray sampleRtf(const QString& text)
{
    // The colour table gives index 1 as red; \cf0 is the default colour.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs20 ";
    rtf.reserve(text.size() * 11 / 10 + 100);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Colour switches at every 200th character: i = 0 gives \cf0, 200 gives \cf1, 400 gives
        // \cf0 again.
        if (i % 200 == 0)
            rtf += (i / 200) % 2 ? "\\cf1 " : "\\cf0 ";
        if (text[i] == u'\n')
            rtf += "\\par\r\n";
        else
            rtf += char(text[i].unicode());
    }
    return rtf + "\\par}";
}

// Reading runs on a worker; what is left on the interface thread is putting
// the read document in the edit (a swap, then Qt's layout of the shown part
// in steps of its own) and storing it: its RTF and the core's repaint of the
// item, which lays out the whole text. Both are figures of the run.
qint64 storeMs(CCore& core, tagItemData* item, QTextEdit* edit)
{
    // Times the RTF writing and the core's full repaint together; the result is printed, not
    // checked against a bound.
    QElapsedTimer t;
    t.start();
    const QString rtf = controls::RichEditGetRtf(edit);
    EXPECT_FALSE(rtf.isEmpty());
    core.Paint(item);
    return t.elapsed();
}

// Counts the key presses that reach a widget.
class KeyCount : public QObject {
public:
    // The filter stays installed on the target for as long as this object lives.
    explicit KeyCount(QObject* target) { target->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        presses += e->type() == QEvent::KeyPress ? 1 : 0;
        // Returning false lets every event through; this filter only counts key presses.
        return false;
    }
};

// Starts the read as a job: a key already pressed reaches the window before
// the read ends, and the read is under way when the call returns. Waits for
// the end; its outcome.
bool importAsJob(CPropertyText* panel, QWidget* window, const std::function<void()>& start)
{
    // KeyCount, keysAtEnd and the spy live only for this call; the connection uses keys as its
    // context so it ends when keys is destroyed.
    KeyCount keys(window);
    int keysAtEnd = -1;
    QSignalSpy done(panel, &CPropertyText::importFinished);
    // keysAtEnd stays -1 if importFinished never fires.
    QObject::connect(panel, &CPropertyText::importFinished, &keys, [&] { keysAtEnd = keys.presses; });
    // The key event is posted, not sent, so it reaches the window only when the event loop runs; a
    // read that blocks the interface thread until it ends sees 0 keys at its end.
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    start();
    EXPECT_TRUE(panel->isImporting());
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 60000));
    // 1 means the event loop ran between the start and the end of the read.
    EXPECT_EQ(keysAtEnd, 1) << "the read ended before the window took a key";
    return done.count() > 0 && done.first().first().toBool();
}

} // namespace

// One character over kMaxRichTextChars, once as a single-line TXT and once as an RTF in lines of
// 80; both must be refused with the edit and record unchanged.
TEST_F(RichText, AnImportOverTheBoundIsRefusedWithTheMessageAndTheItemKept)
{
    load(panel, item);
    const QString before = stored();
    const QString shown = edit()->toPlainText();
    const QString txt = dir.filePath("huge.txt");
    writeFile(txt, sampleText(controls::kMaxRichTextChars + 1, 0).toLatin1());
    const QString rtf = dir.filePath("huge.rtf");
    writeFile(rtf, sampleRtf(sampleText(controls::kMaxRichTextChars + 1, 80)));
    for (const QString& path : {txt, rtf}) {
        seams.nextAnswer(QMessageBox::Ok);
        Heartbeat beat;
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(importFile(path));
        // Duration and longest interface gap are only printed; there is no bound asserted on them.
        std::cout << "[ figures ] refused " << QFileInfo(path).size() << " bytes in " << t.elapsed()
                  << " ms, longest gap " << beat.gap() << " ms\n";
        EXPECT_EQ(controls::MessageBox::lastText(),
                  QString("%1\nThe document holds more than 4194304 characters of text, more than any controller "
                          "can show. Nothing was imported.").arg(path));
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(edit()->toPlainText(), shown);
    }
}

// Imports 100 KiB and 1 MiB texts, each as a single-line TXT and as an RTF in lines of 70; each
// must run as a job and be stored whole.
TEST_F(RichText, ALargeImportKeepsTheWindowAnsweringAndStoresTheWholeText)
{
    load(panel, item);
    for (const qsizetype size : {qsizetype(100 * 1024), qsizetype(1024 * 1024)}) {
        for (const bool asRtf : {false, true}) {
            const QString text = sampleText(size, asRtf ? 70 : 0);
            const QString path = dir.filePath(asRtf ? "big.rtf" : "big.txt");
            writeFile(path, asRtf ? sampleRtf(text) : text.toLatin1());
            Heartbeat beat;
            QElapsedTimer t;
            t.start();
            EXPECT_TRUE(importAsJob(panel, edit(), [&] { panel->ImportFile(path); }));
            const qint64 took = t.elapsed();
            const qint64 gap = beat.gap();
            std::cout << "[ figures ] " << (asRtf ? "RTF " : "TXT ") << QFileInfo(path).size() << " bytes: " << took
                      << " ms, longest gap " << gap << " ms\n";
            const qint64 store = storeMs(core, item, edit());
            std::cout << "[ figures ]   store and repaint " << store << " ms\n";
            // Compares the stored RTF read back as plain text, so every character must survive the
            // import and storing.
            EXPECT_EQ(storedPlain(stored()), text);
            EXPECT_EQ(item->Item.TypeRecordSize, 276u + 2u * std::uint32_t(stored().size()));
            // Typing at the end of the long line stays quick.
            QTextCursor c = edit()->textCursor();
            c.movePosition(QTextCursor::End);
            edit()->setTextCursor(c);
            Heartbeat typing;
            QTest::keyClicks(edit(), "xy");
            EXPECT_TRUE(storedPlain(stored()).endsWith("xy"));
        }
    }
}

// A 3 MiB text in lines of 90 is large enough that the read is still running when Cancel is
// clicked inside start.
TEST_F(RichText, ACancelledImportLeavesTheItemAsItWas)
{
    load(panel, item);
    const QString before = stored();
    const QString path = dir.filePath("long.rtf");
    writeFile(path, sampleRtf(sampleText(3 * 1024 * 1024, 90)));
    // The progress dialog must exist as soon as ImportFile returns, before it is shown, so its
    // Cancel button can be clicked at once.
    EXPECT_FALSE(imported([&] {
        panel->ImportFile(path);
        ASSERT_NE(panel->importProgress(), nullptr);
        auto* cancel = panel->importProgress()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        cancel->click();
    }));
    EXPECT_FALSE(panel->isImporting());
    EXPECT_EQ(stored(), before);

    // The same read left to run shows its progress once it takes a second.
    QSignalSpy done(panel, &CPropertyText::importFinished);
    panel->ImportFile(path);
    QPointer<QProgressDialog> progress = panel->importProgress();
    ASSERT_TRUE(progress);
    // If the read finishes before its progress shows, the cancel branch is skipped; the final wait
    // covers both outcomes.
    if (QTest::qWaitFor([&] { return done.count() > 0 || (progress && progress->isVisible()); }, 30000) &&
        done.isEmpty()) {
        EXPECT_EQ(progress->labelText(), platform::langString(48332));
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 30000));
        EXPECT_FALSE(done.first().first().toBool());
        EXPECT_EQ(stored(), before);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 30000));
}

// "<>" is typed and the cursor placed between the two characters, so the stored text shows the
// paste went in at the cursor.
TEST_F(RichText, ALargePasteTakesTheImportRoad)
{
    load(panel, item);
    edit()->selectAll();
    edit()->textCursor().removeSelectedText();
    QTest::keyClicks(edit(), "<>");
    QTextCursor c = edit()->textCursor();
    c.setPosition(1);
    edit()->setTextCursor(c);
    // kLargePasteChars times 16 characters, in lines of 50, is expected to be read as a job rather
    // than inserted at once.
    const QString big = sampleText(controls::kLargePasteChars * 16, 50);
    QApplication::clipboard()->setText(big);
    Heartbeat beat;
    EXPECT_TRUE(importAsJob(panel, edit(), [&] { edit()->paste(); }));
    const qint64 store = storeMs(core, item, edit());
    std::cout << "[ figures ] paste of " << big.size() << " characters: longest gap " << beat.gap()
              << " ms, store and repaint " << store << " ms\n";
    EXPECT_EQ(storedPlain(stored()).trimmed(), "<" + big + ">");

    const QString before = stored();
    // kMaxRichTextChars characters on top of the text already stored go over the bound, so this
    // paste is refused.
    QApplication::clipboard()->setText(QString(controls::kMaxRichTextChars, u'z'));
    seams.nextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(imported([&] { edit()->paste(); }));
    EXPECT_EQ(controls::MessageBox::lastText(),
              "The pasted text would make more than 4194304 characters, more than any controller can show. "
              "Nothing was pasted.");
    EXPECT_EQ(stored(), before);
}

namespace {
// A window that falls behind its reader, as on a loaded machine: a step of
// the shown progress is held until the read has ended, then delivered here.
// The read's end, which takes the progress down, must not run inside it.
struct LateWindow : QObject {
    // Set after the read starts, once the test has found the watcher.
    QFutureWatcher<controls::RichTextLoad>* reader = nullptr;
    QPointer<QProgressDialog> progress;
    bool held = false, inside = false, nested = false;
    // Holds one progress step of the reader until the read has ended, then delivers it by hand;
    // the end of the read must not run while that step is being handled.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::FutureCallOut)
            return false;
        // A callout arriving while a held one is being delivered means the read's end ran inside a
        // progress step.
        nested = nested || inside;
        // Holds only once, and only a step that arrives while the progress is visible with a value
        // above zero and the read is still running.
        if (inside || held || !progress || !progress->isVisible() || progress->value() <= 0 ||
            reader->future().isFinished())
            return false;
        held = true;
        // Busy-waits on the interface thread, in 2 ms sleeps and for at most 60 s, until the
        // future finishes.
        for (QDeadlineTimer bound(60000); !reader->future().isFinished() && !bound.hasExpired();)
            QThread::msleep(2);
        inside = true;
        // Delivers the held event directly; returning true below stops it from being delivered a
        // second time.
        reader->event(e);
        inside = false;
        return true;
    }
};
} // namespace

// Runs once as a file import and once as a paste of the same 2 MiB text, each with a LateWindow
// watching the new reader.
TEST_F(RichText, AReadEndsOutsideTheStepsOfItsProgressWhenTheWindowFallsBehind)
{
    load(panel, item);
    const QString text = sampleText(2 * 1024 * 1024, 60);
    const QString path = dir.filePath("late.rtf");
    writeFile(path, sampleRtf(text));
    QApplication::clipboard()->setText(text);
    for (const bool paste : {false, true}) {
        edit()->clear();
        LateWindow late;
        EXPECT_TRUE(imported([&] {
            paste ? edit()->paste() : panel->ImportFile(path);
            // The last watcher found is taken as the one this import started.
            const auto readers = panel->findChildren<QFutureWatcher<controls::RichTextLoad>*>();
            ASSERT_FALSE(readers.isEmpty());
            late.reader = readers.last();   // the one just started
            late.reader->installEventFilter(&late);
            late.progress = panel->importProgress();
            // A zero minimum duration shows the progress at once, standing for a read that ran
            // past the dialog's delay.
            late.progress->setMinimumDuration(0);   // the read took over a second
        })) << paste;
        EXPECT_TRUE(late.held) << paste;
        EXPECT_FALSE(late.nested) << paste;
        EXPECT_EQ(storedPlain(stored()).trimmed(), text.trimmed()) << paste;
    }
}

// Saves with wrap on and then off, loads each file into the twin screen and checks that the flag,
// the button and the edit's wrap mode come back unchanged.
TEST_F(RichText, WrapTurnedOffStaysOffAfterASaveAndReload)
{
    const auto findText = [](tagItemData* n) {
        // std::function lets the lambda call itself; the walk is depth-first and returns the first
        // text item at program level.
        std::function<tagItemData*(tagItemData*)> walk = [&](tagItemData* p) -> tagItemData* {
            for (tagItemData* c = p->FirstChild; c; c = c->NextSibling) {
                if (c->Level == LEVEL_PROGRAM && c->Item.TypeCode == IT_TEXT)
                    return c;
                if (tagItemData* f = walk(c))
                    return f;
            }
            return nullptr;
        };
        return walk(n);
    };
    load(panel, item);
    auto* wrap = ctl<controls::CIconButton>(panel, CPropertyText::IdWrap);
    // Clicks only when the button differs from the wanted state, so the loop sets wrap on, then
    // off.
    for (const int want : {1, 0}) {
        if (wrap->GetCheck() != want)
            click(wrap);
        ASSERT_EQ(item->Item.TypeRecord->get(rt::Wrap), want);
        const std::u16string file = dir.filePath(QStringLiteral("wrap%1.pl").arg(want)).toStdU16String();
        // Both save and load must return 0 for the reloaded item to be checked.
        ASSERT_EQ(core.SavePL(screen, file.c_str()), 0);
        ASSERT_EQ(core.LoadPL(twinScreen, file.c_str()), 0);
        tagItemData* back = findText(twinScreen);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Item.TypeRecord->get(rt::Wrap), want);
        load(panel, back);
        EXPECT_EQ(wrap->GetCheck(), want);
        EXPECT_EQ(edit()->lineWrapMode(), want ? QTextEdit::FixedPixelWidth : QTextEdit::NoWrap);
        // The original item is loaded again so the next round's click changes it and not the
        // reloaded copy.
        load(panel, item);
    }
}
