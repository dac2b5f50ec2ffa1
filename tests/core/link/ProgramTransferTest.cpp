// Sending a screen's programs to the simulated controller over TCP and a
// pseudo-terminal, and writing them to the USB-stick file.
#include "CaptureCount.h"
#include "LinkTestUtil.h"
#include "core/render/RenderTestUtil.h"

#include "core/link/Adapters.h"
#include "core/api/Callbacks.h"
#include "core/link/Commands.h"
#include "core/link/ProgramTransfer.h"
#include "core/link/SerialPorts.h"
#include "core/api/Core.h"
#include "core/model/CoreState.h"
#include "core/model/ItemData.h"
#include "core/model/Tree.h"
#include "core/render/ContentCompiler.h"
#include "platform/Event.h"
#include "support/RecordingClock.h"
#include "support/SentBefore.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace sorvane::render;

using namespace sorvane::link;
using namespace sorvane::model;

using namespace linktest;

namespace {

// Records every nominal wait and sleeps a hundredth of it.
void setText(char* field, std::size_t size, const char* text)
{
    // Zeroes the whole field before copying at most size - 1 characters, so the last byte always
    // stays zero and a text too long for the field is cut short rather than left unterminated. For
    // a 16-byte field and a 20-character text, 15 characters and a zero are kept.
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Points a screen's link at TCP on the loopback address with the given port. The tests call it
// after the simulated peer exists, so the peer's listening port is known.
void bindTcp(tagItemData* screen, std::uint16_t port)
{
    tagGlobalInfo& g = screen->Global;
    g.CommType = COMM_NETWORK;
    setText(g.Host, sizeof g.Host, "127.0.0.1");
    g.HostKind = 0;
    g.HostPort = port;
}

// On failure, ASSERT_TRUE here returns only from this helper, not from SetUp, so setup goes on
// with an item whose path was not set.
void setRecordPath(ItemRecord* r, const QString& path)
{
    ASSERT_TRUE(r->set(records::picture::Path, path));
}

class ProgramTransfer : public ::testing::Test {
protected:
    // Builds one 64 x 32 screen whose tree holds a global scene with a text bar, a scheduled scene
    // with a picture and an animation in one list, a wrapped text window, an empty list, and a
    // second scene whose image has no file. The recorder is cleared and installed first, so every
    // event a test checks comes from that test's own calls.
    void SetUp() override
    {
        Recorder::clear();
        core.SetCommCallBack(&Recorder::callback);
        ASSERT_TRUE(dir.isValid());
        screen = core.AddItem(IT_SCREEN, u"screen", nullptr, nullptr);
        tagGlobalInfo& g = screen->Global;
        // Every block is expected to carry address 1, which comes from this ID.
        // RefusedCompileSendsNothing changes ScanMode from 4 to 5 to make the compile refuse the
        // screen.
        g.Width = 64;
        g.Height = 32;
        g.Type = 17;
        g.ScanMode = 4;
        g.ID = 1;

        // The picture is 32 x 16, the size of the left window. It is red with one black pixel at
        // (3, 3), and it is saved before any item names it.
        QImage pic(32, 16, QImage::Format_RGB32);
        pic.fill(qRgb(255, 0, 0));
        pic.setPixel(3, 3, qRgb(0, 0, 0));
        ASSERT_TRUE(pic.save(dir.filePath("p.png")));
        // Each GIF frame lists 16 x 8 = 128 palette indexes: the first frame is all index 1 (red)
        // and the second all index 3 (yellow). The second list gives makeGif one value per frame.
        const std::array<QRgb, 4> pal{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0)};
        QFile gif(dir.filePath("a.gif"));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(reftest::makeGif(16, 8, {std::vector<std::uint8_t>(128, 1), std::vector<std::uint8_t>(128, 3)},
                                   {5, 7}, pal));
        gif.close();

        tagItemData* global = core.AddItem(IT_GLOBALSCENE, u"global", screen, nullptr);
        tagItemData* bar = core.AddItem(IT_WND_TEXT, u"bar", global, nullptr);
        // The bar takes the bottom 8 rows of the 32-row screen, from y = 24.
        core.ChangeItemRect(bar, 0, 24, 64, 8);
        tagItemData* line = core.AddItem(IT_SINGLELINE, u"line", bar, nullptr);
        records::SetItemText(line, QStringLiteral("News of the day, all day long"));
        line->InEffect = 1;
        core.Paint(line);

        // A scene with its schedule fields set, placed beside the global scene under the same
        // screen.
        tagItemData* scene = core.AddItem(IT_SCENE, u"scene", screen, global);
        scene->Scene.Schedule = 4;
        scene->Scene.StartTime = 0x0800;
        scene->Scene.EndTime = 0x1200;
        tagItemData* left = core.AddItem(IT_WND_PROGLIST, u"left", scene, nullptr);
        core.ChangeItemRect(left, 0, 0, 32, 16);
        // The picture and the animation share the left program list. The animation's frames are
        // read from the GIF file by ReadGifImageFile.
        tagItemData* picture = core.AddItem(IT_IMAGE, u"picture", left, nullptr);
        setRecordPath(picture->Item.TypeRecord, dir.filePath("p.png"));
        core.Paint(picture);
        tagItemData* anim = core.AddItem(IT_GIF, u"anim", left, picture);
        setRecordPath(anim->Item.TypeRecord, dir.filePath("a.gif"));
        CCore::ReadGifImageFile(nullptr, anim);
        // The right window sits beside the left one at x = 32 and is 24 rows high, which leaves
        // the bottom 8 rows to the bar.
        tagItemData* right = core.AddItem(IT_WND_TEXT, u"right", scene, left);
        core.ChangeItemRect(right, 32, 0, 32, 24);
        tagItemData* rich = core.AddItem(IT_TEXT, u"rich", right, nullptr);
        rich->Item.TypeRecord->set(records::richtext::Wrap, 1);
        core.Paint(rich);
        // An empty program list, and a second scene whose only image has no path set.
        core.AddItem(IT_WND_PROGLIST, u"empty", scene, right);
        tagItemData* other = core.AddItem(IT_SCENE, u"other", screen, scene);
        tagItemData* lone = core.AddItem(IT_WND_TEXT, u"lone", other, nullptr);
        core.AddItem(IT_IMAGE, u"black", lone, nullptr);
    }

    // The four blocks as the compiler gives them.
    std::vector<Bytes> expectedBlocks()
    {
        // Compiles the screen afresh and copies out each block at its compiled size. The buffers
        // are freed afterwards, so calling this after a transfer still leaves allSlotsFree true.
        // The compile must report 1 for the screen built in SetUp.
        EXPECT_EQ(CContentCompiler::Compile(screen), 1);
        std::vector<Bytes> out;
        using Size = std::size_t (*)(tagItemData*);
        using Copy = std::size_t (*)(tagItemData*, std::uint8_t*, std::size_t);
        // Size and copy functions are paired in the order page map, program map, program mask,
        // program data. This is also the order in which the blocks are expected to arrive.
        const std::pair<Size, Copy> fns[] = {
            {CContentCompiler::GetPageMapSize, CContentCompiler::CopyPageMap},
            {CContentCompiler::GetProgramMapSize, CContentCompiler::CopyProgramMap},
            {CContentCompiler::GetProgramMaskSize, CContentCompiler::CopyProgramMask},
            {CContentCompiler::GetProgramDataSize, CContentCompiler::CopyProgramData},
        };
        for (const auto& [size, copy] : fns) {
            Bytes b(size(screen));
            copy(screen, b.data(), b.size());
            out.push_back(b);
        }
        CContentCompiler::FreeBuffers(screen);
        return out;
    }

    // Walks every node under the screen and checks that all four compiled slots of each node have
    // size zero. A single non-empty slot anywhere makes the result false. The tests use it to show
    // that a sent, cancelled or refused transfer freed its compile buffers.
    bool allSlotsFree()
    {
        bool free = true;
        ForEachNode(screen, [&](tagItemData* n) {
            for (int s = 0; s < 4; ++s)
                free = free && CContentCompiler::CompiledSlotSize(n, s) == 0;
        });
        return free;
    }

    // The reference blocks are compiled from the screen's current settings. A caller that changed
    // the screen's address or colour order must first set them back to what went out.
    void expectProgramBlocks(sim::SimController& controller, int rc)
    {
        const std::vector<Bytes> want = expectedBlocks();
        // Waits until the controller holds four blocks before any block is compared.
        ASSERT_TRUE(controller.waitForBlocks(4));
        const std::vector<sim::Block> got = controller.blocks();
        ASSERT_EQ(got.size(), 4u);
        const std::uint8_t commands[] = {TOS_PAGEMAP, TOS_PROGMAP, TOS_PROGMASK, TOS_PROGDATA};
        for (int i = 0; i < 4; ++i) {
            // Each block must carry its command in the expected order and address 1, the screen's
            // ID from SetUp.
            EXPECT_EQ(got[i].header.command, commands[i]);
            EXPECT_EQ(got[i].header.address, 1);
            EXPECT_EQ(got[i].data, want[std::size_t(i)]) << "block " << i;
        }
        // The last result is the program data's, acknowledged by the controller.
        EXPECT_EQ(rc, int(want[3].size()));
        // Four blocks leave three gaps, and the clock must record one nominal 200 pause in each
        // gap.
        EXPECT_EQ(clock.count(200), 3);
        EXPECT_TRUE(allSlotsFree());
        // The final acknowledgement is reported once, for the program data,
        // after every other block's progress.
        std::vector<unsigned> ackedLast;
        std::size_t lastAck = 0, lastOther = 0;
        const std::vector<Event> events = Recorder::events();
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].event == 3 && (events[i].value & REPLY_ACK_LAST)) {
                ackedLast.push_back(events[i].cmd);
                lastAck = i;
            }
            if (events[i].cmd != TOS_PROGDATA)
                lastOther = i;
        }
        EXPECT_EQ(ackedLast, std::vector<unsigned>{TOS_PROGDATA});
        EXPECT_GT(lastAck, lastOther);
    }

    // The clock records each nominal wait, so count(200) tells how many pauses a transfer took.
    support::RecordingClock clock{5};   // an answer still has a second
    // Holds the picture and the GIF made in SetUp and the files that tests write; it is removed
    // together with the fixture.
    QTemporaryDir dir;
    CCore core;
    tagItemData* screen = nullptr;
};

