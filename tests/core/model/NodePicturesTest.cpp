// Node pictures made on first read and kept within the process's budget:
// dropped least recently read first, made again the same, never beyond the
// budget, safe when several threads ask for them at once.
#include "core/api/Core.h"
#include "core/api/ScreenCopy.h"
#include "core/model/CoreAccess.h"
#include "core/model/NodePictures.h"
#include "core/model/ProgramList.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

using namespace sorvane::model;

namespace {

struct BudgetScope {
    explicit BudgetScope(std::int64_t bytes) : previous(NodePictures::setBudget(bytes)) {}
    ~BudgetScope() { NodePictures::setBudget(previous); }
    std::int64_t previous;
};

std::map<const tagItemData*, int> g_paints;
void countPaint(const tagItemData* node) { ++g_paints[node]; }

// A 64 x 32 screen of one scene with `sections` full-screen sections of
// `items` texts each, every text its own.
tagItemData* buildTexts(support::TreeBuilder& tree, int sections, int items, std::vector<tagItemData*>& texts)
{
    tagItemData* screen = tree.screen();
    tagItemData* scene = tree.scene(screen);
    for (int s = 0; s < sections; ++s) {
        tagItemData* section = tree.section(scene, QRect(0, 0, 64, 32));
        for (int i = 0; i < items; ++i) {
            tagItemData* text = tree.item(section, IT_SINGLELINE);
            support::TreeBuilder::setRecordText(text, QStringLiteral("%1.%2 text").arg(s).arg(i));
            PaintNode(text);
            texts.push_back(text);
        }
    }
    return screen;
}

// The screen stored and loaded into a new screen under the same header:
// nothing of it is painted yet.
tagItemData* loadedCopy(support::TreeBuilder& tree, tagItemData* screen)
{
    const std::vector<std::uint8_t> image = BuildStoreImage(screen, StoreSizeOf(screen));
    tagItemData* target = tree.screen();
    EXPECT_EQ(LoadProgramList(target, image.data(), image.size()), PL_OK);
    return target;
}

std::vector<tagItemData*> itemsOf(tagItemData* screen)
{
    std::vector<tagItemData*> out;
    for (tagItemData* scene = screen->FirstChild; scene; scene = scene->NextSibling)
        for (tagItemData* s = scene->FirstChild; s; s = s->NextSibling)
            for (tagItemData* i = s->FirstChild; i; i = i->NextSibling)
                out.push_back(i);
    return out;
}

} // namespace

TEST(NodePictures, PicturesPastTheBudgetGoLeastRecentlyReadFirstAndComeBackTheSame)
{
    // Nothing else holds pictures, so the budget below is this test's alone.
    ASSERT_EQ(NodePictures::bytesHeld(), 0);
    {
        support::TreeBuilder tree;
        std::vector<tagItemData*> texts;
        tagItemData* screen = buildTexts(tree, 1, 6, texts);
        std::vector<QImage> shown;
        for (tagItemData* t : texts)
            shown.push_back(GetNodePicture(t).copy());
        const std::int64_t one = shown.front().sizeInBytes();
        ASSERT_GT(one, 0);

        BudgetScope budget(3 * one);
        EXPECT_EQ(NodePictures::bytesHeld(), 3 * one);
        // The three read first went; the three read last stayed.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(NodePictures::stateOf(texts[i]), i < 3 ? PictureState::Dropped : PictureState::Current) << i;
            EXPECT_EQ(NodePictures::peek(texts[i]).isNull(), i < 3) << i;
        }
        // Read again, a dropped picture is painted once more and is the same.
        g_paints.clear();
        const PaintObserver previous = SetPaintObserver(countPaint);
        EXPECT_EQ(GetNodePicture(texts[0]), shown[0]);
        EXPECT_EQ(GetNodePicture(texts[0]), shown[0]);
        SetPaintObserver(previous);
        EXPECT_EQ(g_paints[texts[0]], 1);
        EXPECT_EQ(g_paints.size(), 1u);
        EXPECT_EQ(NodePictures::stateOf(texts[3]), PictureState::Dropped);

        // A copy painting all its nodes counts for nothing against the
        // budget and drops none of the window's pictures; its go with it.
        const std::int64_t held = NodePictures::bytesHeld();
        {
            CScreenCopy copy(screen);
            ASSERT_TRUE(copy.ok());
            for (tagItemData* n : itemsOf(copy.screen())) {
                PaintNode(n);
                EXPECT_FALSE(NodePictures::peek(n).isNull());
            }
            EXPECT_EQ(NodePictures::bytesHeld(), held);
            for (int i : {0, 4, 5})
                EXPECT_EQ(NodePictures::stateOf(texts[i]), PictureState::Current) << i;
        }
        EXPECT_EQ(NodePictures::bytesHeld(), held);

        // A picture given by the caller is never dropped, however small the budget.
        QImage pattern(64, 32, QImage::Format_RGB32);
        pattern.fill(qRgb(255, 0, 0));
        SetNodePicture(texts[5], pattern);
        NodePictures::setBudget(0);
        for (int i = 0; i < 5; ++i)
            GetNodePicture(texts[i]);
        EXPECT_EQ(GetNodePicture(texts[5]), pattern);
        EXPECT_EQ(NodePictures::stateOf(texts[5]), PictureState::Given);
        EXPECT_EQ(NodePictures::bytesHeld(), pattern.sizeInBytes() + one);
    }
    // Freed nodes give back what their pictures held.
    EXPECT_EQ(NodePictures::bytesHeld(), 0);
}

