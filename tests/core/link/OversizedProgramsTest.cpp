// Content larger than the preview bound: the compile draws the pages the
// picture cannot hold, and the controller and the USB-stick file get every
// page of the text, not black ones.
#include "LinkTestUtil.h"

#include "core/api/Core.h"
#include "core/link/Commands.h"
#include "core/link/Frame.h"
#include "core/model/ItemData.h"
#include "core/model/NodePictures.h"
#include "core/render/ContentCompiler.h"
#include "core/render/TableItem.h"
#include "grid/RealGrid.h"
#include "platform/FontMap.h"
#include "platform/LogFont.h"
#include "support/SentBefore.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cstring>

using namespace sorvane::render;

using namespace sorvane::link;
using sorvane::model::NodePictures;
using linktest::Bytes;

namespace {

// Each test starts from a 256×128 screen holding one scene and one text section that covers the
// whole screen; the items under test are added inside that section.
class OversizedPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = core.AddItem(IT_SCREEN, u"screen", nullptr, nullptr);
        tagGlobalInfo& g = screen->Global;
        g.Width = 256;
        g.Height = 128;
        g.Type = 0;
        g.ScanMode = 16;
        g.ID = 1;
        tagItemData* scene = core.AddItem(IT_SCENE, u"scene", screen, nullptr);
        section = core.AddItem(IT_WND_TEXT, u"section", scene, nullptr);
        core.ChangeItemRect(section, 0, 0, 256, 128);
    }

    // A single line of `chars` characters at font height `height`, painted.
    tagItemData* addTicker(int chars, int height, std::uint8_t effect = 1)
    {
        // The ticker is placed in the section, so the screen's compile picks it up with the other
        // items.
        tagItemData* t = core.AddItem(IT_SINGLELINE, u"ticker", section, nullptr);
        QString text;
        // The text is built from numbered pieces until it reaches `chars` and is then cut to
        // exactly that length. The number in each piece is the length so far: "WIDE TICKER 0 " is
        // 14 characters, so the next piece is "WIDE TICKER 14 ".
        while (text.size() < chars)
            text += QStringLiteral("WIDE TICKER %1 ").arg(text.size());
        text.truncate(chars);
        records::SetItemText(t, text);
        LOGFONT lf = t->Item.TypeRecord->get(records::singleline::TextFont);
        // A negative LOGFONT height asks for a character height of `height` pixels, which sets how
        // wide the painted line becomes.
        lf.lfHeight = -height;
        SetLogFontFaceName(lf, u"DejaVu Sans");
        t->Item.TypeRecord->set(records::singleline::TextFont, lf);
        t->InEffect = effect;
        // Painting fills in ContentW and the preview picture, which the tests read afterwards.
        core.Paint(t);
        return t;
    }

    // The item's pages as the compiler gives them.
    static Bytes pagesOf(tagItemData* screen, tagItemData* item)
    {
        // The copy of the slot must be taken before FreeBuffers releases the compile's buffers.
        // Each compile is paired with a free so that the next call starts from nothing.
        EXPECT_EQ(CContentCompiler::Compile(screen), 1);
        Bytes out = CContentCompiler::CompiledSlot(item, 0);
        CContentCompiler::FreeBuffers(screen);
        return out;
    }

    // The same pages from a picture that holds the whole content: one made
    // large enough beforehand is painted into as any preview.
    Bytes pagesFromWholePicture(tagItemData* item)
    {
        // PreviewSizeOf gives the full content size. Putting an image of that size in place before
        // painting makes the paint draw into it rather than into a bounded picture.
        const QSize whole = PreviewSizeOf(item);
        NodePictures::swap(item, QImage(whole, QImage::Format_RGB32));
        EXPECT_FALSE(NodePictures::peek(item).isNull());
        EXPECT_EQ(core.Paint(item), 1);
        Bytes out = pagesOf(screen, item);
        // The empty picture and a second paint return the item to its usual preview, so later
        // compiles do not see the large image.
        NodePictures::swap(item, QImage());
        core.Paint(item);
        return out;
    }

    static Bytes block(tagItemData* screen, std::size_t (*size)(tagItemData*),
                       std::size_t (*copy)(tagItemData*, std::uint8_t*, std::size_t))
    {
        // The buffer is sized by the size function, and the copy must fill it exactly. A short
        // copy fails the expectation, and the unfilled bytes are left as zeros.
        Bytes b(size(screen));
        EXPECT_EQ(copy(screen, b.data(), b.size()), b.size());
        return b;
    }

    CCore core;
    tagItemData* screen = nullptr;
    tagItemData* section = nullptr;
};

