// A cancel heard in the waits of a transfer, on the real clock: a serial
// port whose far end takes every byte and never answers, and a TCP peer
// that never reads; and the rate at which a long transfer reports progress.
#include "LinkTestUtil.h"

#include "core/api/Callbacks.h"
#include "core/api/Core.h"
#include "core/link/LinkBase.h"

#include <QThread>

#include <chrono>
#include <memory>
#include <future>
#include <mutex>
#include <thread>

using namespace sorvane::link;
using namespace linktest;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kProgramData = 1;

struct Stamped {
    unsigned event;
    std::uintptr_t value;
    Clock::time_point at;
};

std::mutex g_mutex;
std::vector<Stamped> g_events;

void stamp(unsigned, unsigned event, std::uintptr_t value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back({event, value, Clock::now()});
}

std::vector<Stamped> stamped()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_events;
}

// A time-out no transfer here reaches: only the cancel can end its wait.
constexpr std::uint32_t kNoTimeOut = 60000;

struct Ended {
    int result = 0;
    bool ended = false;   // within the guard
    double ms = 0;        // from the cancel (or the start) to the end
};

// Sends a block of `n` bytes on a worker (a QThread: the serial port's waits
// want one); with `cancel`, cancels it `settleMs` after `ready` says the
// transfer waits. Waits up to `guard` for its end.
template <typename Bind, typename Ready>
Ended sendOnAWorker(Bind bind, std::uint8_t command, std::uint32_t n, std::uint32_t flags, std::uint32_t timeoutMs,
                    Ready ready, bool cancel, int settleMs, std::chrono::seconds guard)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_events.clear();
    }
    std::promise<int> done;
    std::future<int> ended = done.get_future();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        CommSession s;
        CreateCommSession(s, 1, timeoutMs, &stamp);
        bind(s);
        s.request = pattern(n);
        done.set_value(s.sendRequest(command, flags));
    }));
    Clock::time_point from = Clock::now();
    worker->start();
    if (cancel) {
        const Clock::time_point give = Clock::now() + guard;
        while (!ready() && Clock::now() < give)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        from = Clock::now();
        CCore::TerminateComm();
    }
    Ended e;
    e.ended = ended.wait_for(guard) == std::future_status::ready;
    e.ms = std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    worker->wait();   // a deaf wait still ends by its own time-out
    e.result = ended.get();
    return e;
}

// Sends `n` bytes on a worker; once `ready` says the transfer waits, cancels
// it and gives the time from the cancel to the transfer's end (ms), a
// figure, or -1 when it did not end long before its own time-out.
template <typename Bind, typename Ready>
double cancelWhenWaiting(Bind bind, std::uint32_t n, Ready ready, int& result)
{
    // Well inside the wait, so that the cancel is not seen between chunks.
    const Ended e = sendOnAWorker(bind, kProgramData, n, REPLY_ACK_LAST, kNoTimeOut, ready, true, 150,
                                  std::chrono::seconds(30));
    result = e.result;
    return e.ended ? e.ms : -1;
}

}  // namespace

TEST(CancelWaits, ASerialSendWaitingForAnAnswerThatNeverComesEndsOnTheCancel)
{
    CCore core;   // the cancel event
    sim::SimController controller;
    sim::Faults silent;
    silent.silent = true;
    controller.setFaults(silent);
    sim::PtyPeer peer(controller);
    ASSERT_FALSE(peer.slavePath().empty());
    // 16 KiB at 9600 baud: the line time of every byte would be 17 s.
    const std::uint32_t n = 16 * 1024;
    const auto at9600 = [&](CommSession& s) { SetCommSessionSerial(s, QString::fromStdString(peer.slavePath()), 9600); };
    const auto allTaken = [&] {
        const auto got = peer.received();
        return !got.empty() && got[0].size() == kFrameHeaderSize + n;
    };
    int result = 0;
    const double ms = cancelWhenWaiting(at9600, n, allTaken, result);
    EXPECT_GE(ms, 0) << "the cancel was not heard";
    ::testing::Test::RecordProperty("cancel_to_end_ms", int(ms));
    EXPECT_EQ(result, COMM_E_CANCELLED);
    const std::vector<Stamped> events = stamped();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, unsigned(CBE_CANCELLED));
}

TEST(CancelWaits, ATcpSendToAPeerThatNeverReadsEndsOnTheCancel)
{
    CCore core;
    sim::SimController controller;
    sim::Faults deaf;
    deaf.neverRead = true;
    controller.setFaults(deaf);
    sim::TcpPeer peer(controller);
    const auto tcp = [&](CommSession& s) { SetCommSessionNetwork(s, "127.0.0.1", peer.port(), 0); };
    // Connected: the transfer reported its start of progress.
    const auto connected = [] {
        const auto e = stamped();
        return !e.empty() && e.front().event == unsigned(CBE_PROGRESS);
    };
    int result = 0;
    const double ms = cancelWhenWaiting(tcp, 64 * 1024, connected, result);
    EXPECT_GE(ms, 0) << "the cancel was not heard";
    ::testing::Test::RecordProperty("cancel_to_end_ms", int(ms));
    EXPECT_EQ(result, COMM_E_CANCELLED);
    const std::vector<Stamped> events = stamped();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, unsigned(CBE_CANCELLED));
}

