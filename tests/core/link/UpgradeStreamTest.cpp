/*
 * Drives RunUpgradeStream over a scripted channel under the serial, TCP and Ethernet rules,
 * checking what is sent, what is returned and which reports reach the callback. ScriptedChannel
 * hands out queued answers one per call and records each sent buffer with its resend flag. The
 * record callback appends every report to a global list, so expectations can compare whole
 * sequences. The fixture takes the shared cancel event in SetUp and gives it back in TearDown,
 * resetting it so no test starts cancelled.
 */
#include "core/api/Callbacks.h"
#include "core/link/UpgradeStream.h"
#include "core/model/CoreState.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace sorvane::link;
using namespace sorvane::model;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Report {
    unsigned cmd;
    unsigned event;
    std::uintptr_t value;
    // Defaulted equality lets a whole vector of reports be compared in one expectation.
    bool operator==(const Report&) const = default;
};
// Shared by every channel in a test; SetUp clears it, and tests clear it again before starting a
// second channel.
std::vector<Report> g_reports;
void record(unsigned cmd, unsigned event, std::uintptr_t value) { g_reports.push_back({cmd, event, value}); }

// A channel that answers from a script and records what went out.
class ScriptedChannel : public UpgradeChannel {
public:
    std::deque<StreamAnswer> script;
    std::vector<Bytes> sent;
    std::vector<bool> resendFlags;
    int openResult = 0;
    bool sendOk = true;
    int opens = 0;
    int closes = 0;

    int open(CoreCallBack cb) override
    {
        ++opens;
        // The start report comes only from a successful open with a callback, so a failed open
        // leaves the report list empty.
        if (cb && openResult == 0)
            cb(CBC_UPGRADE_STREAM, CBE_START, 0);
        return openResult;
    }
    bool send(const std::uint8_t* data, std::size_t size, bool resend) override
    {
        sent.emplace_back(data, data + size);
        resendFlags.push_back(resend);
        return sendOk;
    }
    StreamAnswer answer() override
    {
        // An exhausted script reads as silence, so a channel with no script models a controller
        // that never answers.
        if (script.empty())
            return {StreamAnswerKind::Silence, 0};
        StreamAnswer a = script.front();
        script.pop_front();
        return a;
    }
    void close() override { ++closes; }
};

StreamAnswer byte(std::uint8_t b) { return {StreamAnswerKind::Byte, b}; }

// Two records: 3 data bytes and 1 data byte (image length 8).
const Bytes kImage{0x00, 0x03, 0xA0, 0xA1, 0xA2, 0x00, 0x01, 0xB0};

class UpgradeStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        // Without the reset, an event left set by an earlier test could stop a run before its
        // first record.
        corestate::acquireCancelEvent();
        CancelEvent()->reset();
    }
    void TearDown() override { corestate::releaseCancelEvent(); }
    int run(const StreamRules& rules) { return RunUpgradeStream(channel, rules, kImage.data(), kImage.size(), record); }
    ScriptedChannel channel;
};

} // namespace

TEST_F(UpgradeStreamTest, SerialSendsEachRecordWithItsPrefixAndEndsWithDone)
{
    channel.script = {byte(0x11), byte(0x11)};
    // Progress is bytes sent over image length, in whole percent: after the first record, 5 of 8
    // bytes gives 62; after the second, 8 of 8 gives 100. The last report carries the length 8.
    EXPECT_EQ(run(SerialStreamRules()), 8);
    ASSERT_EQ(channel.sent.size(), 2u);
    EXPECT_EQ(channel.sent[0], (Bytes{0x00, 0x03, 0xA0, 0xA1, 0xA2}));
    EXPECT_EQ(channel.sent[1], (Bytes{0x00, 0x01, 0xB0}));
    EXPECT_EQ(g_reports, (std::vector<Report>{{224, 0, 0}, {224, 2, 0}, {224, 2, 62}, {224, 2, 100}, {224, 3, 8}}));
    EXPECT_EQ(channel.closes, 1);
}

TEST_F(UpgradeStreamTest, SerialAllowsThreeResendsInARowAndFailsOnTheFourth)
{
    channel.script = {byte(0x22), byte(0x22), byte(0x22), byte(0x11), byte(0x22), byte(0x11)};
    EXPECT_EQ(run(SerialStreamRules()), 8);
    ASSERT_EQ(channel.sent.size(), 6u);
    EXPECT_EQ(channel.sent[3], channel.sent[0]);
    // Only sends that follow a 0x22 carry the resend flag. The count of resends starts again for
    // the second record.
    EXPECT_EQ(channel.resendFlags, (std::vector<bool>{false, true, true, true, false, true}));

    g_reports.clear();
    ScriptedChannel second;
    second.script = {byte(0x22), byte(0x22), byte(0x22), byte(0x22)};
    // The fourth 0x22 in a row ends the run with -2, and no fifth send is made.
    EXPECT_EQ(RunUpgradeStream(second, SerialStreamRules(), kImage.data(), kImage.size(), record), -2);
    EXPECT_EQ(second.sent.size(), 4u);
    EXPECT_EQ(g_reports.back(), (Report{224, 5, 0}));
    EXPECT_EQ(second.closes, 1);
}

