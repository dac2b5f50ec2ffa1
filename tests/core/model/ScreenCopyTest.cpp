// A job's copy of a screen: what it carries over from the live screen, what
// it leaves behind, and that any thread may paint and store it.
#include "TreeFixture.h"
#include "core/api/Core.h"
#include "core/api/ScreenCopy.h"
#include "core/model/NodePictures.h"
#include "core/model/DynFrame.h"
#include "core/model/ProgramList.h"
#include "core/model/StoredRecords.h"
#include "core/model/Tree.h"

#include <random>
#include <thread>

using namespace sorvane::model;

namespace {

class ScreenCopyTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        text = tree.item(section, IT_SINGLELINE, u"t");
        ASSERT_TRUE(support::TreeBuilder::setRecordText(text, QStringLiteral("copied")));
        given = tree.item(section, IT_IMAGE, u"g");
        QImage pattern(section->Section.RectW, section->Section.RectH, QImage::Format_RGB32);
        pattern.fill(Qt::red);
        SetNodePicture(given, pattern);
        second = tree.section(tree.scene(screen, u"second"), QRect(2, 2, 20, 10), u"s2");
        GetNodePicture(text);
        other = tree.screen(std::nullopt, u"other");
    }

    CCore core;
    tagItemData* text = nullptr;
    tagItemData* given = nullptr;
    tagItemData* second = nullptr;
    tagItemData* other = nullptr;
};

TEST_F(ScreenCopyTest, CarriesNodesAndPicturesAndReachesNoLiveScreen)
{
    // Each link kind: another screen is not followed, "none" stays.
    const struct {
        tagItemData* target;
        tagItemData* copied;
    } links[] = {{nullptr, nullptr}, {other, nullptr}, {TARGET_SCREEN_NONE, TARGET_SCREEN_NONE}};
    for (const auto& l : links) {
        screen->Global.TargetScreen = l.target;
        CScreenCopy copy(screen);
        ASSERT_TRUE(copy.ok());
        EXPECT_EQ(copy.screen()->Global.TargetScreen, l.copied);
        EXPECT_EQ(copy.screen()->Parent, nullptr);
        EXPECT_EQ(copy.origin(), CScreenCopy::OriginOf(screen));
        EXPECT_EQ(copy.revision(), screen->Revision);
        EXPECT_TRUE(CScreenCopy::IsCopy(copy.NodeFor(text)));
        EXPECT_FALSE(CScreenCopy::IsCopy(text));
        // Every node has its counterpart in the same place, with its picture
        // state and pixels; the given test pattern included.
        ForEachNode(screen, [&](tagItemData* n) {
            tagItemData* c = copy.NodeFor(n);
            ASSERT_NE(c, nullptr);
            EXPECT_NE(c, n);
            EXPECT_EQ(std::u16string(c->Name), std::u16string(n->Name));
            EXPECT_EQ(NodePictures::stateOf(c), NodePictures::stateOf(n));
            EXPECT_EQ(NodePictures::peek(c).cacheKey(), NodePictures::peek(n).cacheKey());
            if (n->Item.TypeRecord) {
                EXPECT_NE(c->Item.TypeRecord, n->Item.TypeRecord);
            }
            if (DynFrame** f = FrameSlotOf(n); f && *f) {
                EXPECT_NE(*FrameSlotOf(c), *f);
            }
        });
        EXPECT_EQ(NodePictures::stateOf(copy.NodeFor(given)), PictureState::Given);
        EXPECT_EQ(copy.NodeFor(other), nullptr);
        screen->Global.TargetScreen = nullptr;
    }
    // Nothing to copy.
    EXPECT_FALSE(CScreenCopy(scene).ok());
    EXPECT_FALSE(CScreenCopy(nullptr).ok());
    EXPECT_EQ(CScreenCopy::OriginOf(screen), reinterpret_cast<std::uintptr_t>(screen));
}

