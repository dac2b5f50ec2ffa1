// The USB-stick file dialog: content kinds and flags, the clock offset, the
// destination list with volumes coming and going and picked folders, the
// model choice, and the file the caller then writes from the results.
#include "app/dialogs/wizard/WizardTestUtil.h"

#include "app/controls/Edits.h"
#include "app/controls/MessageBox.h"
#include "app/dialogs/usb/UFileConfigDlg.h"
#include "app/dialogs/usb/UsbExport.h"
#include "app/dialogs/wizard/ModelCatalogue.h"
#include "core/api/Core.h"
#include "platform/Languages.h"
#include "support/ModalRunner.h"
#include "support/Screenshots.h"
#include "support/SeamScope.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

using namespace dialogs;

namespace {

// Looks up the child of w that has the given control id and type; the tests use the result without
// a null check.
template <typename T>
T* byId(QWidget& w, int id)
{
    return support::findByControlId<T>(&w, id);
}

// Picks entry `index` of the destination combo as a user would.
void choose(QComboBox* combo, int index)
{
    // QComboBox::setCurrentIndex alone does not emit activated, so the signal is raised by hand to
    // run the dialog's pick handling, picker entry included, as a user's choice would.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

// UsbContent turns a content kind plus three ticks into the flag word the USB file is written
// with: kinds 1 and 2 give only their own bit, whatever is ticked, and kind 0 keeps only the
// ticked parts.
TEST(UsbExport, KindsAndTicksGiveTheFlags)
{
    UsbContent c;
    // 3 is also the dialog's opening value further down, where programs and hardware are ticked
    // and the clock is not.
    EXPECT_EQ(c.flags(), 3u);
    EXPECT_EQ(c.kind(), 0);
    c.chooseKind(1, true, true, true);
    EXPECT_EQ(c.flags(), unsigned(USB_RESET));
    c.chooseKind(2, true, true, true);
    EXPECT_EQ(c.flags(), unsigned(USB_CLEAR));
    c.chooseKind(0, true, false, true);
    EXPECT_EQ(c.flags(), unsigned(USB_CLOCK | USB_PROGRAMS));
    c.setBit(USB_PROGRAMS, false);
    EXPECT_EQ(c.flags(), unsigned(USB_CLOCK));
    // The highest of the kind bits wins.
    EXPECT_EQ(UsbContent(USB_RESET | USB_FIRMWARE | 1).kind(), 3);
    // With reset and clear both set, clear outranks reset, so the kind read back is 2.
    EXPECT_EQ(UsbContent(USB_RESET | USB_CLEAR).kind(), 2);
}

// The offset is added with saturation: 0xFFFFFF00 plus 2147483647 would pass 32 bits and is held
// at 0xFFFFFFFF, and 10 minus 60 is held at 0 instead of wrapping.
TEST(UsbExport, TheClockOffsetNeitherWrapsNorGoesBelowZero)
{
    EXPECT_EQ(AddClockOffset(1000, 60), 1060u);
    EXPECT_EQ(AddClockOffset(0xFFFFFF00u, 2147483647), 0xFFFFFFFFu);
    EXPECT_EQ(AddClockOffset(10, -60), 0u);
}

TEST(UsbExport, DestinationsDrivesThenFoldersOnce)
{
    // SplitDrives cuts the list at each ';', drops the empty piece after the last one and gives
    // "/media/b" a trailing slash; setDrives reports true because the list changed.
    UsbDestinations d;
    EXPECT_TRUE(d.setDrives(SplitDrives("/media/a/;/media/b;")));
    // The same two volumes again, now written with slashes, change nothing, so setDrives returns
    // false.
    EXPECT_FALSE(d.setDrives({"/media/a/", "/media/b/"}));
    // The first folder goes after the two volumes at index 2, and the same path with a trailing
    // slash maps to that entry instead of adding one.
    EXPECT_EQ(d.addFolder("/tmp/x"), 2);
    EXPECT_EQ(d.addFolder("/tmp/x/"), 2);
    EXPECT_EQ(d.addFolder("/media/a"), 0);   // a volume root is not a folder entry too
    // A relative path is refused with -1 and is not listed.
    EXPECT_EQ(d.addFolder("relative"), -1);
    // entries appends the picker label last, so the picker's index is the count of volumes plus
    // folders, here 3.
    EXPECT_EQ(d.entries("pick"), (QStringList{"/media/a/", "/media/b/", "/tmp/x/", "pick"}));
    EXPECT_EQ(d.pickerIndex(), 3);
}

TEST(ModelCatalogue, BadOrderIndexesLoseNoEntryAndWriteNothingOutOfBounds)
{
    // Each entry's first number is its wanted place; the in-range ones fill places in order, while
    // the out-of-range 7 and -1 and the repeated 0 are kept after them in input order rather than
    // dropped or written past the list; the entry marked 1 in its second number is left out.
    const QList<ModelEntry> out = OrderModels({{2, 0, 30, "C"},
                                               {0, 0, 10, "A"},
                                               {7, 0, 70, "far"},
                                               {-1, 0, 90, "negative"},
                                               {0, 0, 11, "again"},
                                               {1, 1, 20, "hidden"}});
    QStringList names;
    for (const ModelEntry& m : out)
        names.append(m.name);
    EXPECT_EQ(names, (QStringList{"A", "C", "far", "negative", "again"}));
    // With "hidden" gone, "C" (id 30) moves up to place 1, so the places are packed, not copied.
    EXPECT_EQ(out[1].id, 30u);
}

TEST(ModelCatalogue, ModelsSharingANameAreToldApartByTheirIds)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    // Two models called "W" clash, so each gets its id appended as eight upper-case hex digits in
    // parentheses; "E" is unique and keeps its plain name.
    const QList<ModelEntry> out =
        OrderModels({{0, 0, 0x0E010B00, "W"}, {1, 0, 0x0E020400, "E"}, {2, 0, 0x0E011B00, "W"}});
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].name, "W (0E010B00)");
    EXPECT_EQ(out[1].name, "E");
    EXPECT_EQ(out[2].name, "W (0E011B00)");
    // The real catalogue offers every name once.
    QSet<QString> names;
    // Checked against the catalogue the program ships, not only the hand-made list above.
    for (const ModelEntry& m : OfferedModels()) {
        EXPECT_FALSE(names.contains(m.name)) << m.name.toStdString();
        names.insert(m.name);
    }
}

