// The animated-text panels: the lazily stored text, the effect panel, and
// the animation-effect dialog run from it, whose frame count reaches the
// record and the compiled program.
#include "TextPanelsTestUtil.h"

#include "app/controls/IconButton.h"
#include "app/controls/RichEdit.h"
#include "app/editor/CustomGif.h"
#include "app/panels/PropertyCoolText.h"
#include "app/panels/PropertyTextGif.h"
#include "core/render/NodeArea.h"
#include "core/api/TextCartoon.h"
#include "support/MessageSpy.h"
#include "support/ModalRunner.h"

#include <QPushButton>

using namespace sorvane::render;

using namespace panels;
using namespace textpaneltest;
using paneltest::choose;
using paneltest::typeInto;

namespace {
namespace tg = records::textgif;

// Each test gets one item of type `IT_TEXTGIF`, added when the fixture is built.
struct Animated : TextItems {
    tagItemData* item = addItem(IT_TEXTGIF);
};

} // namespace

TEST_F(Animated, TextIsStoredOnTheTickOnlyWhenItChanged)
{
    auto* panel = make<CPropertyTextGif>();
    load(panel, item);
    // The load's own change arms the timer; its tick stores the editor's form once.
    EXPECT_TRUE(panel->isStorePending());
    panel->OnTimer();
    // Clears what the host recorded during load and the first tick, so later counts see only this
    // test's own changes.
    host.clear();
    const QString loaded = item->Item.TypeRecord->text();
    // A tick with no change since the last store neither writes nor repaints.
    panel->OnTimer();
    EXPECT_TRUE(host.repainted.empty());

    panel->edit()->selectAll();
    QTest::keyClicks(panel->edit(), "Go");
    EXPECT_EQ(item->Item.TypeRecord->text(), loaded);   // nothing until the tick
    panel->OnTimer();
    const QString text = item->Item.TypeRecord->text();
    EXPECT_TRUE(text.contains("Go"));
    // The record size is 20 plus two bytes per UTF-16 unit of the stored text; "Go" alone would
    // give 24.
    EXPECT_EQ(item->Item.TypeRecordSize, 20u + 2u * std::uint32_t(text.size()));
    EXPECT_EQ(host.repainted.size(), 1u);
    // A second tick after the store finds nothing new and adds no repaint.
    panel->OnTimer();
    EXPECT_EQ(host.repainted.size(), 1u);
}

TEST_F(Animated, TheEffectPanelKeepsAnUnknownEffectAndClampsTheParameter)
{
    // The effect is set to 2 and the delay to 80 before load, to see how the panel shows values it
    // may not list.
    item->Item.TypeRecord->set(tg::Effect, std::uint16_t(2));
    item->Item.TypeRecord->set(tg::Delay, std::uint32_t(80));
    auto* panel = make<CPropertyCoolText>();
    const auto before = paneltest::snapshot(item);
    load(panel, item);
    // Loading leaves the item exactly as it was, even for an effect the combo box does not list.
    EXPECT_EQ(paneltest::snapshot(item), before);
    auto* effect = ctl<QComboBox>(panel, CPropertyCoolText::IdEffect);
    // Effect 2 has no entry, so the combo shows index 0, while the record below still holds 2.
    EXPECT_EQ(effect->currentIndex(), 0);
    EXPECT_EQ(effect->count(), 37);
    EXPECT_EQ(ctl<QLineEdit>(panel, CPropertyCoolText::IdInterval)->text(), "80");
    typeInto(ctl<QLineEdit>(panel, CPropertyCoolText::IdParameter), "9");
    // A parameter of 9 is clamped to 5, both in the field and in the record's `Repeat` value.
    EXPECT_EQ(ctl<QLineEdit>(panel, CPropertyCoolText::IdParameter)->text(), "5");
    EXPECT_EQ(item->Item.TypeRecord->get(tg::Repeat), 5);
    EXPECT_EQ(item->Item.TypeRecord->get(tg::Effect), 2);
    // Changing only the parameter triggers no repaint, while changing the effect triggers exactly
    // one.
    EXPECT_TRUE(host.repainted.empty());
    choose(effect, effect->findData(13));
    EXPECT_EQ(item->Item.TypeRecord->get(tg::Effect), 13);
    EXPECT_EQ(host.repainted.size(), 1u);
    typeInto(ctl<QLineEdit>(panel, CPropertyCoolText::IdInterval), "120");
    EXPECT_EQ(item->Item.TypeRecord->get(tg::Delay), 120u);
}