TEST(NodePictures, ThreadsAskingForTheSamePicturesAtOnceGetThemWholeAndPaintEachOnce)
{
    support::TreeBuilder tree;
    std::vector<tagItemData*> built;
    tagItemData* source = buildTexts(tree, 4, 4, built);
    std::vector<QImage> shown;
    for (tagItemData* t : built)
        shown.push_back(GetNodePicture(t).copy());
    const std::vector<tagItemData*> loaded = itemsOf(loadedCopy(tree, source));
    ASSERT_EQ(loaded.size(), built.size());

    // Four threads, each reading every loaded text once, all at the same time.
    g_paints.clear();
    const PaintObserver previous = SetPaintObserver(countPaint);
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    const auto readAll = [&](std::size_t offset) {
        while (!go)
            std::this_thread::yield();
        for (std::size_t k = 0; k < loaded.size(); ++k) {
            const std::size_t i = (k + offset) % loaded.size();
            if (GetNodePicture(loaded[i]) != shown[i])
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back(readAll, t * 3);
    go = true;
    for (std::thread& t : threads)
        t.join();
    SetPaintObserver(previous);
    EXPECT_EQ(wrong, 0);
    for (const tagItemData* n : loaded) {
        EXPECT_EQ(g_paints[n], 1);
    }

    // With room for two pictures, pictures come and go under the readers.
    BudgetScope budget(2 * shown.front().sizeInBytes());
    threads.clear();
    go = false;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                readAll(t * 5 + std::size_t(round));
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

namespace {

// A painter that stays inside one node's paint until it is let go.
std::atomic<bool> g_inside{false}, g_letGo{false};
int heldPaint(Painting& p)
{
    g_inside = true;
    while (!g_letGo)
        std::this_thread::yield();
    p.picture.fill(Qt::red);
    return 1;
}

} // namespace

// A node is painted outside the pictures' lock: while one thread is inside
// a node's paint, another reads a different node's picture and paints a
// third at once; one who asks for the node being painted waits for it and
// gets what was painted, never its empty slot.
TEST(NodePictures, APaintHoldsOnlyItsOwnNodeWhileItDraws)
{
    support::TreeBuilder tree;
    std::vector<tagItemData*> texts;
    buildTexts(tree, 1, 3, texts);
    tagItemData* held = texts[0];
    const QImage other = GetNodePicture(texts[1]).copy();
    g_inside = false;
    g_letGo = false;
    std::thread painter([&] { PaintNodeWith(held, &heldPaint); });
    while (!g_inside)
        std::this_thread::yield();
    QImage waitedFor;
    std::thread reader([&] { waitedFor = GetNodePicture(held); });
    // Done while the painter is still inside, or let go by the watchdog
    // after a long while and the test fails: it never hangs.
    std::atomic<bool> done{false}, watchdogLetGo{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 2000 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!done) {
            watchdogLetGo = true;
            g_letGo = true;
        }
    });
    EXPECT_EQ(GetNodePicture(texts[1]), other);
    EXPECT_EQ(PaintNode(texts[2]), 1);
    EXPECT_FALSE(watchdogLetGo);
    done = true;
    g_letGo = true;
    watchdog.join();
    painter.join();
    reader.join();
    ASSERT_FALSE(waitedFor.isNull());
    EXPECT_EQ(waitedFor.pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(NodePictures::stateOf(held), PictureState::Current);
}