TEST(ModelCatalogue, DescriptionListsLinksAndMemoryWithSeparatorsAndUnknownSizes)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    // The labels end in a no-break space.
    const auto line = [](unsigned id, const char* start) {
        // Returns the first description line that starts with the label, or an empty string when
        // none does, so a missing line fails the comparison instead of the lookup.
        for (const QString& l : ModelDescription(CCore::GetFirmwareInfo(id)).split(u'\n'))
            if (l.startsWith(QLatin1String(start)))
                return l;
        return QString();
    };
    EXPECT_EQ(line(0x0E020D00, "Links"), u"Links:\u00A0Serial port, Ethernet, Wi-Fi");
    EXPECT_EQ(line(0x0E020D00, "Memory"), u"Memory:\u00A04 KB flash, 4 KB RAM");
    // This model gives neither size, and each is spelled out as unknown rather than shown as 0 KB.
    EXPECT_EQ(line(0x0E060700, "Memory"), u"Memory:\u00A0flash size unknown, memory size unknown");
    EXPECT_EQ(line(0x0E020D00, "Panel sizes:"), u"Panel sizes:\u00A0512 x 32");
}

TEST(UFileConfigDlg, OpensWithTheLastVolumeAndFollowsVolumesComingAndGoing)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    support::SeamScope seams;
    QString volumes = "/media/op/A/;/media/op/B/;";
    // The third argument is polled for the mounted volumes as one ';'-separated string; the lambda
    // reads `volumes` by reference, so changing the string below acts as plugging in or pulling
    // out a stick.
    CUFileConfigDlg dlg(0, true, [&] { return volumes; });
    // A short poll interval lets the qWaitFor loops below see each change well inside their 30000
    // ms limit.
    dlg.setPollInterval(10);
    dlg.show();
    EXPECT_EQ(dlg.flags(), 3u);
    EXPECT_EQ(dlg.clockOffset(), 60);
    EXPECT_TRUE(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_PROGRAMS)->isChecked());
    EXPECT_TRUE(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_HARDWARE)->isChecked());
    EXPECT_FALSE(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_CLOCK)->isChecked());
    EXPECT_FALSE(byId<QWidget>(dlg, CUFileConfigDlg::IDC_OFFSET)->isEnabled());
    EXPECT_FALSE(byId<QWidget>(dlg, CUFileConfigDlg::IDC_MODEL)->isEnabled());
    // Of the two volumes the last one, B, is the one chosen at the start.
    EXPECT_EQ(dlg.destination(), "/media/op/B/");
    auto* dest = byId<QComboBox>(dlg, CUFileConfigDlg::IDC_DESTINATION);
    // Two volumes plus the picker entry, whose text is language string 63001.
    ASSERT_EQ(dest->count(), 3);
    EXPECT_EQ(dest->itemText(2), platform::langString(63001));

    // A stick plugged in while the dialog is open is added and chosen.
    volumes = "/media/op/A/;/media/op/B/;/media/op/C/;";
    ASSERT_TRUE(QTest::qWaitFor([&] { return dest->count() == 4; }, 30000));
    EXPECT_EQ(dlg.destination(), "/media/op/C/");
    EXPECT_EQ(dest->currentText(), "/media/op/C/");

    // A cancelled pick keeps the choice before it.
    choose(dest, 0);
    EXPECT_EQ(dlg.destination(), "/media/op/A/");
    // An empty answer from the directory seam stands for a cancelled chooser, so choosing the
    // picker at index 3 must fall back to A at index 0.
    seams.nextDirectory(QString());
    choose(dest, 3);
    EXPECT_EQ(dlg.destination(), "/media/op/A/");
    EXPECT_EQ(dest->currentIndex(), 0);

    // A folder picked twice is listed once.
    QTemporaryDir scratch;
    const QString out = scratch.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    seams.nextDirectory(out);
    choose(dest, 3);
    // The picked folder is stored with a trailing slash and is inserted before the picker, which
    // moves to index 4.
    EXPECT_EQ(dlg.destination(), out + u'/');
    seams.nextDirectory(out + u'/');
    // The same folder picked again with the slash already on maps to its entry, so the count stays
    // at three volumes, one folder and the picker.
    choose(dest, 4);
    EXPECT_EQ(dest->count(), 5);
    EXPECT_EQ(dlg.destination(), out + u'/');

    // Every stick pulled out: the picked folder stays chosen.
    volumes.clear();
    // With every volume gone only the folder and the picker remain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dest->count() == 2; }, 30000));
    EXPECT_EQ(dlg.destination(), out + u'/');

    // The folder removed while the dialog is open leaves the list, and no
    // destination is chosen.
    ASSERT_TRUE(QDir(out).removeRecursively());
    // The poll also drops a folder that no longer exists, leaving only the picker and no current
    // entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dest->count() == 1; }, 30000));
    EXPECT_EQ(dest->itemText(0), platform::langString(63001));
    EXPECT_EQ(dest->currentIndex(), -1);
    EXPECT_TRUE(dlg.destination().isEmpty());
}

