/*
 * Runs the shell's small dialogs modally through support::execAnswered, which acts on each dialog
 * from inside its event loop by finding its controls by id, and checks the code each run returns.
 * CTestScan and CTestGrid read and store their values in TestScanSettings and TestGridSettings,
 * which outlive each dialog; the test therefore clears them first and checks them once the dialog
 * is gone. The helper tests cover filling combos from language strings, data lookup, file titles,
 * and the removable-drive list, which is fed through a seam. The last test shows every dialog
 * under each language pack, checking that no label or button is narrower than its minimum size
 * hint.
 */
#include "ShellTestUtil.h"

#include "app/controls/ControlMessages.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/AppHelpers.h"
#include "app/shell/SmallDialogs.h"
#include "app/shell/UiHelpers.h"
#include "platform/LangPack.h"
#include "support/ModalRunner.h"
#include "support/Screenshots.h"
#include "support/Widgets.h"
#include "support/SeamScope.h"

#include <memory>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shell;

using namespace shelltest;

namespace {

// On the indicator, which is the whole target when the pack gives no text.
void clickRadio(QRadioButton* r)
{
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
}

} // namespace

TEST(QuerySaveDlg, ShowsQuitAndCancelOnlyQuitEndsWith1105OthersWith1106EscapeWith2)
{
    // Every id from IDC_FIRST to IDC_LAST goes through ResultForButton: 6529 gives 1105 and any
    // other id gives 1106.
    for (int id = CQuerySaveDlg::IDC_FIRST; id <= CQuerySaveDlg::IDC_LAST; ++id)
        EXPECT_EQ(CQuerySaveDlg::ResultForButton(id), id == 6529 ? 1105 : 1106);
    CQuerySaveDlg dlg;
    // One dialog object is run once per button, 6529 and then 6531, and finally a third time,
    // ended by Escape with 2.
    for (int id : {6529, 6531}) {
        const int r = support::execAnswered(dlg, [&](QWidget*) {
            // All seven commands are there; the operator sees Quit and Cancel only.
            for (int other = CQuerySaveDlg::IDC_FIRST; other <= CQuerySaveDlg::IDC_LAST; ++other) {
                auto* b = support::findByControlId<QPushButton>(&dlg, other);
                EXPECT_TRUE(b && b->isVisible() == (other == 6529 || other == 6531)) << other;
            }
            QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, id), Qt::LeftButton);
        });
        EXPECT_EQ(r, id == 6529 ? 1105 : 1106);
    }
    EXPECT_EQ(support::execAnswered(dlg, [&](QWidget*) { QTest::keyClick(&dlg, Qt::Key_Escape); }), 2);
}

TEST(TestDialogs, ValuesShowStoreOnOkAndSurviveTheDialog)
{
    // Clears both stores, so the defaults checked below hold whatever ran earlier in the process.
    TestScanSettings() = {};
    TestGridSettings() = {};
    {
        CTestScan dlg;
        // Fresh defaults: radios 6264 and 6260 checked and speed 120.
        EXPECT_TRUE(support::findByControlId<QRadioButton>(&dlg, 6264)->isChecked());
        EXPECT_TRUE(support::findByControlId<QRadioButton>(&dlg, 6260)->isChecked());
        EXPECT_EQ(support::findByControlId<QLineEdit>(&dlg, 6255)->text(), "120");
        // Picks radios 6266 and 6263, types 250, and accepts with Return in the line edit; the
        // store then reads colour 2, direction 3 and speed 250.
        const int r = support::execAnswered(dlg, [&](QWidget*) {
            clickRadio(support::findByControlId<QRadioButton>(&dlg, 6266));
            clickRadio(support::findByControlId<QRadioButton>(&dlg, 6263));
            QLineEdit* e = support::findByControlId<QLineEdit>(&dlg, 6255);
            e->selectAll();
            QTest::keyClicks(e, "250");
            QTest::keyClick(e, Qt::Key_Return);
        });
        EXPECT_EQ(r, QDialog::Accepted);
    }
    EXPECT_EQ(TestScanSettings().colour, 2);
    EXPECT_EQ(TestScanSettings().direction, 3);
    EXPECT_EQ(TestScanSettings().speed, 250);
    {
        // Escape rejects, so the radio clicked just before it is never stored.
        CTestScan dlg;   // the next run shows what was stored; Cancel keeps it
        EXPECT_TRUE(support::findByControlId<QRadioButton>(&dlg, 6266)->isChecked());
        EXPECT_EQ(support::findByControlId<QLineEdit>(&dlg, 6255)->text(), "250");
        const int r = support::execAnswered(dlg, [&](QWidget*) {
            clickRadio(support::findByControlId<QRadioButton>(&dlg, 6264));
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(r, QDialog::Rejected);
        EXPECT_EQ(TestScanSettings().colour, 2);
    }
    {
        CTestGrid dlg;
        // The grid dialog starts with a stay time of 300 and radio 6260 checked.
        EXPECT_EQ(support::findByControlId<QLineEdit>(&dlg, 6263)->text(), "300");
        EXPECT_TRUE(support::findByControlId<QRadioButton>(&dlg, 6260)->isChecked());
        // Counts the messages shown; each refused accept adds one.
        MessageRecorder messages;
        const int r = support::execAnswered(dlg, [&](QWidget*) {
            QLineEdit* e = support::findByControlId<QLineEdit>(&dlg, 6263);
            e->clear();
            dlg.accept();   // an empty number keeps the dialog open
            EXPECT_EQ(messages.texts.size(), 1);
            EXPECT_TRUE(dlg.isVisible());
            QTest::keyClicks(e, "-1");   // so does a stay time below none
            dlg.accept();
            EXPECT_EQ(messages.texts.size(), 2);
            EXPECT_TRUE(dlg.isVisible());
            e->clear();
            clickRadio(support::findByControlId<QRadioButton>(&dlg, 6261));
            QTest::keyClicks(e, "1000");
            // With radio 6261 and a stay of 1000, clicking the button with id 1 accepts, and the
            // store reads colour 1.
            QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, 1), Qt::LeftButton);
        });
        EXPECT_EQ(r, QDialog::Accepted);
    }
    EXPECT_EQ(TestGridSettings().colour, 1);
    EXPECT_EQ(TestGridSettings().stay, 1000);
}

