// GIF items: the compile takes the frame count from the file, refuses a
// screen too large to hold before rendering it and stops on cancel; paints
// and the player decode only the frames they draw.
#include "RenderTestUtil.h"
#include "core/api/Core.h"
#include "core/model/CoreState.h"
#include "core/model/Utilities.h"
#include "core/render/ContentCompiler.h"
#include "core/render/ImageEx.h"
#include "core/render/PaintDispatch.h"

#include <QFile>
#include <QTemporaryDir>
#include "support/HostilePaths.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace sorvane::render;

using namespace sorvane::model;

namespace {

using namespace reftest;

// Four palette entries, and gifOf writes indices 0 to 3, so every entry appears in every frame.
const std::array<QRgb, 4> kPalette{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0)};

// n frames of w x h, frame k lit differently from its neighbours.
QByteArray gifOf(int w, int h, int n)
{
    // Each frame is a buffer of w * h palette indices.
    std::vector<std::vector<std::uint8_t>> frames(std::size_t(n), std::vector<std::uint8_t>(std::size_t(w * h)));
    // The index (i + k) % 4 moves up by one per frame, so neighbouring frames differ at every
    // pixel. Pixel 0 is index 0 in frame 0 and index 1 in frame 1, and frame 4 repeats frame 0.
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < w * h; ++i)
            frames[std::size_t(k)][std::size_t(i)] = std::uint8_t((i + k) % 4);
    // Every frame gets the same delay value of 5.
    return makeGif(w, h, frames, std::vector<int>(std::size_t(n), 5), kPalette);
}

// A failed open is reported but does not end the test, and the path is returned either way.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& data)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}

// Each test gets a new temporary directory and a new tree holding a 64x32 screen with one scene.
class GifFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        screen = tree.screen(support::ScreenSpec{64, 32});
        scene = tree.scene(screen);
    }

    // Each call adds a new section holding one GIF item. ReadGifFrameDelays fills the record from
    // the file, so FrameCount already comes from the file before any compile.
    tagItemData* gifItem(const QString& path, int x, int y, int w, int h)
    {
        tagItemData* s = tree.section(scene, QRect(x, y, w, h), u"s");
        tagItemData* g = tree.item(s, IT_GIF, u"g");
        EXPECT_TRUE(g->Item.TypeRecord->set(records::picture::Path, path));
        ReadGifFrameDelays(g->Item.TypeRecord, path);
        return g;
    }

    QTemporaryDir dir;
    support::TreeBuilder tree;
    // This is declared after tree, so the builder already exists when this initialiser runs.
    tagItemData* header = tree.header();
    tagItemData* screen = nullptr;
    tagItemData* scene = nullptr;
};

TEST_F(GifFrames, CompileTakesTheFrameCountFromTheFile)
{
    const QString path = writeFile(dir, "three.gif", gifOf(8, 8, 3));
    tagItemData* g = gifItem(path, 0, 0, 16, 16);
    ASSERT_EQ(g->Item.TypeRecord->get(records::picture::FrameCount), 3u);
    // A damaged or stale record claiming far more frames than the file holds.
    g->Item.TypeRecord->set(records::picture::FrameCount, 200000);
    // A compile must still take the file's three frames, not the record's 200000.
    ASSERT_EQ(CContentCompiler::Compile(screen), 1);
    const Bytes& h = CContentCompiler::CompiledSlot(g, 1);
    ASSERT_GE(h.size(), 16u);
    // The header slot starts with the frame count at offset 0 and the page size at offset 4. After
    // its 16 bytes comes one 4-byte word per frame, so three frames give 16 + 12 = 28 bytes.
    const std::size_t page = get32(h, 4);
    ASSERT_GT(page, 0u);
    // Slot 0 holds one page per real frame.
    EXPECT_EQ(CContentCompiler::CompiledSlotSize(g, 0), 3 * page);
    EXPECT_EQ(get32(h, 0), 3u);
    EXPECT_EQ(h.size(), 16u + 4 * 3);
    CContentCompiler::FreeBuffers(screen);
}

TEST_F(GifFrames, AScreenTooLargeToHoldIsRefusedBeforeItsPagesAreBuilt)
{
    // Three full-width GIFs of 3000 real frames: each fits the 32-bit offsets
    // on its own (768 MB), together they do not.
    screen->Global.Width = 4096;
    screen->Global.Height = 512;
    screen->Global.ScanMode = 16;
    screen->Global.Type = 0;
    const QString path = writeFile(dir, "many.gif", gifOf(8, 8, 3000));
    for (int i = 0; i < 3; ++i)
        gifItem(path, 0, 0, 4096, 512);
    // A result of 0 with every slot 0 still empty shows the refusal came before any page was
    // built.
    EXPECT_EQ(CContentCompiler::Compile(screen), 0);
    // Each section made by gifItem has the GIF item as its first child.
    for (tagItemData* s = scene->FirstChild; s; s = s->NextSibling)
        EXPECT_TRUE(CContentCompiler::CompiledSlot(s->FirstChild, 0).empty());
}

TEST_F(GifFrames, ACancelledTransferStopsTheCompileAndKeepsTheCancel)
{
    // A CCore is created first, and only then is CancelEvent checked for a non-null value.
    CCore core;
    const QString path = writeFile(dir, "two.gif", gifOf(8, 8, 2));
    tagItemData* g = gifItem(path, 0, 0, 16, 16);
    ASSERT_NE(CancelEvent(), nullptr);
    // The cancel is set before the compile starts.
    CancelEvent()->set();
    EXPECT_EQ(CContentCompiler::Compile(screen), 0);
    EXPECT_TRUE(CContentCompiler::CompiledSlot(g, 0).empty());
    // The transfer still sees the cancel and reports it.
    EXPECT_TRUE(CancelEvent()->isSet());
    // After a reset the same compile succeeds, so the earlier 0 came from the cancel alone.
    CancelEvent()->reset();
    EXPECT_EQ(CContentCompiler::Compile(screen), 1);
    CContentCompiler::FreeBuffers(screen);
}