TEST(UFileConfigDlg, KindsEnableTheirControlsAndAFirmwareImageNeedsAModel)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    support::SeamScope seams;
    {
        // Without a selected screen only the clock can go in.
        CUFileConfigDlg dlg(0, false, {});
        dlg.show();
        EXPECT_FALSE(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_PROGRAMS)->isEnabled());
        EXPECT_FALSE(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_HARDWARE)->isEnabled());
        EXPECT_TRUE(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_CLOCK)->isEnabled());
        EXPECT_TRUE(dlg.destination().isEmpty());
        devicetest::click(byId<QRadioButton>(dlg, CUFileConfigDlg::IDC_KIND0 + 1));
        devicetest::click(byId<QRadioButton>(dlg, CUFileConfigDlg::IDC_KIND0));
        devicetest::click(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_CLOCK));
        // The disabled ticks stay off through the kind changes, so only the clock bit is set.
        EXPECT_EQ(dlg.flags(), unsigned(USB_CLOCK));
    }
    QTemporaryDir stick;
    CUFileConfigDlg dlg(0, true, [&] { return stick.path() + u';'; });
    dlg.show();
    devicetest::click(byId<QRadioButton>(dlg, CUFileConfigDlg::IDC_KIND0 + 1));
    // Kind 1 gives the reset flag alone, so the clock tick is disabled with the others.
    EXPECT_FALSE(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_CLOCK)->isEnabled());
    devicetest::click(byId<QRadioButton>(dlg, CUFileConfigDlg::IDC_KIND0 + 2));
    EXPECT_EQ(dlg.flags(), unsigned(USB_CLEAR));
    devicetest::click(byId<QRadioButton>(dlg, CUFileConfigDlg::IDC_KIND0));
    EXPECT_EQ(dlg.flags(), 3u);
    devicetest::click(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_CLOCK));
    // Ticking the clock over kind 0's 3 gives 7, and the offset field is enabled with it.
    EXPECT_EQ(dlg.flags(), 7u);
    EXPECT_TRUE(byId<QWidget>(dlg, CUFileConfigDlg::IDC_OFFSET)->isEnabled());

    devicetest::click(byId<QRadioButton>(dlg, CUFileConfigDlg::IDC_KIND0 + 3));
    auto* model = byId<QComboBox>(dlg, CUFileConfigDlg::IDC_MODEL);
    ASSERT_TRUE(model->isEnabled());
    // Kind 3 enables the model list, which opens on the entry with id 0.
    EXPECT_EQ(model->currentData().toULongLong(), 0u);   // id 0 has no model: "any model"
    // The seam answers the coming message box with OK, so the click does not block on it.
    seams.nextAnswer(QMessageBox::Ok);
    QTest::mouseClick(byId<QPushButton>(dlg, 1), Qt::LeftButton);
    // OK with id 0 is refused with text 103 and the dialog stays open.
    EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(103));
    EXPECT_TRUE(dlg.isVisible());
    // Only when a real model is listed can the accepting path be tried; the model then read back
    // is the id stored on the chosen entry.
    if (model->count() > 1) {
        model->setCurrentIndex(0);
        QTest::mouseClick(byId<QPushButton>(dlg, 1), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.model(), std::uint32_t(model->itemData(0).toULongLong()));
    }
}