// Shared pixels are the live node's until the copy paints: the copy's own
// painting, store and given picture on another thread change no live node.
TEST_F(ScreenCopyTest, AnyThreadPaintsAndStoresTheCopyAndTheLiveScreenStays)
{
    const std::vector<std::uint8_t> image = BuildStoreImage(screen, StoreSizeOf(screen));
    std::vector<qint64> keys;
    ForEachNode(screen, [&](tagItemData* n) { keys.push_back(NodePictures::peek(n).cacheKey()); });
    const std::int64_t held = NodePictures::bytesHeld();
    {
        CScreenCopy copy(screen);
        ASSERT_TRUE(copy.ok());
        // Shared pixels are not counted twice.
        EXPECT_EQ(NodePictures::bytesHeld(), held);
        std::vector<std::uint8_t> copied;
        std::thread worker([&] {
            ForEachNode(copy.screen(), [&](tagItemData* n) { core.Paint(n); });
            SetNodePicture(copy.NodeFor(given), QImage(4, 4, QImage::Format_RGB32));
            copied = BuildStoreImage(copy.screen(), StoreSizeOf(copy.screen()));
        });
        worker.join();
        EXPECT_EQ(copied.size(), image.size());
    }
    EXPECT_EQ(BuildStoreImage(screen, StoreSizeOf(screen)), image);
    std::size_t i = 0;
    ForEachNode(screen, [&](tagItemData* n) { EXPECT_EQ(NodePictures::peek(n).cacheKey(), keys[i++]); });
    EXPECT_EQ(NodePictures::bytesHeld(), held);
}