// The screen is bound only after the peer is made, so the peer's listening port is known.
TEST_F(ProgramTransfer, FourBlocksOverTcpWithPausesAndTheFinalAcknowledgement)
{
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    bindTcp(screen, peer.port());
    const int rc = core.SendPrograms(screen);
    expectProgramBlocks(controller, rc);
}

TEST_F(ProgramTransfer, FourBlocksOverAPseudoTerminal)
{
    sim::SimController controller;
    sim::PtyPeer peer(controller);
    // The pseudo-terminal's slave path is added as a user port. The number a screen keeps for it
    // is then worked out from the user ports and the other listed ports. Before anything is sent,
    // that number is checked to name the same path.
    const QString name = QString::fromStdString(peer.slavePath());
    core.AddUserSerialPort(reinterpret_cast<const char16_t*>(name.utf16()));
    CUniqueArray<QString>* user = core.GetUserSerialPortList();
    CUniqueArray<QString>* all = core.GetSerialPortList();
    // u holds the user ports, and e holds every other listed port, in the order the core lists
    // them.
    std::vector<QString> u(user->begin(), user->end()), e;
    for (const QString& p : *all)
        if (std::find(u.begin(), u.end(), p) == u.end())
            e.push_back(p);
    // The lists go back to the core once their names have been copied into u and e.
    CCore::ReleaseUserSerialPortList(user);
    CCore::ReleaseSerialPortList(all);
    screen->Global.CommType = COMM_SERIAL;
    screen->Global.SerialPort = static_cast<std::uint32_t>(SerialPortNumber(name, e, u));
    screen->Global.BaudRate = 115200;
    ASSERT_EQ(core.GetSerialPortName(int(screen->Global.SerialPort)), name);
    const int rc = core.SendPrograms(screen);
    expectProgramBlocks(controller, rc);
}

