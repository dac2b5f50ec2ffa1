// The border panel through its controls: width, elements added, named,
// reordered and deleted through the core, their values and custom picture.
#include "PanelTestUtil.h"

#include "app/spine/Messages.h"
#include "app/controls/IconButton.h"
#include "app/panels/PanelProperty.h"
#include "app/panels/PropertyBorder.h"
#include "app/panels/PropertyPages.h"
#include "core/api/Core.h"
#include "core/api/WorkMode.h"
#include "core/render/ContentCompiler.h"
#include "platform/LangPack.h"
#include "support/SeamScope.h"
#include "support/TreeBuilder.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace panels;
using paneltest::choose;
using paneltest::typeInto;
using support::findByControlId;

namespace {

// Looks a control up by its control id under p. EXPECT_NE is used because gtest's ASSERT macros
// need a function returning void; a missing id is reported with its number and null is returned,
// so the caller fails at its first use.
template <typename W>
W* ctl(QWidget* p, int id)
{
    W* w = findByControlId<W>(p, id);
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

QString nameOf(const DynFrameElement* e)
{
    return QString::fromUtf16(e->Name);
}

// Walks the core's singly linked element list from First along Next, so the names come in the
// core's order; a frame with no elements gives an empty list.
QStringList namesOf(const DynFrame* f)
{
    QStringList out;
    for (const DynFrameElement* e = f->First; e; e = e->Next)
        out << nameOf(e);
    return out;
}

// Row texts in display order, compared with namesOf so a test sees that the list mirrors the
// core's order after each add, move and delete.
QStringList rowsOf(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Each test gets a fresh core, a 128 x 64 screen with one scene, a host that records repaints and
// rect updates, and a panel on a 300 x 420 parent. The parent is declared after core, tree and
// host, so it is destroyed first and takes the panel, its child, with it before the objects the
// panel works on go.
class BorderPanel : public ::testing::Test {
protected:
    CCore core;
    support::TreeBuilder tree;
    paneltest::FakeHost host;
    tagItemData* scene = nullptr;
    QWidget parent;
    CPropertyBorder* panel = nullptr;

    void SetUp() override
    {
        // The language pack must be in place before the panel is built, since element names and
        // menu texts are compared with langString; TearDown clears it again.
        ASSERT_TRUE(paneltest::loadPack("EN"));
        scene = tree.scene(tree.screen(support::ScreenSpec{128, 64}));
        parent.resize(300, 420);
        panel = new CPropertyBorder(PanelContext{core, &host}, &parent);
        ASSERT_TRUE(panel->Create(&parent));
        panel->setGeometry(0, 0, 300, 420);
        parent.show();
        // The scene pointer travels in WPARAM; from here on the panel edits this scene's Frame,
        // which border() reads back afresh on each call.
        platform::sendMessage(panel, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(scene), 0);
    }
    void TearDown() override { platform::clearLangPack(); }
    DynFrame* border() const { return scene->Scene.Frame; }
    QListWidget* list() { return ctl<QListWidget>(panel, CPropertyBorder::IdList); }
};

TEST_F(BorderPanel, WidthStartsAFirstElementAndKeepsElementsWhenSetToZero)
{
    ASSERT_NE(border(), nullptr);
    AncestorAtLevel(scene, LEVEL_ROOT)->Global.Type = 0;   // red and green: every pattern lights
    // Width-combo index 3 stores Width 3, so index and width coincide; on an empty border a
    // nonzero width also creates one element, named with a language string and the number 1, and
    // selects its row.
    choose(ctl<QComboBox>(panel, CPropertyBorder::IdWidth), 3);
    EXPECT_EQ(border()->Width, 3);
    ASSERT_EQ(border()->Count, 1);
    EXPECT_EQ(border()->First->Type, 16);
    EXPECT_EQ(nameOf(border()->First), platform::langString(41033) + "1");
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_TRUE(ctl<QWidget>(panel, CPropertyBorder::IdMotion)->isVisible());

    // Zero keeps the element but hides the motion control; going back to 2 shows it again without
    // adding a second element, so Count stays 1.
    choose(ctl<QComboBox>(panel, CPropertyBorder::IdWidth), 0);
    EXPECT_EQ(border()->Width, 0);
    EXPECT_EQ(border()->Count, 1);
    EXPECT_FALSE(ctl<QWidget>(panel, CPropertyBorder::IdMotion)->isVisible());
    choose(ctl<QComboBox>(panel, CPropertyBorder::IdWidth), 2);
    EXPECT_EQ(border()->Count, 1);
    EXPECT_TRUE(ctl<QWidget>(panel, CPropertyBorder::IdMotion)->isVisible());
    EXPECT_FALSE(host.rectUpdated.empty());
}

// A one-colour screen lights red alone; a 2-LED border starts with green
// thin lines. The panel starts with red ones and offers only what lights,
// and the painter of canvas and preview and the compiled record show it.
TEST_F(BorderPanel, AOneColourScreenIsOfferedOnlyPatternsItLights)
{
    // The screen's own work mode has a single colour; everything below depends on that, so it is
    // asserted first.
    tagItemData* screen = AncestorAtLevel(scene, LEVEL_ROOT);
    const int mode = screen->Global.Type;
    ASSERT_EQ(LookupWorkMode(mode).ColourCount, 1);
    // The first element type for width 2 does not light on this mode but does on mode 0, so the
    // panel has to start this border with another type, here 11.
    EXPECT_FALSE(CPropertyBorder::patternLights(core, CPropertyBorder::firstElementType(2), 2, mode));
    EXPECT_TRUE(CPropertyBorder::patternLights(core, CPropertyBorder::firstElementType(2), 2, 0));
    choose(ctl<QComboBox>(panel, CPropertyBorder::IdWidth), 2);
    ASSERT_EQ(border()->Count, 1);
    DynFrameElement* e = border()->First;
    EXPECT_EQ(e->Type, 11);

    QStringList offered;
    // Queued before the click: the Add button opens a popup menu, and this zero-delay timer runs
    // inside the menu's own event loop, records every action text and closes the menu so the click
    // returns. With no popup active nothing is recorded and the checks below fail.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                offered << a->text();
            menu->close();
        }
    });
    support::click(ctl<QWidget>(panel, CPropertyBorder::IdAdd));
    EXPECT_TRUE(offered.contains(platform::langString(41028) + platform::langString(41107)));
    EXPECT_FALSE(offered.contains(platform::langString(41029) + platform::langString(41108)));
    EXPECT_TRUE(offered.contains(platform::langString(41018)));