// A block of thousands of frames reports its start, its end and, between
// them, progress at most every 20 ms of the transfer's own time, not once a
// frame (the gaps between the reports' arrival are the machine's).
TEST(CancelWaits, ALongTransferReportsProgressAtABoundedRate)
{
    CCore core;
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_events.clear();
    }
    const std::uint32_t n = 2 * 1024 * 1024;   // 4096 frames
    CommSession s;
    CreateCommSession(s, 1, kRequestTimeout, &stamp);
    SetCommSessionNetwork(s, "127.0.0.1", peer.port(), 0);
    s.request = pattern(n);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(s.sendRequest(kProgramData, REPLY_ACK_LAST), int(n));
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    std::vector<Stamped> progress;
    for (const Stamped& e : stamped())
        if (e.event == unsigned(CBE_PROGRESS))
            progress.push_back(e);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front().value, 0u);
    EXPECT_EQ(progress.back().value, 100u);
    int backwards = 0;
    for (std::size_t i = 1; i + 1 < progress.size(); ++i)
        backwards += progress[i].value < progress[i - 1].value;
    EXPECT_EQ(backwards, 0);
    EXPECT_LE(double(progress.size()), took / 20 + 3);
    // The acknowledgement of the last frame comes just before the end.
    const std::vector<Stamped> all = stamped();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].event, unsigned(CBE_DONE));
    EXPECT_EQ(all[all.size() - 2].value, std::uintptr_t(REPLY_ACK_LAST));
}

namespace {

// A controller that talks without end: from a block's first frame it
// streams bytes that are neither 'A' nor a frame. For the test it stops
// after kTalkMs, longer than the hang guard, so a send that does not end
// fails the test and still lets it finish.
constexpr int kTalkMs = 12000;
constexpr auto kHangGuard = std::chrono::seconds(6);
constexpr std::uint32_t kTalkTimeOut = 1000;   // the session's

struct TalkCase {
    const char* name;
    std::uint8_t command;
    std::uint32_t length;
    std::uint32_t flags;
};

// A block of several frames answered by 'A' (TCP: each frame answered;
// serial: the line drained before each write; raw Ethernet: each packet
// acknowledged), and a read.
const TalkCase kTalkCases[] = {
    {"program data", kProgramData, 3072, REPLY_ACK_LAST},
    {"version read", 19, 4, REPLY_FRAME},
};

// Every case twice: left to its time-out, and cancelled while the peer talks.
template <typename Bind>
void checkTalker(sim::SimController& controller, sim::Peer& peer, Bind bind, const char* link)
{
    sim::Faults talks;
    talks.chatterMs = kTalkMs;
    for (const TalkCase& c : kTalkCases) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(testing::Message() << link << ", " << c.name << (cancel ? ", cancelled" : ", timed out"));
            controller.setFaults(talks);
            peer.clearReceived();
            const auto talking = [&] { return !peer.received().empty(); };
            const Ended e = sendOnAWorker(bind, c.command, c.length, c.flags, kTalkTimeOut, talking, cancel, 100,
                                          kHangGuard);
            ::testing::Test::RecordProperty(std::string(link) + " " + c.name + (cancel ? " cancel_to_end_ms" : " end_ms"),
                                            int(e.ms));
            ASSERT_TRUE(e.ended) << "the send did not end while the controller talked";
            EXPECT_EQ(e.result, cancel ? COMM_E_CANCELLED : COMM_E_NO_REPLY);
            const std::vector<Stamped> events = stamped();
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().event, unsigned(cancel ? CBE_CANCELLED : CBE_NO_REPLY));
            // The peer stops talking (it looks every 10 ms), so the next
            // case's talk starts with its block.
            controller.setFaults({});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

}  // namespace

TEST(CancelWaits, ATcpControllerThatTalksWithoutEndLosesNoWait)
{
    CCore core;
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    const std::uint16_t port = peer.port();
    checkTalker(controller, peer, [&](CommSession& s) { SetCommSessionNetwork(s, "127.0.0.1", port, 0); }, "tcp");
}

TEST(CancelWaits, ASerialControllerThatTalksWithoutEndLosesNoWait)
{
    CCore core;
    sim::SimController controller;
    sim::PtyPeer peer(controller);
    ASSERT_FALSE(peer.slavePath().empty());
    const QString path = QString::fromStdString(peer.slavePath());
    checkTalker(controller, peer, [&](CommSession& s) { SetCommSessionSerial(s, path, 115200); }, "serial");
}

TEST(CancelWaits, ARawEthernetControllerThatTalksWithoutEndLosesNoWait)
{
    const bool ran = sim::RunInNetworkNamespace([&] {
        CCore core;
        sim::SimController controller;
        sim::EthernetPeer peer(controller, "tvsim");
        ASSERT_TRUE(peer.ok());
        checkTalker(controller, peer, [&](CommSession& s) { SetCommSessionEthernet(s, "tvcore", peer.mac()); },
                    "raw Ethernet");
    });
    if (!ran)
        GTEST_SKIP() << "raw Ethernet needs root to build a network namespace";
}