TEST_F(ProgramTransfer, ThroughAnotherScreensLinkAndBack)
{
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    // The relay holds the working link to the peer, with ID 1 and red and green swapped. The
    // screen itself points at port 1, so its blocks can reach the controller only through
    // TargetScreen.
    tagItemData* relay = core.AddItem(IT_SCREEN, u"relay", nullptr, screen);
    bindTcp(relay, peer.port());
    relay->Global.ID = 1;
    relay->Global.SwapRedGreen = 1;
    bindTcp(screen, 1);   // a port nobody listens on
    screen->Global.ID = 9;
    screen->Global.Type = 2;   // two colours: the colour order shows in the data
    screen->Global.ScanMode = 8;
    screen->Global.TargetScreen = relay;
    // The program data compiled with the screen's own colour order, kept to show later that the
    // sent data differs.
    const Bytes plain = expectedBlocks()[3];
    const int rc = core.SendPrograms(screen);
    // After the send, the screen still has its own ID and colour order; the relay's values went
    // only into the blocks.
    EXPECT_EQ(screen->Global.ID, 9);
    EXPECT_EQ(screen->Global.SwapRedGreen, 0);
    // The blocks went out with the relay's address and colour order.
    screen->Global.ID = 1;
    screen->Global.SwapRedGreen = 1;
    expectProgramBlocks(controller, rc);
    // With two colours the swap shows in the data, so the sent program data differs from the plain
    // compile.
    EXPECT_NE(controller.blocks()[3].data, plain);
    // The screen's own port and link kind are left as they were.
    EXPECT_EQ(screen->Global.HostPort, 1);
    EXPECT_EQ(screen->Global.CommType, std::uint32_t(COMM_NETWORK));
}