TEST_F(Animated, AnEffectChosenInTheDialogLeavesItsFrameCountInTheRecordAndProgram)
{
    // The frame count is zeroed first, so the value checked later must have been written by the
    // dialog.
    item->Item.TypeRecord->set(tg::FrameCount, std::uint32_t(0));
    auto* panel = make<CPropertyCoolText>();
    load(panel, item);
    bool sawTextPanelWithoutButton = false;
    int shownFrames = 0;
    // The runner calls this with the modal dialog once it is open. An ASSERT inside returns only
    // from the callback, which `answered()` catches afterwards.
    support::ModalRunner runner([&](QWidget* modal) {
        auto* dlg = qobject_cast<editor::CCustomGif*>(modal);
        ASSERT_NE(dlg, nullptr);
        auto* text = modal->findChild<CPropertyTextGif*>();
        ASSERT_NE(text, nullptr);
        auto* button = support::findByControlId<QPushButton>(text, CPropertyTextGif::IdEffectDialog);
        // The text panel embedded in the dialog has the effect-dialog button, but hidden, so the
        // dialog cannot open itself again.
        sawTextPanelWithoutButton = button && !button->isVisibleTo(text);
        auto* effect = modal->findChild<CPropertyGifEffect*>();
        ASSERT_NE(effect, nullptr);
        auto* combo = support::findByControlId<QComboBox>(effect, CPropertyGifEffect::IdEffect);
        choose(combo, combo->findData(13));
        typeInto(support::findByControlId<QLineEdit>(effect, CPropertyGifEffect::IdInterval), "60");
        // The frame count is read before `accept()`, to compare it with a separately built engine
        // below.
        shownFrames = dlg->frameCount();
        dlg->accept();
    });
    click(ctl<QAbstractButton>(panel, CPropertyCoolText::IdEffectDialog));
    ASSERT_TRUE(runner.answered());
    EXPECT_TRUE(sawTextPanelWithoutButton);
    EXPECT_EQ(item->Item.TypeRecord->get(tg::Effect), 13);
    EXPECT_EQ(item->Item.TypeRecord->get(tg::Delay), 60u);

    const QSize area = sorvane::render::NodeClientRect(item).size();
    // An engine of the item's client size, given the same text and effect, must produce the same
    // frame count as the dialog and the record.
    render::TextCartoon engine(area.width(), area.height());
    engine.SetText(item->Item.TypeRecord->text());
    engine.SetEffect(13);
    ASSERT_GT(engine.FrameCount(), 1);
    EXPECT_EQ(shownFrames, engine.FrameCount());
    EXPECT_EQ(item->Item.TypeRecord->get(tg::FrameCount), std::uint32_t(engine.FrameCount()));
    EXPECT_FALSE(host.repainted.empty());

    core.Paint(item);
    // Compiling produces one slot, and its header is at least 20 bytes long.
    ASSERT_EQ(CContentCompiler::Compile(screen), 1);
    const auto& header = CContentCompiler::CompiledSlot(item, 1);
    ASSERT_GE(header.size(), 20u);
    // Reads a little-endian 32-bit value. The top byte is cast to `std::uint32_t` before the
    // 24-bit shift, keeping that shift out of signed `int`.
    const auto u32 = [&](std::size_t at) {
        return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | std::uint32_t(header[at + 3]) << 24;
    };
    // The first word holds the frames times the play count, 1 plus `Repeat`, and the word at byte
    // 16 holds the delay.
    EXPECT_EQ(u32(0), std::uint32_t(engine.FrameCount()) * (1 + item->Item.TypeRecord->get(tg::Repeat)));
    EXPECT_EQ(u32(16), 60u);
}

TEST_F(Animated, StoredTextTellsTheDialogThatEmbedsThePanel)
{
    support::MessageSpy target;
    target.watch(spine::WM_GIFTEXT_CHANGED);
    // Built directly, not through `make`. The button and the notify target are set before
    // `Create`.
    auto* panel = new CPropertyTextGif(PanelContext{core, &host}, nullptr);
    panel->setEffectButtonShown(false);
    panel->setNotifyTarget(&target);
    panel->Create(&parent);
    load(panel, item);
    panel->OnTimer();
    panel->edit()->selectAll();
    QTest::keyClicks(panel->edit(), "Z");
    panel->OnTimer();
    // Storing the changed text sends `WM_GIFTEXT_CHANGED` to the notify target.
    EXPECT_GE(target.count(spine::WM_GIFTEXT_CHANGED), 1);
    EXPECT_FALSE(support::findByControlId<QPushButton>(panel, CPropertyTextGif::IdEffectDialog)->isVisibleTo(panel));
}

// Typed into the dialog's own text panel, the text reaches the dialog's
// canvas; Escape there closes the dialog as its close box does.
TEST_F(Animated, TheEffectDialogFollowsTypingAndEscapeInItsEditorClosesIt)
{
    auto* panel = make<CPropertyCoolText>();
    load(panel, item);
    bool followed = false;
    support::ModalRunner runner([&](QWidget* modal) {
        auto* dlg = qobject_cast<editor::CCustomGif*>(modal);
        ASSERT_NE(dlg, nullptr);
        auto* text = modal->findChild<CPropertyTextGif*>();
        ASSERT_NE(text, nullptr);
        // Copies the canvas before typing, so any change the typing causes can be detected.
        const QImage before = dlg->canvas()->content().copy();
        support::click(text->edit());
        // Ctrl+A selects the whole text, so "WWWW" replaces it.
        QTest::keyClick(text->edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text->edit(), "WWWW");
        // The canvas follows typing on its own schedule, so the test waits up to 3 seconds for it
        // to differ.
        followed = QTest::qWaitFor([&] { return dlg->canvas()->content() != before; }, 3000);
        // What it shows is the typed text whole: a dialog opened on the item now shows the same.
        text->flushPendingEdit();
        editor::CCustomGif fresh(item, nullptr);
        fresh.resize(dlg->size());
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        EXPECT_EQ(fresh.canvas()->content(), dlg->canvas()->content());
        fresh.close();
        // Escape in the editor closes the dialog, which ends the modal run that `answered()`
        // checks.
        QTest::keyClick(text->edit(), Qt::Key_Escape);
    });
    click(ctl<QAbstractButton>(panel, CPropertyCoolText::IdEffectDialog));
    ASSERT_TRUE(runner.answered());
    EXPECT_TRUE(followed);
    // The typed text is in the item's record after the dialog has closed.
    EXPECT_TRUE(item->Item.TypeRecord->text().contains("WWWW"));
}