TEST_F(UpgradeStreamTest, SerialAndTcpFailuresEndWithTheirResults)
{
    channel.script = {byte(0x11), byte(0x41)};
    EXPECT_EQ(run(TcpStreamRules()), -4);   // an unknown byte: refused, and said
    EXPECT_EQ(g_reports.back(), (Report{224, 6, 0}));

    g_reports.clear();
    ScriptedChannel silent;
    EXPECT_EQ(RunUpgradeStream(silent, SerialStreamRules(), kImage.data(), kImage.size(), record), -3);
    // Under serial rules silence is not retried: one send, then -3.
    EXPECT_EQ(silent.sent.size(), 1u);
    EXPECT_EQ(g_reports.back(), (Report{224, 7, 0}));

    g_reports.clear();
    ScriptedChannel closed;
    closed.script = {{StreamAnswerKind::NoReply, 0}};
    EXPECT_EQ(RunUpgradeStream(closed, TcpStreamRules(), kImage.data(), kImage.size(), record), -3);
    EXPECT_EQ(g_reports.back(), (Report{224, 7, 0}));

    g_reports.clear();
    ScriptedChannel unopened;
    unopened.openResult = -5;
    // The open result is passed back unchanged, and nothing is sent.
    EXPECT_EQ(RunUpgradeStream(unopened, TcpStreamRules(), kImage.data(), kImage.size(), record), -5);
    EXPECT_TRUE(unopened.sent.empty());
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(UpgradeStreamTest, EthernetResendsOnceAfterResendAndTwiceAfterSilence)
{
    // Here 'A' counts as an acceptance, unlike under the TCP rules above, where the same byte 0x41
    // is refused.
    channel.script = {byte(0x22), byte('A'), {StreamAnswerKind::Silence, 0}, {StreamAnswerKind::Silence, 0}, byte(0x11)};
    EXPECT_EQ(run(EthernetStreamRules()), 8);
    EXPECT_EQ(channel.sent.size(), 5u);
    EXPECT_EQ(g_reports, (std::vector<Report>{{224, 0, 0}, {224, 2, 0}, {224, 2, 0}, {224, 4, 1}, {224, 2, 62},
                                              {224, 4, 1}, {224, 4, 2}, {224, 2, 100}}));

    g_reports.clear();
    ScriptedChannel twice;
    twice.script = {byte(0x22), byte(0x22)};
    EXPECT_EQ(RunUpgradeStream(twice, EthernetStreamRules(), kImage.data(), kImage.size(), record), -2);
    EXPECT_EQ(g_reports.back(), (Report{224, 5, 0}));

    g_reports.clear();
    ScriptedChannel silent;
    EXPECT_EQ(RunUpgradeStream(silent, EthernetStreamRules(), kImage.data(), kImage.size(), record), -3);
    // One send plus two resends after silence, then -3.
    EXPECT_EQ(silent.sent.size(), 3u);
    EXPECT_EQ(g_reports.back(), (Report{224, 7, 0}));
}

TEST_F(UpgradeStreamTest, EthernetRefusesUnknownAnswersAndLostPacketsAndLosesTheLinkOnCaptureErrors)
{
    channel.script = {byte(0x33)};
    EXPECT_EQ(run(EthernetStreamRules()), -4);
    EXPECT_EQ(g_reports.back(), (Report{224, 6, 0}));

    // A capture that fails is a lost link, not a refusal.
    ScriptedChannel error;
    error.script = {{StreamAnswerKind::Error, 0}};
    EXPECT_EQ(RunUpgradeStream(error, EthernetStreamRules(), kImage.data(), kImage.size(), record), COMM_E_LINK_LOST);
    EXPECT_EQ(g_reports.back(), (Report{224, CBE_LINK_LOST, 0}));

    ScriptedChannel lost;
    lost.sendOk = false;
    // A failed send ends the run as a refusal with -4, and the channel is still closed exactly
    // once.
    EXPECT_EQ(RunUpgradeStream(lost, EthernetStreamRules(), kImage.data(), kImage.size(), record), -4);
    EXPECT_EQ(lost.closes, 1);
    EXPECT_EQ(g_reports.back(), (Report{224, 6, 0}));
}

TEST_F(UpgradeStreamTest, CancelStopsBeforeTheNextRecord)
{
    channel.script = {byte(0x11)};
    // The controller's first answer arrives, then the operator cancels.
    struct CancelAfterFirst : ScriptedChannel {
        StreamAnswer answer() override
        {
            CancelEvent()->set();
            return ScriptedChannel::answer();
        }
    } cancelling;
    cancelling.script = {byte(0x11), byte(0x11)};
    // The answer read while cancelling still accepts the first record. The cancel is seen before
    // the second record is sent, giving -6.
    EXPECT_EQ(RunUpgradeStream(cancelling, SerialStreamRules(), kImage.data(), kImage.size(), record), -6);
    EXPECT_EQ(cancelling.sent.size(), 1u);
    EXPECT_EQ(g_reports.back(), (Report{224, 9, 0}));
    // The run clears the cancel event once it has acted on it.
    EXPECT_FALSE(CancelEvent()->isSet());
}

TEST_F(UpgradeStreamTest, ARecordRunningPastTheImageEndIsRefusedBeforeAnythingIsSent)
{
    const Bytes damaged{0x00, 0x01, 0xAA, 0x00, 0x09, 0x01};
    // The second record claims 9 bytes but only 1 remains, so the image is rejected before the
    // channel is opened: no open, no send, and the refusal is the only report.
    EXPECT_EQ(RunUpgradeStream(channel, SerialStreamRules(), damaged.data(), damaged.size(), record), -4);
    EXPECT_EQ(channel.opens, 0);
    EXPECT_TRUE(channel.sent.empty());
    EXPECT_EQ(g_reports, (std::vector<Report>{{224, 6, 0}}));
}