// Cancels the transfer as soon as the program mask begins.
void cancelOnMask(unsigned cmd, unsigned event, std::uintptr_t value)
{
    // The event is recorded before the cancel is asked for, so the recorder also holds the event 2
    // that began the mask. TerminateComm is called from inside the callback while the transfer is
    // still running.
    Recorder::callback(cmd, event, value);
    if (cmd == TOS_PROGMASK && event == 2)
        CCore::TerminateComm();
}

TEST_F(ProgramTransfer, CancelEndsTheSequenceAndFreesTheBuffers)
{
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    bindTcp(screen, peer.port());
    core.SetCommCallBack(&cancelOnMask);
    // A cancel makes SendPrograms return -6, and the compile buffers are freed all the same.
    EXPECT_EQ(core.SendPrograms(screen), -6);
    EXPECT_TRUE(allSlotsFree());
    // The blocks before the data are not answered: a read sent after them
    // is answered once they are all in.
    const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
    ASSERT_TRUE(sent.has_value());
    for (const sim::Block& b : *sent)
        EXPECT_NE(b.header.command, TOS_PROGDATA);
    // Only the three blocks before the program data can be among the blocks sent.
    EXPECT_LE(sent->size(), 3u);
}

TEST_F(ProgramTransfer, ACancelDuringTheCompileIsACancelAndIsUsedUp)
{
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    // Uses the session-level calls directly, without going through CCore. The session is made for
    // address 1 with the request time-out and the recorder as callback, and it is pointed at the
    // peer over TCP.
    CommSession session;
    CreateCommSession(session, 1, kRequestTimeout, &Recorder::callback);
    SetCommSessionNetwork(session, "127.0.0.1", peer.port(), 0);
    // Set once the session is made, as when the operator cancels while the
    // screen compiles: the compile stops and the transfer ends as cancelled.
    CancelEvent()->set();
    // The cancel is seen before any block leaves: a single pair, CBE_CANCELLED with value 0, is
    // reported for the page map, and the peer received nothing.
    EXPECT_EQ(SendProgramBlocks(session, screen), COMM_E_CANCELLED);
    EXPECT_EQ(Recorder::pairs(), (std::vector<std::pair<unsigned, std::uintptr_t>>{{CBE_CANCELLED, 0}}));
    EXPECT_EQ(Recorder::events()[0].cmd, unsigned(TOS_PAGEMAP));
    EXPECT_TRUE(allSlotsFree());
    EXPECT_TRUE(peer.received().empty());
    // The cancel was taken: the next transfer of the session goes through.
    EXPECT_FALSE(CancelEvent()->isSet());
    Recorder::clear();
    const int rc = SendProgramBlocks(session, screen);
    expectProgramBlocks(controller, rc);

    // The same into the USB-stick file.
    const QString path = dir.filePath("cancelled.dat");
    // A file session takes the cancel the same way. UFE_CANCELLED is reported, no file is left at
    // the path and the event is cleared; the next write then makes the file and returns 0.
    CommSession file;
    CreateFileSession(file, path, &Recorder::callback);
    Recorder::clear();
    CancelEvent()->set();
    EXPECT_EQ(WriteProgramBlocks(file, screen), COMM_E_CANCELLED);
    EXPECT_EQ(Recorder::pairs(), (std::vector<std::pair<unsigned, std::uintptr_t>>{{UFE_CANCELLED, 0}}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(CancelEvent()->isSet());
    EXPECT_TRUE(allSlotsFree());
    EXPECT_EQ(WriteProgramBlocks(file, screen), 0);
    EXPECT_TRUE(QFile::exists(path));
}

// The adapter of the namespace's veth pair as the only one.
int vethAdapter(CUniqueArray<pcapdevinfo>& list)
{
    // A single zeroed adapter entry, so its index is 0, named tvcore. The returned 1 is the number
    // of entries listed.
    pcapdevinfo a;
    std::memset(&a, 0, sizeof a);
    std::strcpy(a.name, "tvcore");
    list.Add(a);
    return 1;
}

TEST_F(ProgramTransfer, RawEthernetSendsTheFourBlocksThroughOneCapture)
{
    // RunInNetworkNamespace returns false when no namespace could be made, and the test is then
    // skipped. An ASSERT inside the lambda returns only from the lambda.
    const bool ran = sim::RunInNetworkNamespace([&] {
        sim::SimController controller;
        sim::EthernetPeer peer(controller, "tvsim");
        ASSERT_TRUE(peer.ok());
        // The enumerator is installed only for EnumAdapterList and removed right after it, so the
        // core's adapter list holds the single veth entry that AdapterIndex 0 selects.
        SetAdapterEnumerator(vethAdapter);
        core.EnumAdapterList();
        SetAdapterEnumerator(nullptr);
        screen->Global.CommType = COMM_ETHERNET;
        screen->Global.AdapterIndex = 0;
        std::memcpy(screen->Global.DstMAC, peer.mac(), 6);
        // The core's own MAC, needed as the source address of the expected packets.
        std::uint8_t own[8];
        ASSERT_EQ(QueryAdapterMac("tvcore", own), 1);

        // Exactly one capture is opened for the whole four-block transfer.
        const int before = capturesOpened();
        const int rc = core.SendPrograms(screen);
        EXPECT_EQ(capturesOpened() - before, 1);
        expectProgramBlocks(controller, rc);
        // On the wire as before: each block in packets of its own, indexes
        // from 0, the blocks in order with their pauses between.
        const std::vector<Bytes> want = expectedBlocks();
        const std::vector<Bytes> got = peer.received();
        const std::uint8_t commands[] = {TOS_PAGEMAP, TOS_PROGMAP, TOS_PROGMASK, TOS_PROGDATA};
        std::vector<Bytes> expected;
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            ASSERT_LT(at, got.size());
            const auto packets = ethernetPackets(peer.mac(), own, 1, sequenceOf(got[at], 22), commands[i],
                                                 want[std::size_t(i)]);
            expected.insert(expected.end(), packets.begin(), packets.end());
            at += packets.size();
        }
        EXPECT_EQ(got, expected);
    });
    if (!ran)
        GTEST_SKIP() << "raw Ethernet needs root to build a network namespace";
}

TEST_F(ProgramTransfer, RefusedCompileSendsNothing)
{
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    bindTcp(screen, peer.port());
    screen->Global.ScanMode = 5;   // 5 x 4 rows per data line: refused
    // A refused compile returns 0 and sends nothing, and the buffers are still freed.
    EXPECT_EQ(core.SendPrograms(screen), 0);
    EXPECT_TRUE(allSlotsFree());
    // Nothing went out before a read sent now, which is answered once all
    // that went before it is in: the read is all the controller got.
    const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->empty());
    // The read sent by blocksSentBefore is the only thing the peer received.
    EXPECT_EQ(peer.received().size(), 1u);
    const QString path = dir.filePath("program.dat");
    // Saving the refused screen to a file gives 1 with the default flags and 10 with flags 0x01
    // and time value 0.
    EXPECT_EQ(core.SaveAsUSBFile(screen, reinterpret_cast<const char16_t*>(path.utf16())), 1);
    EXPECT_EQ(core.SaveAsUSBFile(screen, reinterpret_cast<const char16_t*>(path.utf16()), 0x01, 0), 10);
    EXPECT_TRUE(allSlotsFree());
}