// Pages that are wholly black (content pages start at 0xFF bytes).
std::size_t blackPages(const Bytes& pages, std::size_t pageLength)
{
    // Only whole pages are counted: a trailing remainder shorter than pageLength is skipped, and
    // empty input gives 0. A page counts as black only if every byte is 0xFF; the inner loop stops
    // at the first other byte.
    std::size_t black = 0;
    for (std::size_t at = 0; at + pageLength <= pages.size(); at += pageLength) {
        bool lit = false;
        for (std::size_t i = at; i < at + pageLength && !lit; ++i)
            lit = pages[i] != 0xFF;
        black += lit ? 0 : 1;
    }
    return black;
}

} // namespace

TEST_F(OversizedPrograms, EveryPageOfATextPastThePreviewBoundIsDrawn)
{
    // A 600-character line at height 100 is wide enough that width × 128 exceeds
    // MAX_PREVIEW_PIXELS, which the next assertion checks.
    tagItemData* t = addTicker(600, 100);
    const std::uint32_t width = t->Item.ContentW;
    // The case of the fault: far wider than any preview picture may be.
    ASSERT_GT(std::int64_t(width) * 128, MAX_PREVIEW_PIXELS);
    // The preview picture is narrower than the content, so the pages past its right edge have to
    // come from the compile's own drawing.
    ASSERT_LT(std::uint32_t(GetNodePicture(t).width()), width);
    const std::size_t pageLength = 4 * 16 * 256;
    // Pages are 256 pixels wide and the last page is partly filled, so the count rounds up. For
    // example, a width of 1000 gives (1000 + 255) / 256 = 4 pages, each 16384 bytes long.
    const std::size_t pages = (width + 255) / 256;

    const Bytes drawn = pagesOf(screen, t);
    ASSERT_EQ(drawn.size(), pages * pageLength);
    EXPECT_EQ(blackPages(drawn, pageLength), 0u);
    // Pages drawn past the bound must match byte for byte the pages taken from a picture that
    // holds the whole line.
    EXPECT_EQ(drawn, pagesFromWholePicture(t));

    // Right to left and column by column: the same pages, in their orders.
    for (std::uint8_t effect : {2, 3}) {
        t->InEffect = effect;
        const Bytes other = pagesOf(screen, t);
        ASSERT_EQ(other.size(), drawn.size());
        for (std::size_t p = 0; p < pages; ++p) {
            // Effect 2 gives the pages in reverse order and effect 3 in the same order. With 4
            // pages, effect 2 puts drawn page 3 at position 0, and effect 3 puts page 0 there.
            const std::size_t from = effect == 2 ? pages - 1 - p : p;
            ASSERT_TRUE(std::equal(other.begin() + std::ptrdiff_t(p * pageLength),
                                   other.begin() + std::ptrdiff_t((p + 1) * pageLength),
                                   drawn.begin() + std::ptrdiff_t(from * pageLength)))
                << "effect " << int(effect) << " page " << p;
        }
    }
}

TEST_F(OversizedPrograms, ARichTextLinePastThePreviewBoundIsDrawn)
{
    tagItemData* rt = core.AddItem(IT_TEXT, u"rich", section, nullptr);
    // The rich text sets one font, a yellow colour and a size of 80 half-points. 230 numbered
    // words follow it, and the wrap is switched off below so they stay on a single long line.
    QString text = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil DejaVu Sans;}}{\\colortbl ;\\red255\\green255\\blue0;}"
                                  "\\cf1\\f0\\fs80 ");
    for (int i = 0; i < 230; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    text += u'}';
    records::SetItemText(rt, text);
    rt->Item.TypeRecord->set(records::richtext::Wrap, 0);
    core.Paint(rt);
    // The height used is at least the screen's 128 rows, so the check holds even when the content
    // is shorter than the screen.
    ASSERT_GT(std::int64_t(rt->Item.ContentW) * std::max<std::uint32_t>(rt->Item.ContentH, 128), MAX_PREVIEW_PIXELS);
    const Bytes drawn = pagesOf(screen, rt);
    EXPECT_EQ(blackPages(drawn, 4 * 16 * 256), 0u);
    EXPECT_EQ(drawn, pagesFromWholePicture(rt));
}