TEST(UFileConfigDlg, TheModelOfTheScreenIsPreselectedByItsId)
{
    const QList<ModelEntry> models = OfferedModels();
    if (models.size() < 2)
        GTEST_SKIP() << "the catalogue offers fewer than two models";
    // The last model is used so the preselection cannot pass just by keeping the list's first
    // entry.
    const ModelEntry& wanted = models[models.size() - 1];
    CUFileConfigDlg dlg(wanted.id, true, {});
    EXPECT_EQ(dlg.model(), wanted.id);
    EXPECT_EQ(byId<QComboBox>(dlg, CUFileConfigDlg::IDC_MODEL)->currentText(), wanted.name);
}

TEST(UFileConfigDlg, ProgramDatHoldsTheChosenPartsInAFolderAndOnAVolume)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    support::SeamScope seams;
    QTemporaryDir folder, volume;
    CCore core;
    tagItemData* screen = wiztest::addScreen(core, u"s");
    const QString root = volume.path() + u'/';
    // The first pass writes into a picked folder, the second onto the volume the dialog opens on.
    for (bool toVolume : {false, true}) {
        CUFileConfigDlg dlg(0, true, [&] { return root + u';'; });
        dlg.show();
        if (!toVolume) {
            seams.nextDirectory(folder.path());
            // With one volume the picker is entry 1.
            choose(byId<QComboBox>(dlg, CUFileConfigDlg::IDC_DESTINATION), 1);
        }
        devicetest::click(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_PROGRAMS));   // off
        devicetest::click(byId<QCheckBox>(dlg, CUFileConfigDlg::IDC_CLOCK));      // on
        auto* offset = byId<controls::CRangeEdit>(dlg, CUFileConfigDlg::IDC_OFFSET);
        offset->selectAll();
        // selectAll first so the typed "120" replaces the field's text instead of being added to
        // it.
        QTest::keyClicks(offset, "120");
        QTest::mouseClick(byId<QPushButton>(dlg, 1), Qt::LeftButton);
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.flags(), unsigned(USB_HARDWARE | USB_CLOCK));
        EXPECT_EQ(dlg.clockOffset(), 120);
        const QString dir = toVolume ? root : folder.path() + u'/';
        ASSERT_EQ(dlg.destination(), dir);

        // What the frame then writes from the results.
        const std::uint32_t stamp = AddClockOffset(5000, dlg.clockOffset());
        const QString file = dlg.destination() + "program.dat";
        ASSERT_EQ(core.SaveAsUSBFile(screen, reinterpret_cast<const char16_t*>(file.utf16()), dlg.flags(), stamp), 0);
        // Two frames, no program blocks: the hardware block, then the clock
        // word carrying the offset time.
        const QByteArray written = wiztest::fileBytes(file);
        // The 4-byte frame mark is counted so the file is shown to hold two frames: with programs
        // unticked, only hardware and clock.
        const QByteArray frameMark("\xAA\xAA\x66\x99", 4);
        EXPECT_EQ(written.count(frameMark), 2) << written.toHex().toStdString();
        const QByteArray clock = written.mid(written.lastIndexOf(frameMark));
        // 5120 in little-endian order is 0x00 0x14 0x00 0x00; it must appear in the last frame,
        // the clock one.
        const char word[4] = {char(5120 & 0xFF), char(5120 >> 8), 0, 0};
        EXPECT_TRUE(clock.contains(QByteArray(word, 4))) << clock.toHex().toStdString();
    }
}