// Every value a node stores, and what it owns, as bytes: its image (with
// the name left out when `withName` is false), its border with each
// element, its type record and a scene's kept block.
std::vector<std::uint8_t> storedOf(const tagItemData* n, bool withName)
{
    std::vector<std::uint8_t> out(ITEMDATA_SIZE);
    WriteNodeImage(*n, out.data());
    if (!withName)
        std::fill(out.begin() + 0x34, out.begin() + 0x34 + 256, 0);
    const DynFrame* frame = n->Level == LEVEL_SCENE ? n->Scene.Frame : n->Level == LEVEL_SECTION ? n->Section.Frame : nullptr;
    if (frame) {
        std::uint8_t header[DYNFRAME_SIZE];
        WriteDynFrame(*frame, header);
        out.insert(out.end(), header, header + DYNFRAME_SIZE);
        for (const DynFrameElement* e = frame->First; e; e = e->Next) {
            const auto bytes = WriteDynFrameElement(*e);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
    if (n->Level == LEVEL_PROGRAM && n->Item.TypeRecord) {
        const auto bytes = WriteTypeRecord(*n->Item.TypeRecord);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    if (n->Level == LEVEL_SCENE)
        out.insert(out.end(), n->Scene.OwnedBlock.begin(), n->Scene.OwnedBlock.end());
    return out;
}

// Every stored byte of the node drawn at random (its level and kind kept,
// sizes kept small enough to paint), a border of random elements and a
// record of random bytes.
void scramble(tagItemData* n, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> image(ITEMDATA_SIZE);
    for (auto& b : image)
        b = std::uint8_t(byte(rng));
    const std::uint32_t level = n->Level;
    std::memcpy(image.data(), &level, 4);
    const std::uint16_t kind = n->Scene.TypeCode, wnd = n->Section.WndKind, item = n->Item.TypeCode;
    ASSERT_TRUE(ReadNodeImage(image.data(), image.size(), *n));
    n->Scene.TypeCode = kind;
    n->Section.WndKind = std::uint8_t(wnd);
    n->Item.TypeCode = item;
    // Room for the editor's "_copy".
    std::fill(std::begin(n->Name) + 24, std::end(n->Name), u'\0');
    n->Item.ContentW %= 200;
    n->Item.ContentH %= 100;
    n->Section.RectW %= 64;
    n->Section.RectH %= 32;
    for (auto& b : n->Raw)
        b = std::uint8_t(byte(rng));
    if (DynFrame** f = FrameSlotOf(n); f && *f) {
        DynFrameElement* last = nullptr;
        for (int i = byte(rng) % 4; i > 0; --i) {
            last = CreateFrameElement(std::uint16_t(byte(rng) % 6), u"e", *f, last);
            ASSERT_NE(last, nullptr);
            last->Motion = std::uint8_t(byte(rng));
            last->Speed = std::uint16_t(byte(rng) + 1);
            last->Duration = std::uint32_t(byte(rng) * 97 + 1);
            for (auto& b : last->Raw)
                b = std::uint8_t(byte(rng));
            SetFrameElementData(last, {std::uint8_t(byte(rng)), 'p', 0});
        }
        (*f)->Width = std::uint16_t(byte(rng) % 3 + 1);
        (*f)->CornerStyle = std::uint8_t(byte(rng));
    }
    if (n->Level == LEVEL_SCENE)
        n->Scene.OwnedBlock.assign(std::size_t(byte(rng) % 9), std::uint8_t(byte(rng)));
    if (ItemRecord* r = n->Level == LEVEL_PROGRAM ? n->Item.TypeRecord : nullptr) {
        std::vector<std::uint8_t> bytes(r->size());
        for (auto& b : bytes)
            b = std::uint8_t(byte(rng));
        r->assignBytes(bytes.data(), bytes.size());
    }
}

// For random screens of every kind of node with every stored value away
// from its default: both copiers (a job's copy of the screen, the editor's
// copy of each scene) give nodes equal in every stored value and owned
// part, owning nothing of the original.
TEST(NodeCopier, ACopyEqualsItsOriginalInEveryStoredValueAndOwnsItsParts)
{
    static constexpr std::uint16_t kItems[] = {IT_SINGLELINE, IT_TEXT,      IT_IMAGE,      IT_GIF,   IT_GRID,
                                               IT_TEXTGIF,    IT_CLOCKSIMUL, IT_CLOCKDIGIT, IT_COUNT, IT_COUNT2};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        support::TreeBuilder tree;
        tagItemData* screen = tree.screen();
        for (int s = 0; s < 2; ++s) {
            tagItemData* scene = tree.scene(screen, u"scene", s == 0 && seed % 2 ? IT_GLOBALSCENE : IT_SCENE);
            for (int w = 0; w < 2; ++w) {
                tagItemData* section = tree.section(scene, QRect(w * 32, 0, 32, 32));
                for (int i = 0; i < 3; ++i)
                    tree.item(section, kItems[rng() % std::size(kItems)]);
            }
        }
        ForEachNode(screen, [&](tagItemData* n) { scramble(n, rng); });
        if (HasFailure())
            return;
        CScreenCopy copy(screen);
        ASSERT_TRUE(copy.ok());
        ForEachNode(screen, [&](tagItemData* n) {
            const tagItemData* c = copy.NodeFor(n);
            ASSERT_NE(c, nullptr);
            if (n->Level == LEVEL_ROOT) {
                EXPECT_EQ(std::memcmp(&c->Global.TargetScreen, &n->Global.TargetScreen, sizeof(void*)), 0);
            }
            EXPECT_EQ(storedOf(c, true), storedOf(n, true)) << "seed " << seed << " level " << n->Level;
            if (n->Level == LEVEL_PROGRAM) {
                EXPECT_NE(c->Item.TypeRecord, n->Item.TypeRecord);
            }
            if (DynFrame** f = FrameSlotOf(n); f && *f) {
                EXPECT_NE(*FrameSlotOf(const_cast<tagItemData*>(c)), *f);
            }
        });
        // The editor's copy of each scene with its subtree, named apart and
        // painted: the originals painted too, so what painting sets is
        // current on both sides.
        for (tagItemData* scene = screen->FirstChild; scene; scene = scene->NextSibling) {
            ForEachNode(scene, [](tagItemData* n) { PaintNode(n); });
            tagItemData* made = CopyBranchRecursive(scene, screen, nullptr);
            ASSERT_NE(made, nullptr);
            std::vector<tagItemData*> from, to;
            ForEachNode(scene, [&](tagItemData* n) { from.push_back(n); });
            ForEachNode(made, [&](tagItemData* n) { to.push_back(n); });
            ASSERT_EQ(from.size(), to.size());
            for (std::size_t i = 0; i < from.size(); ++i) {
                const auto a = storedOf(to[i], false), b = storedOf(from[i], false);
                EXPECT_EQ(a, b) << "seed " << seed << " node " << i << " differs from byte "
                                << std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
                EXPECT_EQ(std::u16string(to[i]->Name), std::u16string(from[i]->Name) + u"_copy");
            }
            UnlinkNode(made);
            DestroyNode(made);
        }
    }
}

} // namespace