TEST_F(OversizedPrograms, ATablePastThePreviewBoundIsDrawnInRowsAndInColumns)
{
    grid::CRealGrid g;
    g.ApplyDefaultBorders();
    for (int k = 1; k <= 5; ++k) {
        // Five columns and five rows of 1000 each give a 5000 × 5000 table, which the next
        // assertions confirm through ContentW.
        g.SetColumnWidth(k, 1000);
        g.SetRowHeight(k, 1000);
    }
    std::vector<std::uint8_t> stream;
    g.SaveTo(stream);
    const QByteArray bytes(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size()));
    tagItemData* table = core.AddItem(IT_GRID, u"table", section, nullptr);
    ASSERT_TRUE(records::SetItemTableStream(table, bytes));
    core.Paint(table);
    ASSERT_EQ(table->Item.ContentW, 5000u);
    ASSERT_LT(GetNodePicture(table).width(), 5000);
    for (std::uint8_t effect : {1, 3}) {
        table->InEffect = effect;
        const Bytes drawn = pagesOf(screen, table);
        // The expected size is 20 × 40 pages of 16384 bytes each, for both the row-wise and the
        // column-wise effect.
        ASSERT_EQ(drawn.size(), std::size_t(20 * 40) * 4 * 16 * 256);
        // The same table drawn whole into a picture large enough.
        const QSize whole = PreviewSizeOf(table);
        QImage picture(whole, QImage::Format_RGB32);
        picture.fill(Qt::black);
        {
            QPainter p(&picture);
            // The table is drawn from the same saved stream that was given to the item, onto a
            // picture filled with black, so the reference matches what the item itself shows.
            sorvane::render::TableItemDrawer(stream).draw(p);
        }
        SetNodePicture(table, picture);
        EXPECT_EQ(drawn, pagesOf(screen, table)) << "effect " << int(effect);
        // Lines of the far cells are there, not only the first tile's.
        EXPECT_LT(blackPages(drawn, 4 * 16 * 256), 20u * 40u - 40u);
        NodePictures::swap(table, QImage());
        core.Paint(table);
    }
}