// The last entry asks for a folder in a folder chooser; OK without a folder,
// or with one removed since, says why and keeps the dialog open.
TEST(UFileConfigDlg, AFolderIsChosenInAFolderChooserAndOkWithoutOneStaysOpen)
{
    devicetest::PackScope packs;
    support::SeamScope seams;
    const std::pair<const char*, int> langs[] = {{"UI_EN.rcc", platform::kLangEnglish},
                                                 {"UI_CN.rcc", platform::kLangSimplifiedChinese},
                                                 {"UI_TW.rcc", platform::kLangTraditionalChinese}};
    for (const auto& [pack, language] : langs) {
        SCOPED_TRACE(pack);
        ASSERT_TRUE(devicetest::loadPack(pack));
        // The Qt translations are switched with the pack, so the folder chooser's own buttons and
        // labels come in the same language.
        platform::installQtTranslations(unsigned(language));
        QTemporaryDir out;
        const QString folder = out.filePath("stick");
        ASSERT_TRUE(QDir().mkpath(folder));
        // No volume source, so the list holds only the picker and nothing is chosen at the start.
        CUFileConfigDlg dlg(0, true, {});
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* ok = byId<QPushButton>(dlg, 1);
        seams.nextAnswer(QMessageBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Text 105 is the refusal of OK with no destination.
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(105));
        EXPECT_TRUE(dlg.isVisible());

        // The picker entry, from the keyboard: a folder chooser.
        auto* dest = byId<QComboBox>(dlg, CUFileConfigDlg::IDC_DESTINATION);
        dest->setFocus();
        // The runner handles the chooser once it opens as a modal window, as the picker answers
        // from inside a modal loop; answered() then tells the test that this handler ran.
        support::ModalRunner answer([&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), platform::langString(63383));
            EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
            // As Qt sizes it: not shrunk to its hint, which cuts the columns.
            EXPECT_TRUE(support::saveScreenshot(*files, "dialogs", "usbfile_folder_" + devicetest::packTag(pack)));
            // Gone into the folder, "Choose" takes it.
            files->setDirectory(folder);
            auto* buttons = files->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            // The Open role button is the chooser's confirm button in directory mode.
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        QTest::keyClick(dest, Qt::Key_Space);
        QAbstractItemView* popup = dest->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 30000));
        // Space opens the popup and Return takes its current entry, the picker, which opens the
        // chooser.
        QTest::keyClick(popup, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 30000));
        EXPECT_EQ(dlg.destination(), folder + u'/');
        EXPECT_EQ(dest->currentText(), folder + u'/');

        // Removed after it was chosen: named, and why.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        seams.nextAnswer(QMessageBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Text 63384 names the vanished folder, with its slash, in its %1.
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63384).arg(folder + u'/'));
        EXPECT_TRUE(dlg.isVisible());
        // ...and no longer offered: none is chosen until the operator chooses.
        EXPECT_EQ(dest->findText(folder + u'/'), -1);
        EXPECT_EQ(dest->currentIndex(), -1);
        seams.nextAnswer(QMessageBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // With the entry gone the dialog is back to having no destination and gives text 105
        // again.
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(105));
        EXPECT_TRUE(dlg.isVisible());
    }
    // Restores the English Qt translations so the tests after this one do not start in the last
    // language of the loop.
    platform::installQtTranslations(unsigned(platform::kLangEnglish));
}

TEST(UFileConfigDlg, Screenshots)
{
    devicetest::PackScope packs;
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        CUFileConfigDlg dlg(0, true, [] { return QStringLiteral("/media/operator/STICK/;"); });
        dlg.show();
        // The title comes from entry 0 of the dialog's own texts in the loaded pack.
        EXPECT_EQ(dlg.windowTitle(), platform::langDialogText(CUFileConfigDlg::IDD, 0));
        devicetest::saveShot(dlg, "usbfile_" + devicetest::packTag(pack));
    }
}