// Frames as a full decode gives them.
std::vector<QImage> allFrames(const QString& path)
{
    // Each frame is converted to RGB32 so it compares equal with playerDraw's RGB32 canvas.
    const ImageEx all(path);
    std::vector<QImage> out;
    for (std::uint32_t i = 0; i < all.FrameCount(); ++i)
        out.push_back(all.Frame(i).convertToFormat(QImage::Format_RGB32));
    return out;
}

QImage playerDraw(const QString& path, int frame)
{
    // Each call starts from a fresh black canvas, so nothing carries over from an earlier draw.
    QImage dc(64, 64, QImage::Format_RGB32);
    dc.fill(Qt::black);
    const std::u16string p = path.toStdU16String();
    CCore::ReadImageToDCEx(&dc, QRect(0, 0, 64, 64), p.c_str(), 0, frame);
    return dc;
}

// (What a pass over every frame costs against one full decode is the
// benchmark's figure.)
TEST_F(GifFrames, PlayerDrawsTheRightFrameOneAfterAnother)
{
    const QString path = writeFile(dir, "play.gif", gifOf(64, 64, 200));
    const std::vector<QImage> frames = allFrames(path);
    ASSERT_EQ(frames.size(), 200u);
    // Frames are drawn in increasing order, every seventh one.
    for (int k = 0; k < 200; k += 7)
        EXPECT_EQ(playerDraw(path, k), frames[std::size_t(k)]) << "frame " << k;

    // This order repeats 57, steps back to 3, jumps to the last frame, 199, and then asks for 250,
    // which is past the 200 frames.
    for (int k : {0, 1, 57, 57, 3, 199, 250}) {
        // An index of 200 or more expects frame 0: for 250 the expected image is frames[0].
        const QImage want = frames[k < 200 ? std::size_t(k) : 0];
        EXPECT_EQ(playerDraw(path, k), want) << "frame " << k;
    }
    // Another file under the same name starts again.
    QFile::remove(path);
    writeFile(dir, "play.gif", gifOf(64, 64, 5));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Moving the modification time a minute ahead keeps it different from the old file's time,
    // even when both writes fall in the same second.
    f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    f.close();
    // The new file has 5 frames, so frame 7 is out of range and shows frame 0.
    EXPECT_EQ(playerDraw(path, 7), allFrames(path)[0]);
    EXPECT_EQ(playerDraw(path, 4), allFrames(path)[4]);
}

TEST_F(GifFrames, PaintingAGifShowsItsFirstFrameEachTime)
{
    const QString path = writeFile(dir, "paint.gif", gifOf(64, 64, 200));
    tagItemData* g = gifItem(path, 0, 0, 64, 32);
    // Five paints in a row must each leave frame 0 showing, not move on through the animation.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(PaintItemByKind(g), 1);
    QImage want(64, 32, QImage::Format_RGB32);
    want.fill(Qt::black);
    // Frame 0 is drawn with the fourth and fifth arguments both 0, onto a black 64x32 image that
    // matches the item's size.
    ImageEx(path).DrawInMode(want, QRect(0, 0, 64, 32), 0, 0);
    EXPECT_EQ(GetNodePicture(g).copy(0, 0, 64, 32).convertToFormat(QImage::Format_RGB32), want);
}

TEST_F(GifFrames, APictureThatIsNoFileDrawsNothingWithoutWaitingOnIt)
{
    support::HostilePaths hostile(dir.path(), QStringLiteral("chosen.gif"));
    ASSERT_TRUE(hostile.ready());
    const int threads = support::processThreadCount();
    for (const auto& c : hostile.cases()) {
        SCOPED_TRACE(c.what);
        tagItemData* g = nullptr;
        tagItemData* picture = nullptr;
        QImage frame(1, 1, QImage::Format_RGB32);
        EXPECT_TRUE(support::finishesWithin(
            support::kRefusalBound,
            [&] {
                g = gifItem(c.path, 0, 0, 16, 16);
                // A still picture with the same path goes into its own section at x = 16.
                picture = tree.item(tree.section(scene, QRect(16, 0, 16, 16), u"p"), IT_IMAGE, u"p");
                picture->Item.TypeRecord->set(records::picture::Path, c.path);
                PaintItemByKind(g);
                PaintItemByKind(picture);
                frame = PlayerFrame(c.path, 0);
                CContentCompiler::Compile(screen);
            },
            [&] { hostile.release(); }));
        ASSERT_NE(g, nullptr);
        // Every path reports zero frames to each reader: the record, the player, the frame count
        // and ImageEx.
        EXPECT_EQ(g->Item.TypeRecord->get(records::picture::FrameCount), 0u);
        EXPECT_TRUE(frame.isNull());
        EXPECT_EQ(PictureFileFrameCount(c.path), 0u);
        EXPECT_EQ(ImageEx(c.path).FrameCount(), 0u);
        // The buffers are freed in every case, since each case runs its own compile.
        CContentCompiler::FreeBuffers(screen);
    }
    EXPECT_TRUE(support::threadsFallTo(threads));
}

} // namespace
