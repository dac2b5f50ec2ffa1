// The message-box and file-dialog seams, and the test support for windows:
// modal runner, control lookup, language-pack scope, failing device.
#include "app/controls/ControlMessages.h"
#include "app/controls/MessageBox.h"
#include "support/FailDevice.h"
#include "platform/LangPack.h"
#include "platform/Languages.h"
#include "support/LangPackScope.h"
#include "support/ModalScript.h"
#include "support/Screenshots.h"
#include "support/ModalRunner.h"
#include "support/SeamScope.h"
#include "support/Widgets.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeView>
#include <QProcess>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// Each queued answer or file name serves one call. A null file name stands for a cancelled dialog,
// which comes back null rather than empty. The Yes queued last is never used and must not outlive
// the scope.
TEST(Seams, NextAnswerAndFileNameAreUsedOnceAndForgottenAfterTheTest)
{
    {
        support::SeamScope seams;
        seams.nextAnswer(QMessageBox::No);
        EXPECT_EQ(controls::MessageBox::question(nullptr, "t", "Delete it?"), QMessageBox::No);
        EXPECT_EQ(controls::MessageBox::lastText(), "Delete it?");
        seams.nextFileName("/tmp/a.prg");
        EXPECT_EQ(controls::FileDialog::getOpenFileName(nullptr), "/tmp/a.prg");
        seams.nextFileName(QString());   // a cancelled dialog
        EXPECT_TRUE(controls::FileDialog::getSaveFileName(nullptr).isNull());
        seams.nextFileNames({"a", "b"});
        EXPECT_EQ(controls::FileDialog::getOpenFileNames(nullptr), (QStringList{"a", "b"}));
        seams.nextDirectory("/srv");
        EXPECT_EQ(controls::FileDialog::getExistingDirectory(nullptr), "/srv");
        seams.nextAnswer(QMessageBox::Yes);   // left unused
    }
    // The unused answer is gone: the real box shows, and the runner answers it.
    support::ModalRunner run([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    // With no queued answer the real box runs; the runner presses Escape, and with Ok and Cancel
    // offered the box returns Cancel.
    EXPECT_EQ(controls::MessageBox::warning(nullptr, "t", "Really?", QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Cancel);
    EXPECT_TRUE(run.answered());
    EXPECT_EQ(run.answeredClass(), "QMessageBox");
}

// A nested scope must restore every slot it found. That holds whether the slot was filled through
// the scope's helpers or set directly on spine::seams() and the frame dialogs.
TEST(Seams, AScopePutsBackEverySlotItFound)
{
    ASSERT_TRUE(spine::seams().filled().isEmpty());
    {
        support::SeamScope outer;
        // Filled in the outer scope, so after the inner scope ends it must be back with the outer
        // value, not empty.
        outer->officeProgram = QStringLiteral("outer");
        {
            support::SeamScope inner;
            spine::Seams& s = spine::seams();
            inner.nextAnswer(QMessageBox::Yes);
            s.messageBox = [](const spine::MessageRequest&) { return QMessageBox::Ok; };
            inner.nextFileNames({"a"});
            inner.nextDirectory("/d");
            inner.nextFontCancelled();
            s.colourDialog = [](const QColor& c, QWidget*) { return std::optional<QColor>(c); };
            s.popupMenu = [](QMenu*, const QPoint&) { return static_cast<QAction*>(nullptr); };
            s.richEditPrompt = [](unsigned, const QString&) {};
            s.now = [] { return QDateTime(); };
            s.removableVolumes = [] { return QStringList(); };
            s.openUrl = [](const QString&) { return true; };
            s.officeProgram = QStringLiteral("inner");
            s.documentConverter = [](QObject*) { return nullptr; };
            s.spreadsheetSource = [](QObject*) { return nullptr; };
            s.wizardSearch = [](QWidget*, CCore&, tagItemData*) { return 1; };
            s.firmwareUpgrade = [](CCore&, tagItemData*, int, QWidget*) {};
            spine::FrameDialogs& f = inner.frame();
            f.runTask = [](QWidget*, const spine::TaskRequest&) { return 1; };
            const auto owner = [](QWidget*) { return 1; };
            const auto onScreen = [](QWidget*, tagItemData*) { return 1; };
            f.newScreen = f.searchScope = f.softwareSettings = f.wizard = f.bulkSend = owner;
            f.hardwareSettings = f.networkSettings = f.wifiSettings = onScreen;
            f.accessGate = [](int, QWidget*) { return true; };
            f.preview = [](QWidget*, tagItemData*, int, int) { return 1; };
            f.usbExport = [](QWidget*, tagItemData*, spine::UsbExportChoice&) { return 1; };
            f.startDetached = [](const QString&, const QStringList&) { return true; };
            // filled() names each set slot once, the frame dialogs' slots included. 29 is every
            // slot set here, and the failure message lists them.
            const QStringList filled = s.filled();
            EXPECT_EQ(filled.size(), 29) << filled.join(u' ').toStdString();
            QStringList unique = filled;
            EXPECT_EQ(unique.removeDuplicates(), 0);
        }
        EXPECT_EQ(spine::seams().filled(), QStringList{"officeProgram"});
        EXPECT_EQ(spine::seams().officeProgram, QStringLiteral("outer"));
    }
    EXPECT_TRUE(spine::seams().filled().isEmpty());
}

// Run only by the test below, in a process of its own.
TEST(Seams, DISABLED_LeavesASlotFilled)
{
    // Left filled on purpose; run alone, the run must report it and fail.
    spine::seams().openUrl = [](const QString&) { return true; };
}

// Runs this same binary as a child process with only the disabled test, so its failure does not
// fail this process. The child must exit non-zero and print "seams left filled", the slot's name
// and gtest's FAILED line for that test. The channels are merged so all output is searched.
TEST(Seams, ATestThatLeavesASlotFilledFails)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=Seams.DISABLED_LeavesASlotFilled")});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(run.readAll());
    EXPECT_NE(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("seams left filled"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("openUrl"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  FAILED  ] Seams.DISABLED_LeavesASlotFilled"))) << out.toStdString();
}

TEST(ModalRunner, AnswersARealDialogThroughItsControls)
{
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    controls::setControlId(edit, 1001);
    auto* ok = new QPushButton("OK", &dlg);
    // The button gets no id through setControlId, so the lookup by id 1 must find it through its
    // object name "1".
    ok->setObjectName("1");
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    EXPECT_EQ(support::findByControlId<QLineEdit>(&dlg, 1001), edit);
    EXPECT_EQ(support::findByControlId<QPushButton>(&dlg, 1), ok);
    // An id that no child has gives null.
    EXPECT_EQ(support::findByControlId(&dlg, 77), nullptr);

    // Once exec runs the dialog, the runner types into edit 1001 and clicks OK, so exec returns
    // Accepted with the typed text.
    support::ModalRunner run([](QWidget* d) {
        QTest::keyClicks(support::findByControlId<QLineEdit>(d, 1001), "abc");
        QTest::mouseClick(support::findByControlId<QPushButton>(d, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "abc");
}

// A runner with a 100 ms limit that answers nothing must close the dialog, so exec returns
// Rejected. It must also report a failure saying the dialog was still open. The intercepting
// reporter keeps that failure in results, so only the check below decides this test.
TEST(ModalRunner, ADialogLeftOpenFailsTheTestAndIsClosed)
{
    QDialog dlg;
    bool failed = false;
    {
        testing::TestPartResultArray results;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            support::ModalRunner run([](QWidget*) {}, 100);   // answers nothing
            EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        }
        for (int i = 0; i < results.size(); ++i)
            failed |= std::string(results.GetTestPartResult(i).message()).find("still open") != std::string::npos;
    }
    EXPECT_TRUE(failed);
}

TEST(FailDevice, WritesFailOnceTheLimitIsReached)
{
    // With a limit of 10 bytes, 6 fit, the next write is cut to the 4 left, and the one after
    // fails with -1. Only the failed write counts as a failure, and the data holds exactly the
    // first 10 bytes.
    support::FailDevice dev(10);
    ASSERT_TRUE(dev.open(QIODevice::WriteOnly));
    EXPECT_EQ(dev.write("123456"), 6);
    EXPECT_EQ(dev.write("abcdef"), 4);   // cut short at the limit
    EXPECT_EQ(dev.write("x"), -1);
    EXPECT_EQ(dev.failures(), 1);
    EXPECT_FALSE(dev.errorString().isEmpty());
    EXPECT_EQ(dev.data(), QByteArray("123456abcd"));
    // A QDataStream writer sees the failure.
    support::FailDevice small(3);
    // With room for 3 bytes, the first 4-byte quint32 already fails, and the stream's status shows
    // it.
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    QDataStream out(&small);
    out << quint32(1) << quint32(2);
    EXPECT_NE(out.status(), QDataStream::Ok);
}

// 9101 is set outside any scope. A scope restores the value a string had before it and removes
// strings it added. With Start::Empty it begins from an empty pack, and a toolbar set inside is
// gone afterwards.
TEST(LangPackScope, PutsBackWhatItChanged)
{
    platform::setLangString(9101, "kept");
    {
        support::LangPackScope pack;
        pack.setString(9101, "changed");
        pack.setString(9102, "new");
        EXPECT_EQ(platform::langString(9101), "changed");
    }
    EXPECT_EQ(platform::langString(9101), "kept");
    EXPECT_TRUE(platform::langString(9102).isEmpty());
    {
        support::LangPackScope pack(support::LangPackScope::Start::Empty);
        EXPECT_TRUE(platform::langString(9101).isEmpty());
        pack.setToolBar(9103, platform::LangToolBar{16, 16, {1}});
    }
    EXPECT_FALSE(platform::langToolBar(9103).has_value());
    // No scope covers the value set at the start, so it is cleared by hand.
    platform::setLangString(9101, QString());
}

// Qt's own file window in the window's language: its own words from Qt's
// translations, sizes, dates and kinds as the language writes them, and
// program lists named as such rather than by the system's type.
TEST(FileDialogs, QtsOwnWindowSpeaksTheLanguageAndNamesProgramLists)
{
    // The folder holds one subfolder and one 3000-byte show.pl, so the view has exactly the two
    // rows whose kinds are checked.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile list(dir.filePath(QStringLiteral("show.pl")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly) && list.write(QByteArray(3000, 'x')) == 3000);
    list.close();
    const struct {
        int language;
        const char* tag;
        const char16_t *folder, *programList, *cancel;
    } languages[] = {{platform::kLangEnglish, "en", u"Folder", u"Program-list file", u"Cancel"},
                     {platform::kLangSimplifiedChinese, "cn", u"文件夹", u"节目列表文件", u"取消"},
                     {platform::kLangTraditionalChinese, "tw", u"資料夾", u"節目清單檔案", u"取消"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.tag);
        // Strings 63405 and 63406 give the kinds the dialog must show for a folder and for the
        // program list in this language.
        support::LangPackScope pack;
        pack.setString(63405, QString::fromUtf16(l.folder));
        pack.setString(63406, QString::fromUtf16(l.programList));
        ASSERT_TRUE(platform::installQtTranslations(unsigned(l.language)));
        QStringList kinds;
        QString cancel;
        // The script expects one QFileDialog within 30 000 ms. It switches to detail view, waits
        // up to 10 s for both rows and reads column 2 as the kind. It then keeps the Cancel text,
        // saves a screenshot and presses Escape.
        support::ModalScript script(30000);
        script.expect(QStringLiteral("QFileDialog"), [&](QWidget* m) {
            auto* files = qobject_cast<QFileDialog*>(m);
            files->setViewMode(QFileDialog::Detail);
            auto* view = m->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            const QModelIndex root = view->rootIndex();
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(root) == 2; }, 10000));
            for (int row = 0; row < 2; ++row)
                kinds << view->model()->index(row, 2, root).data().toString();
            if (auto* box = m->findChild<QDialogButtonBox*>())
                cancel = box->button(QDialogButtonBox::Cancel)->text();
            EXPECT_TRUE(support::waitAtRest());   // laid out and drawn with its rows
            EXPECT_TRUE(support::saveScreenshot(*m, QStringLiteral("controls"), QStringLiteral("file_dialog_") + l.tag));
            QTest::keyClick(m, Qt::Key_Escape);
        });
        // The program's own filter, in the window's language: "name|pattern|...||".
        const QStringList parts = platform::langString(46006).split(u'|');
        // Only names are kept as filters. Parts come in name and pattern pairs, and reading stops
        // at an empty name or where no pattern follows; for "A|*.a|B|*.b||" the filters are A and
        // B.
        QStringList filters;
        for (int i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2)
            filters << parts[i];
        // Escape cancels, so the name is empty, and pending() of 0 shows the expected dialog came.
        EXPECT_TRUE(controls::FileDialog::getOpenFileName(nullptr, QString(), dir.path(), filters.join(u";;"))
                        .isEmpty());
        EXPECT_EQ(script.pending(), 0);
        // Both lists are sorted, so the order of the rows in the view does not matter.
        kinds.sort();
        QStringList expected{QString::fromUtf16(l.folder), QString::fromUtf16(l.programList)};
        expected.sort();
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(cancel, QString::fromUtf16(l.cancel));
    }
    // Puts back English translations for the tests that follow.
    platform::installQtTranslations(unsigned(platform::kLangEnglish));
}