    // The element is painted on a black 128 x 64 image and each pixel is run through the
    // one-colour threshold; at least one must pass, so the pattern shows on this screen.
    QImage band(128, 64, QImage::Format_RGB32);
    band.fill(Qt::black);
    const QRect r = band.rect();
    ASSERT_EQ(CCore::PaintDynFrame(&band, &r, border(), nullptr, e, nullptr), 1);
    const ChannelThresholds t = ThresholdsFor(1, ColourThreshold());
    int lit = 0;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            lit += ThresholdPixel(band.pixel(x, y) & 0xFFFFFF, t) != 0;
    EXPECT_GT(lit, 0);
    ASSERT_EQ(sorvane::render::CContentCompiler::Compile(screen), 1);
    const std::vector<std::uint8_t> slot = sorvane::render::CContentCompiler::CompiledSlot(scene, 3);
    // The colour bytes in the scene's compiled slot 3 start 36 + 32 * 2 * 2 + 28 = 36 + 128 + 28 =
    // 192 bytes past the "fram" tag; some byte from there to the end must be nonzero.
    const std::size_t colours = std::string(slot.begin(), slot.end()).find("fram") + 36 + 32 * 2 * 2 + 28;
    ASSERT_LT(colours, slot.size());
    EXPECT_TRUE(std::any_of(slot.begin() + std::ptrdiff_t(colours), slot.end(), [](std::uint8_t b) { return b != 0; }));
}