TEST_F(ProgramTransfer, NothingToSendAndNotAScreen)
{
    // A screen whose only scene is empty gives 1 and reports no event. A null node gives 0, and so
    // does a node that is not a screen (here the global scene).
    tagItemData* bare = core.AddItem(IT_SCREEN, u"bare", nullptr, screen);
    core.AddItem(IT_SCENE, u"s", bare, nullptr);
    Recorder::clear();
    EXPECT_EQ(core.SendPrograms(bare), 1);
    EXPECT_TRUE(Recorder::events().empty());
    EXPECT_EQ(core.SendPrograms(nullptr), 0);
    EXPECT_EQ(core.SendPrograms(screen->FirstChild), 0);
}

// The frames of a USB-stick file: (command, data) in order.
std::vector<std::pair<std::uint8_t, Bytes>> framesOf(const QString& path)
{
    // Reads the file as 36-byte headers, each followed by h.length data bytes; a frame with 10
    // data bytes moves at by 46. Every header must carry address 255, and a frame that runs past
    // the end stops the walk. At the end, at must equal the file size, so any leftover bytes
    // shorter than a header also fail.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const Bytes b(all.begin(), all.end());
    std::vector<std::pair<std::uint8_t, Bytes>> out;
    std::size_t at = 0;
    while (at + 36 <= b.size()) {
        FrameHeader h;
        EXPECT_TRUE(ReadFrameHeader(b.data() + at, h));
        EXPECT_EQ(h.address, 255);
        EXPECT_LE(at + 36 + h.length, b.size());
        if (at + 36 + h.length > b.size())
            break;
        out.emplace_back(h.command, slice(b, at + 36, h.length));
        at += 36 + h.length;
    }
    EXPECT_EQ(at, b.size());
    return out;
}