TEST_F(OversizedPrograms, TheControllerAndTheStickGetWhatTheCompilerGives)
{
    // Two megabytes go on the real clock: at a hundredth of the reply
    // time-out, a busy machine misses an answer and the send reports none.
    tagItemData* t = addTicker(600, 100);
    // A null result here means no item in the screen is too wide for the compiled records, so the
    // compile below is expected to succeed.
    EXPECT_EQ(CContentCompiler::OversizedItem(screen), nullptr);
    ASSERT_EQ(CContentCompiler::Compile(screen), 1);
    const Bytes want[4] = {
        block(screen, CContentCompiler::GetPageMapSize, CContentCompiler::CopyPageMap),
        block(screen, CContentCompiler::GetProgramMapSize, CContentCompiler::CopyProgramMap),
        block(screen, CContentCompiler::GetProgramMaskSize, CContentCompiler::CopyProgramMask),
        block(screen, CContentCompiler::GetProgramDataSize, CContentCompiler::CopyProgramData)};
    // The slot is copied out before the buffers are freed. The search below then requires those
    // pages to appear as one unbroken run inside the program data block.
    const Bytes pages = CContentCompiler::CompiledSlot(t, 0);
    CContentCompiler::FreeBuffers(screen);
    ASSERT_EQ(blackPages(pages, 4 * 16 * 256), 0u);
    // The item's pages lie in the program data whole.
    ASSERT_NE(std::search(want[3].begin(), want[3].end(), pages.begin(), pages.end()), want[3].end());

    sim::SimController controller;
    sim::TcpPeer peer(controller);
    tagGlobalInfo& g = screen->Global;
    g.CommType = COMM_NETWORK;
    std::memset(g.Host, 0, sizeof g.Host);
    std::strcpy(g.Host, "127.0.0.1");
    g.HostKind = 0;
    g.HostPort = peer.port();
    // SendPrograms is expected to return the size of the program data block, and the simulated
    // controller is expected to receive the four blocks in order.
    EXPECT_EQ(core.SendPrograms(screen), int(want[3].size()));
    ASSERT_TRUE(controller.waitForBlocks(4));
    const std::vector<sim::Block> got = controller.blocks();
    ASSERT_EQ(got.size(), 4u);
    const std::uint8_t commands[4] = {TOS_PAGEMAP, TOS_PROGMAP, TOS_PROGMASK, TOS_PROGDATA};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].header.command, commands[i]);
        EXPECT_EQ(got[i].data, want[i]) << "block " << i;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("program.dat");
    // The stick file must hold the same four blocks, each as a frame header followed by its data,
    // with nothing left over after the last one.
    ASSERT_EQ(core.SaveAsUSBFile(screen, reinterpret_cast<const char16_t*>(path.utf16()), 0x01, 0), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        FrameHeader h;
        ASSERT_LE(at + kFrameHeaderSize, std::size_t(file.size()));
        ASSERT_TRUE(ReadFrameHeader(reinterpret_cast<const std::uint8_t*>(file.constData()) + at, h));
        EXPECT_EQ(h.command, commands[i]);
        ASSERT_EQ(h.length, want[i].size());
        ASSERT_LE(at + kFrameHeaderSize + h.length, std::size_t(file.size()));
        EXPECT_EQ(0, std::memcmp(file.constData() + at + kFrameHeaderSize, want[i].data(), h.length)) << "block " << i;
        at += kFrameHeaderSize + h.length;
    }
    EXPECT_EQ(at, std::size_t(file.size()));
}

TEST_F(OversizedPrograms, ATextWiderThanTheRecordsCanTellIsRefusedByName)
{
    const linktest::FastClock fast;
    // The page count and the width go out in 16-bit fields.
    tagItemData* t = addTicker(1400, 100);
    // Rounded up to a whole 256-pixel page, this width no longer fits in 16 bits, so the compiler
    // must refuse the item rather than write shortened fields.
    ASSERT_GT(t->Item.ContentW + 255, 0xFFFFu);
    // The refusal names the ticker itself, and the compile gives nothing for it: the result is 0
    // and the slot is empty.
    EXPECT_EQ(CContentCompiler::OversizedItem(screen), t);
    EXPECT_EQ(CContentCompiler::Compile(screen), 0);
    EXPECT_EQ(CContentCompiler::CompiledSlotSize(t, 0), 0u);

    sim::SimController controller;
    sim::TcpPeer peer(controller);
    tagGlobalInfo& g = screen->Global;
    g.CommType = COMM_NETWORK;
    std::memset(g.Host, 0, sizeof g.Host);
    std::strcpy(g.Host, "127.0.0.1");
    g.HostKind = 0;
    g.HostPort = peer.port();
    // With no compile available, sending reports 0 and no block may reach the controller.
    EXPECT_EQ(core.SendPrograms(screen), 0);
    // A block nothing answers may still be on its way: a read sent after it is not.
    const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->empty());
    QTemporaryDir dir;
    const QString path = dir.filePath("program.dat");
    // Saving fails as well, and the file must not be created, even partly.
    EXPECT_NE(core.SaveAsUSBFile(screen, reinterpret_cast<const char16_t*>(path.utf16()), 0x01, 0), 0);
    EXPECT_FALSE(QFile::exists(path));

    // One that fits is sent again.
    records::SetItemText(t, QStringLiteral("short"));
    core.Paint(t);
    // Once the text is short, the same item passes the check and compiles again. The buffers are
    // then freed, as after every successful compile.
    EXPECT_EQ(CContentCompiler::OversizedItem(screen), nullptr);
    EXPECT_EQ(CContentCompiler::Compile(screen), 1);
    CContentCompiler::FreeBuffers(screen);
}