TEST_F(BorderPanel, ThreeElementsWithMotionsAndAPictureReorderedAndDeleted)
{
    choose(ctl<QComboBox>(panel, CPropertyBorder::IdWidth), 4);   // starts with a solid line
    // A second element of the same kind gets the number 2, while the custom picture starts its own
    // count at 1, as the name check shows.
    panel->addElement(1);
    panel->addElement(CPropertyBorder::kCustomPicture);
    const QString solid = platform::langString(41017), custom = platform::langString(41018);
    EXPECT_EQ(namesOf(border()), (QStringList{solid + "1", solid + "2", custom + "1"}));
    EXPECT_EQ(rowsOf(list()), namesOf(border()));

    // Values of the selected (custom) element.
    DynFrameElement* pic = panel->selectedElement();
    ASSERT_EQ(pic->Type, 255);
    // Motion-combo index 3 stores Motion 2, so for this control index and stored value differ by
    // one.
    choose(ctl<QComboBox>(panel, CPropertyBorder::IdMotion), 3);
    EXPECT_EQ(pic->Motion, 2);
    typeInto(ctl<QLineEdit>(panel, CPropertyBorder::IdSpeed), "40");
    EXPECT_EQ(pic->Speed, 40);
    // Period and gap are set behind the panel to show how it derives values: with Period 10 and
    // gap 2 the length is 8; typing gap 5 gives 8 + 5 = 13, and typing length 7 then gives 7 + 5 =
    // 12. Period is kept as length plus gap.
    pic->Period = 10;
    pic->MarginRight = 2;
    typeInto(ctl<QLineEdit>(panel, CPropertyBorder::IdGap), "5");
    EXPECT_EQ(pic->MarginRight, 5);
    EXPECT_EQ(pic->Period, 13);
    typeInto(ctl<QLineEdit>(panel, CPropertyBorder::IdLength), "7");
    EXPECT_EQ(pic->Period, 12);

    // The picture goes through the core; a long path is capped.
    EXPECT_TRUE(ctl<QWidget>(panel, CPropertyBorder::IdPicture)->isVisible());
    support::SeamScope seams;
    // The seam makes the next file dialog return this name without asking.
    seams.nextFileName(QStringLiteral("/srv/borders/stars.png"));
    QTest::mouseClick(ctl<QPushButton>(panel, CPropertyBorder::IdBrowse), Qt::LeftButton);
    EXPECT_EQ(CCore::GetFrameElementPicture(pic), QStringLiteral("/srv/borders/stars.png"));
    // Size grows by two bytes per path character: the 22-character path gives 312 + 44.
    EXPECT_EQ(pic->Size(), 312 + 2 * 22);
    // The edit's own limit is raised so all 600 characters reach the panel; the panel still stores
    // at most kMaxPath of them, and Size follows the stored length.
    ctl<QLineEdit>(panel, CPropertyBorder::IdPicture)->setMaxLength(1000);
    ctl<QLineEdit>(panel, CPropertyBorder::IdPicture)->setText(QString(600, u'p'));
    EXPECT_EQ(CCore::GetFrameElementPicture(pic).size(), CPropertyBorder::kMaxPath);
    EXPECT_EQ(pic->Size(), 312 + 2 * CPropertyBorder::kMaxPath);

    // Up twice moves the picture to the head, in the core and the list.
    QTest::mouseClick(ctl<controls::CIconButton>(panel, CPropertyBorder::IdUp), Qt::LeftButton);
    // Two clicks on Up move the picture from the third row to the head; one Down then puts it
    // second, and the selection stays on it.
    QTest::mouseClick(ctl<controls::CIconButton>(panel, CPropertyBorder::IdUp), Qt::LeftButton);
    EXPECT_EQ(namesOf(border()), (QStringList{custom + "1", solid + "1", solid + "2"}));
    EXPECT_EQ(rowsOf(list()), namesOf(border()));
    QTest::mouseClick(ctl<controls::CIconButton>(panel, CPropertyBorder::IdDown), Qt::LeftButton);
    EXPECT_EQ(namesOf(border()), (QStringList{solid + "1", custom + "1", solid + "2"}));
    EXPECT_EQ(panel->selectedElement(), pic);

    // Delete asks; Cancel keeps it, OK removes it and selects the last row.
    seams.nextAnswer(QMessageBox::Cancel);
    QTest::mouseClick(ctl<controls::CIconButton>(panel, CPropertyBorder::IdDelete), Qt::LeftButton);
    EXPECT_EQ(border()->Count, 3);
    // Row 0, the first solid line, is deleted after OK; with two rows left the selection lands on
    // row 1, the last.
    list()->setCurrentRow(0);
    seams.nextAnswer(QMessageBox::Ok);
    QTest::mouseClick(ctl<controls::CIconButton>(panel, CPropertyBorder::IdDelete), Qt::LeftButton);
    EXPECT_EQ(namesOf(border()), (QStringList{custom + "1", solid + "2"}));
    EXPECT_EQ(list()->currentRow(), 1);
    // The freed name is given again.
    list()->setCurrentRow(1);
    // The freed number 1 is used rather than 3, and the new element goes at the end of the list.
    panel->addElement(1);
    EXPECT_EQ(namesOf(border()), (QStringList{custom + "1", solid + "2", solid + "1"}));
    EXPECT_FALSE(host.repainted.empty());
}