TEST_F(ProgramTransfer, UsbFileCarriesTheSameBlocksAndTheScreensHardware)
{
    const std::vector<Bytes> want = expectedBlocks();
    const QString path = dir.filePath("program.dat");
    const auto* wpath = reinterpret_cast<const char16_t*>(path.utf16());
    // The hardware block expected last in the file, built from the screen's settings.
    Bytes hardware(kHardwareBlockSize);
    BuildHardwareBlock(screen->Global, hardware.data());

    // Given an item, the hardware block is still its screen's.
    tagItemData* item = screen->FirstChild->NextSibling->FirstChild->FirstChild;
    ASSERT_EQ(item->Level, std::uint32_t(LEVEL_PROGRAM));
    // Saving from an item inside a screen writes that screen's four blocks followed by its
    // hardware frame, five frames in all, with no pauses.
    ASSERT_EQ(core.SaveAsUSBFile(item, wpath), 0);
    auto frames = framesOf(path);
    ASSERT_EQ(frames.size(), 5u);
    const std::uint8_t commands[] = {TOS_PAGEMAP, TOS_PROGMAP, TOS_PROGMASK, TOS_PROGDATA};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[std::size_t(i)].first, commands[i]);
        EXPECT_EQ(frames[std::size_t(i)].second, want[std::size_t(i)]);
    }
    EXPECT_EQ(frames[4].first, TOS_HWCONFIG);
    EXPECT_EQ(frames[4].second, hardware);
    EXPECT_TRUE(allSlotsFree());
    EXPECT_EQ(clock.count(200), 0);   // no pauses into a file

    // Every flag, in the fixed order; the file is written afresh.
    ASSERT_EQ(core.SaveAsUSBFile(screen, wpath, 0x1F, 0x12345678), 0);
    frames = framesOf(path);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[3].second, want[3]);
    EXPECT_EQ(frames[4].first, TOS_HWCONFIG);
    EXPECT_EQ(frames[5].first, TOS_SETTIME);
    EXPECT_EQ(frames[5].second, (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(frames[6].first, TOS_RESET);
    EXPECT_EQ(frames[6].second, Bytes(4, 0));
    EXPECT_EQ(frames[7].first, TOS_CLEARPROG);

    // The clock alone: a fresh file of one frame.
    ASSERT_EQ(core.SaveAsUSBFile(screen, wpath, 0x04, 7), 0);
    frames = framesOf(path);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, TOS_SETTIME);

    // A screen without scenes, or no node: nothing written.
    tagItemData* bare = core.AddItem(IT_SCREEN, u"bare", nullptr, screen);
    // A screen with no scenes, a null node and a path whose folders do not exist each give 1, and
    // the buffers are free afterwards.
    EXPECT_EQ(core.SaveAsUSBFile(bare, wpath), 1);
    EXPECT_EQ(core.SaveAsUSBFile(nullptr, wpath), 1);
    // A file that cannot be made.
    const QString bad = dir.filePath("no/such/folder/program.dat");
    EXPECT_EQ(core.SaveAsUSBFile(screen, reinterpret_cast<const char16_t*>(bad.utf16())), 1);
    EXPECT_TRUE(allSlotsFree());
}

} // namespace