TEST(AboutDlg, ShowsTheVersionAndHidesProductLinksInOtherBuilds)
{
    CAboutDlg dlg;
    // The label with id 6370 carries GetFileVersionText.
    EXPECT_EQ(support::findByControlId<QLabel>(&dlg, 6370)->text(), GetFileVersionText());
    dlg.show();
    for (int id = 6371; id <= 6374; ++id)
        EXPECT_FALSE(support::findByControlId<QLabel>(&dlg, id)->isVisible()) << id;   // this binary is not "Tavrelo"
    // LinkShown needs both the flag and a non-empty address.
    EXPECT_TRUE(CAboutDlg::LinkShown(true, "https://a.example/"));
    EXPECT_FALSE(CAboutDlg::LinkShown(false, "https://a.example/"));
    EXPECT_FALSE(CAboutDlg::LinkShown(true, ""));   // no address, no dead link
    dlg.hide();   // shown modeless above; the modal run shows it again
    EXPECT_EQ(support::execAnswered(dlg, [&](QWidget*) { QTest::keyClick(&dlg, Qt::Key_Return); }), QDialog::Accepted);
}

TEST(UiHelpers, CombosFileTitlesAndRemovableDrives)
{
    // The two strings differ only in their trailing ';', and both must give the same three items.
    platform::setLangString(47001, "a;b;c");
    platform::setLangString(47002, "a;b;c;");
    QComboBox combo;
    combo.addItem("keep");
    // 47000 has no string set here: the call returns nullptr and the combo keeps its one item.
    EXPECT_EQ(FillComboFromResource(47000, &combo), nullptr);
    EXPECT_EQ(combo.count(), 1);
    // Filling replaces the items already there: "keep" is gone and three remain.
    EXPECT_EQ(FillComboFromResource(47001, &combo), &combo);
    EXPECT_EQ(combo.count(), 3);   // the last entry needs no ";"
    FillComboFromResource(47002, &combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), "c");

    combo.setItemData(0, 5);
    combo.setItemData(1, 7);
    combo.setItemData(2, 5);
    // With data 5 on items 0 and 2, the first, 0, is returned; data that no item holds gives -1.
    EXPECT_EQ(FindComboItemByData(&combo, 5), 0);
    EXPECT_EQ(FindComboItemByData(&combo, 7), 1);
    EXPECT_EQ(FindComboItemByData(&combo, 9), -1);

    // The title is the name without its last extension, for '/' and '\' paths alike: "a.b.pl"
    // gives "a.b".
    EXPECT_EQ(GetFileTitlePart(GetAppFolder() + "userdata/Screen1.pl"), "Screen1");
    EXPECT_EQ(GetFileTitlePart("C:\\a\\b\\a.b.pl"), "a.b");
    EXPECT_EQ(GetFileTitlePart("noext"), "noext");

    {
        // The seam swaps removableVolumes for this block only; each volume gains a trailing '/',
        // the list comes out sorted, E before G, each entry ends in ';', and no volumes give an
        // empty string.
        support::SeamScope seams;
        seams->removableVolumes = [] { return QStringList{"/media/op/G", "/media/op/E/"}; };
        EXPECT_EQ(GetRemovableDrives(), "/media/op/E/;/media/op/G/;");
        seams->removableVolumes = [] { return QStringList(); };
        EXPECT_EQ(GetRemovableDrives(), "");
    }
    EXPECT_NO_FATAL_FAILURE(GetRemovableDrives());   // the machine's, whatever it holds
}

TEST(ShellScreens, AboutBoxAndSmallDialogsInEachLanguage)
{
    for (const char* pack : {"UI_EN.rcc", "UI_CN.rcc", "UI_TW.rcc"}) {
        QString error;
        ASSERT_TRUE(platform::loadLangPack(builtPack(pack), &error)) << error.toStdString();
        // "UI_TW.rcc" gives "tw", used in the screenshot names.
        const QString lang = QString::fromLatin1(pack).mid(3, 2).toLower();
        std::vector<std::unique_ptr<QDialog>> dialogs;
        dialogs.emplace_back(new CAboutDlg);
        dialogs.emplace_back(new CQuerySaveDlg);
        dialogs.emplace_back(new CTestScan);
        dialogs.emplace_back(new CTestGrid);
        const char* names[] = {"about", "querysave", "testscan", "testgrid"};
        for (size_t i = 0; i < dialogs.size(); ++i) {
            QDialog& d = *dialogs[i];
            d.show();
            // Sizes are read only after the window is exposed, once layout has run.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            // Nothing is cut: every label and button gets at least its size hint.
            for (QWidget* w : d.findChildren<QWidget*>()) {
                // Only visible labels and buttons are checked, so hidden controls such as the
                // about box's links do not count.
                if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) {
                    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << names[i] << " " << controls::controlId(w);
                }
            }
            EXPECT_TRUE(support::saveScreenshot(d, "shell", QStringLiteral("%1_%2").arg(QString::fromLatin1(names[i]), lang)));
        }
    }
    // Leaves no pack loaded for later tests.
    platform::clearLangPack();
}