TEST_F(BorderPanel, TheGlobalSceneHasNoBorder)
{
    // A scene of the global kind under the same screen; the panel refuses it with 0, disables the
    // width and hides the list.
    tagItemData* global = tree.scene(scene->Parent, u"global", IT_GLOBALSCENE);
    EXPECT_EQ(platform::sendMessage(panel, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(global), 0), 0);
    EXPECT_FALSE(ctl<QWidget>(panel, CPropertyBorder::IdWidth)->isEnabled());
    EXPECT_FALSE(list()->isVisible());
    // Nothing it holds is written through the panel afterwards.
    choose(ctl<QComboBox>(panel, CPropertyBorder::IdWidth), 2);
    // The global scene either never got a frame or its width stayed 0 after width 2 was chosen.
    EXPECT_TRUE(!global->Scene.Frame || global->Scene.Frame->Width == 0);
}

TEST(BorderShots, EachLanguage)
{
    // Each language builds its own core, tree and panel, with no host, so nothing carries over; a
    // failed ASSERT here stops the remaining languages too.
    for (const char* lang : {"EN", "CN", "TW"}) {
        ASSERT_TRUE(paneltest::loadPack(lang));
        CCore core;
        support::TreeBuilder tree;
        tagItemData* scene = tree.scene(tree.screen(support::ScreenSpec{128, 64}));
        QWidget parent;
        auto* panel = new CPropertyBorder(PanelContext{core, nullptr}, &parent);
        ASSERT_TRUE(panel->Create(&parent));
        // About the width the pane gives the panel, so the shot shows what an operator sees.
        const int width = 600;
        parent.resize(width, 420);
        panel->setGeometry(0, 0, width, 420);
        parent.show();
        platform::sendMessage(panel, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(scene), 0);
        choose(findByControlId<QComboBox>(panel, CPropertyBorder::IdWidth), 2);
        panel->addElement(CPropertyBorder::kCustomPicture);
        QCoreApplication::processEvents();
        // Only visible labels that carry a control id must have text in each language.
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (controls::controlId(l) && l->isVisible()) {
                EXPECT_FALSE(l->text().isEmpty()) << lang << " label " << controls::controlId(l);
            }
        const QString file = QStringLiteral("%1/border_%2.png").arg(paneltest::outputDir(), lang);
        EXPECT_TRUE(parent.grab().save(file));
        platform::clearLangPack();
    }
}

TEST_F(BorderPanel, TheWidthRowStandsApartWhileTheWidthIsZero)
{
    // Wide enough that nothing is squeezed below its size.
    parent.resize(700, 420);
    panel->setGeometry(0, 0, 700, 420);
    auto* label = ctl<QLabel>(panel, 6215);
    auto* combo = ctl<QComboBox>(panel, CPropertyBorder::IdWidth);
    // Activates the layout at once so the positions read reflect the current width rather than a
    // pending relayout.
    const auto placed = [&] {
        panel->layout()->activate();
        return std::pair{label->pos(), combo->pos()};
    };
    const auto [labelZero, comboZero] = placed();
    choose(combo, 3);
    const auto [labelWide, comboWide] = placed();
    // With width 0 the label sits 14 right and 18 down and the combo 16 right and 18 down of where
    // they sit with a nonzero width.
    EXPECT_EQ(labelZero - labelWide, QPoint(14, 18));
    EXPECT_EQ(comboZero - comboWide, QPoint(16, 18));
    choose(combo, 0);
    EXPECT_EQ(placed(), std::pair(labelZero, comboZero));
    // A load places it by the loaded border's width at once.
    choose(combo, 2);
    // A new scene under the same screen places the row as for width 0 on load; loading the first
    // scene again, whose width is now 2, places it as wide.
    tagItemData* other = tree.scene(scene->Parent);
    platform::sendMessage(panel, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(other), 0);
    EXPECT_EQ(placed(), std::pair(labelZero, comboZero));
    platform::sendMessage(panel, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(scene), 0);
    EXPECT_EQ(placed(), std::pair(labelWide, comboWide));
}

} // namespace
