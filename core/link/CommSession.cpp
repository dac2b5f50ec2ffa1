/*
 * Sets up request sessions, binds them to a link and sends blocks over it in framed chunks. Each
 * block checks the replies it expects, reports each step to the session's callback and ends on
 * cancel or on the first failure. CreateCommSession or CreateFileSession prepares a session, and
 * BindCommSession or a SetCommSession* call makes its link. sendRequest then hands the request
 * buffer to the transport: a Link runs RunTransfer, and a file session writes through
 * writeFileFrames. All of them poll one shared cancel event, which TerminateComm sets. A read that
 * checks its answer sets answerChecked, so the transfer loop leaves the block's last done and 100
 * % in heldEnd for reportHeldEnd to say.
 */
#include "core/link/CommSession.h"

#include "core/api/Callbacks.h"
#include "core/link/LinkBase.h"
#include "core/link/Upgrade.h"
#include "core/model/CoreState.h"
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace sorvane::link;
using namespace sorvane::model;

// ---- session ----

CommSession::~CommSession() { DestroyCommSession(*this); }

int CommSession::sendRequest(std::uint8_t command, std::uint32_t flags)
{
    if (!transport) {
        // A link mode no link exists for: said, or the send would wait for ever at 0 %.
        report(command, CBE_NO_LINK, 0);
        return COMM_E_OPEN;
    }
    // Clearing here means a held end from an earlier block of this session can never be said for
    // this one.
    heldEnd = {};
    return transport->transfer(command, request.data(), static_cast<std::uint32_t>(request.size()), flags, timeout);
}

void CommSession::reportHeldEnd()
{
    // std::exchange empties heldEnd as it reads it, so the held end is said at most once, with the
    // done report before the 100 % progress report.
    const HeldEnd end = std::exchange(heldEnd, {});
    if (!end.held)
        return;
    if (end.done)
        report(end.command, CBE_DONE, end.value);
    report(end.command, CBE_PROGRESS, 100);
}

namespace {

int writeFileFrames(CommSession& s, std::uint8_t command, const std::uint8_t* data, std::uint32_t n);

// The USB-stick file: the blocks framed as on a serial line, no replies.
class FileTransport final : public Transport {
public:
    // The session must outlive the transport, which only keeps a reference to it.
    explicit FileTransport(CommSession& session) : m_session(session) {}
    int transfer(std::uint8_t command, const std::uint8_t* data, std::uint32_t length, std::uint32_t,
                 std::uint32_t) override
    {
        // Flags and time-out are ignored, since nothing is read back from a file.
        return writeFileFrames(m_session, command, data, length);
    }

private:
    CommSession& m_session;
};

}  // namespace

int Link::transfer(std::uint8_t command, const std::uint8_t* data, std::uint32_t length, std::uint32_t flags,
                   std::uint32_t timeoutMs)
{
    // Every link sends through the same loop, on the session it was made for.
    return RunTransfer(m_session, *this, command, data, length, flags, timeoutMs);
}

namespace sorvane::link {

void CreateCommSession(CommSession& s, std::uint8_t address, std::uint32_t timeoutMs, CoreCallBack callback)
{
    // Freeing first releases the buffers and capture of any earlier use, so a session can be
    // created again.
    DestroyCommSession(s);
    s.address = address;
    s.capacity = kWorkBufferSize;
    s.timeout = timeoutMs;
    // The work buffer receives reply frame data, and capacity bounds what ReadReplyFrame may write
    // into it.
    s.work = std::make_unique<std::uint8_t[]>(kWorkBufferSize);
    s.replyLength = 0;
    s.replyReceived = 0;
    // No link until the session is bound to one.
    s.transport.reset();
    s.callback = callback;
    // Clears a cancel set before this request, so only a cancel given from now on stops it.
    if (platform::AutoResetEvent* cancel = CancelEvent())
        cancel->reset();
}

void CreateFileSession(CommSession& s, const QString& path, CoreCallBack callback)
{
    DestroyCommSession(s);
    // Capacity 0 and no work buffer (Destroy freed it): a file session can never store a reply.
    s.address = 255;
    s.capacity = 0;
    s.timeout = 0;
    s.filePath = path;
    s.fileMode = QStringLiteral("wb+");
    // A file session is bound at creation: it needs no BindCommSession.
    s.transport = std::make_unique<FileTransport>(s);
    s.callback = callback;
    if (platform::AutoResetEvent* cancel = CancelEvent())
        cancel->reset();
}

void DestroyCommSession(CommSession& s)
{
    s.request.clear();
    // clear alone keeps the allocation, and shrink_to_fit is what gives its memory back.
    s.request.shrink_to_fit();
    s.work.reset();
    s.capacity = 0;
    // The destructor and both create functions come through here.
    ReleaseSessionCapture(s);
}

} // namespace sorvane::link

namespace {
void resetForLink(CommSession& s)
{
    ReleaseSessionCapture(s);
    s.request.clear();
    // The work buffer may be absent (file session, or after Destroy), so it is zeroed only when it
    // exists.
    if (s.work)
        std::memset(s.work.get(), 0, s.capacity);
    s.replyLength = 0;
    s.replyReceived = 0;
}
}  // namespace

namespace sorvane::link {

void BindCommSession(CommSession& s, const LinkTarget& target)
{
    // The reply state is cleared on every bind, so a second read in the same session starts with
    // replyReceived at 0.
    resetForLink(s);
    // A mode without a link leaves the session unbound: its requests do not open.
    s.transport.reset();
    // The old link is destroyed before the new one is made, and a mode not listed leaves transport
    // null, so sendRequest reports CBE_NO_LINK.
    switch (target.mode) {
    case COMM_SERIAL: s.transport = MakeSerialLink(s, target); break;
    case COMM_ETHERNET: s.transport = MakeEthernetLink(s, target); break;
    case COMM_NETWORK: s.transport = MakeTcpLink(s, target); break;
    default: break;
    }
}

void SetCommSessionSerial(CommSession& s, const QString& portName, std::uint32_t baudRate)
{
    LinkTarget t;
    t.mode = COMM_SERIAL;
    t.portName = portName;
    t.baudRate = baudRate;
    BindCommSession(s, t);
}

void SetCommSessionEthernet(CommSession& s, const QByteArray& adapterName, const std::uint8_t* mac)
{
    LinkTarget t;
    t.mode = COMM_ETHERNET;
    t.adapterName = adapterName;
    // Without a MAC, LinkTarget's all-FF default stays.
    if (mac)
        std::memcpy(t.mac.data(), mac, t.mac.size());
    BindCommSession(s, t);
}

void SetCommSessionNetwork(CommSession& s, const QByteArray& host, std::uint16_t port, std::uint32_t hostIsName)
{
    LinkTarget t;
    t.mode = COMM_NETWORK;
    t.host = host;
    t.port = port;
    t.hostIsName = hostIsName != 0;
    BindCommSession(s, t);
}

} // namespace sorvane::link

int CCore::TerminateComm()
{
    // Only sets the event, and always returns 0: the running transfer notices it when it next
    // polls.
    if (platform::AutoResetEvent* cancel = CancelEvent())
        cancel->set();
    return 0;
}

// ---- the transfer loop ----

namespace sorvane::link {

bool CancelRequested()
{
    platform::AutoResetEvent* cancel = CancelEvent();
    // tryWait on the auto-reset event consumes the signal, so one cancel makes this true once;
    // CancelPending below only looks.
    return cancel && cancel->tryWait();
}

bool CancelPending()
{
    platform::AutoResetEvent* cancel = CancelEvent();
    return cancel && cancel->isSet();
}

int CancelSliceMs(const platform::Deadline& deadline)
{
    // A wait is cut into slices no longer than the poll interval, so a cancel is noticed within
    // one slice even when much time remains.
    return std::min(deadline.remainingMs(), kCancelPollMs);
}

bool PauseUnlessCancelled(int nominalMs)
{
    const platform::AutoResetEvent* cancel = CancelEvent();
    if (!cancel) {
        platform::sleepFor(nominalMs);
        return true;
    }
    // A negative pause is taken as 0; without an event it is a plain sleep that reports true.
    return platform::clock().sleepUnless(platform::Millis(nominalMs < 0 ? 0 : nominalMs), *cancel);
}

} // namespace sorvane::link

void Link::reportLost(std::uint8_t command) { m_session.report(command, CBE_LINK_LOST, 0); }

int Link::writeFailed(std::uint32_t, const Chunk&) const
{
    // The controller never took the chunk: it did not answer, and refused
    // nothing. Never success, even where silence would count as accepted.
    return COMM_E_NO_REPLY;
}

namespace sorvane::link {

namespace {
// Atomic because SetProgressInterval may run on another thread than a transfer; a negative value
// restores the default.
std::atomic<int> g_progressInterval{kProgressIntervalMs};
}

void SetProgressInterval(int ms)
{
    g_progressInterval = ms < 0 ? kProgressIntervalMs : ms;
}

// The interval is read once, so a change applies from the next transfer on.
ProgressPace::ProgressPace() : m_interval(g_progressInterval.load()) {}

bool ProgressPace::due()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < m_interval)
        return false;
    // The mark moves only when a report is due, so reports come at most once per interval however
    // many chunks pass.
    m_last = now;
    return true;
}

int RunTransfer(CommSession& s, Link& link, std::uint8_t command, const std::uint8_t* data, std::uint32_t n,
                std::uint32_t flags, std::uint32_t timeoutMs)
{
    // A failed open returns its result as it is and reports nothing further here.
    const int opened = link.open(command);
    if (opened != 0)
        return opened;
    if (link.reportsStart())
        s.report(command, CBE_START, 0);
    link.afterOpen();
    // One sequence number for all chunks of the block; the link keeps it to match the reply frame
    // to this block.
    const std::uint32_t sequence = NextSequenceNumber();
    link.setSequence(sequence);
    s.report(command, CBE_PROGRESS, 0);

    const LinkKind kind = link.kind();
    std::uint32_t sent = 0;
    ProgressPace pace;
    for (const Chunk& c : PlanChunks(kind, n)) {
        if (CancelRequested()) {
            link.close();
            s.report(command, CBE_CANCELLED, 0);
            return COMM_E_CANCELLED;
        }
        std::uint8_t* area = s.frame.data();
        // writePrefix writes the link's own leading bytes and returns where the header goes;
        // payload counts header plus data.
        const std::size_t payload = (c.withHeader ? kFrameHeaderSize : 0) + c.size;
        std::size_t at = link.writePrefix(area, payload);
        if (c.withHeader) {
            WriteFrameHeader(ChunkHeader(kind, s.address, sequence, command, n, c), area + at);
            at += kFrameHeaderSize;
        }
        if (c.size)
            std::memcpy(area + at, data + c.offset, c.size);
        at += c.size;

        int rc;
        // A lost link is told apart from a write that merely failed; the latter is never success.
        if (!link.write(area, at))
            rc = link.lost() ? int(COMM_E_LINK_LOST) : link.writeFailed(flags, c);
        else {
            // The time-out counts from when the bytes can have left.
            const bool waits = ((flags & REPLY_STATUS_FIRST) && c.first) || (flags & REPLY_ONE_BYTE)
                || ((flags & REPLY_ACK_EACH) && !c.last) || ((flags & (REPLY_ACK_LAST | REPLY_FRAME)) && c.last);
            // Widened to 64 bits before the allowance is added, then capped at INT_MAX, so a huge
            // time-out cannot overflow the deadline.
            const std::uint64_t wait = std::uint64_t(timeoutMs) + (waits ? link.replyAllowance() : 0);
            rc = link.checkReply(command, flags, c,
                                 platform::Deadline::after(static_cast<int>(std::min<std::uint64_t>(wait, INT_MAX))));
        }
        if (rc != COMM_OK) {
            link.close();
            // A wait the cancel cut short ends the block as cancelled.
            if (CancelRequested()) {
                s.report(command, CBE_CANCELLED, 0);
                return COMM_E_CANCELLED;
            }
            if (rc == COMM_E_DEVICE)
                s.report(command, CBE_DEVICE_ERROR, 0);
            else if (rc == COMM_E_LINK_LOST)
                link.reportLost(command);
            else if (rc == COMM_E_REFUSED)
                s.report(command, CBE_REFUSED, 0);
            else {
                // Every other result, including a timed-out status, is returned as no reply.
                rc = COMM_E_NO_REPLY;
                // Named, so the operator knows where nothing answered.
                const QString where = link.name();
                // The text pointer is valid only during the callback, since `where` dies after it;
                // DecodeCallback copies it and reads a probe's value as a number.
                s.report(command, CBE_NO_REPLY,
                         command == CBC_PROBE || where.isEmpty() ? 0 : reinterpret_cast<std::uintptr_t>(where.utf16()));
            }
            return rc;
        }
        link.accepted();
        // Progress counts data bytes only, never headers or prefixes.
        sent += c.size;
        // A receiver on another thread wakes for every report: a chunk's
        // reports go out only when they are due, the last chunk's always.
        if (!c.last && !pace.due())
            continue;
        // Done is reported exactly where a reply was checked, except the first-chunk status byte.
        const bool doneEvent = (flags & REPLY_ONE_BYTE) || (!c.last && (flags & REPLY_ACK_EACH))
            || (c.last && (flags & (REPLY_ACK_LAST | REPLY_FRAME)));
        // The flags sent with done drop the bits that do not apply to this chunk: ACK_EACH on the
        // last chunk, ACK_LAST and FRAME on the others.
        const std::uint32_t value = c.last ? (flags & ~std::uint32_t(REPLY_ACK_EACH))
                                           : (flags & ~std::uint32_t(REPLY_ACK_LAST | REPLY_FRAME));
        if (c.last && s.answerChecked) {
            // Not done until its reader took the answer.
            s.heldEnd = {true, command, doneEvent, value};
            continue;
        }
        if (doneEvent)
            s.report(command, CBE_DONE, value);
        // An empty block is all sent at once.
        const std::uint32_t percent = n == 0 ? 100 : static_cast<std::uint32_t>(std::uint64_t(sent) * 100 / n);
        s.report(command, CBE_PROGRESS, percent);
    }
    link.close();
    // Success is the block length, which callers test with rc >= 0.
    return static_cast<int>(n);
}

} // namespace sorvane::link

// The checks are tried in order and the first that applies decides, so a flag combination is
// answered by the earliest matching case.
int StreamLink::checkReply(std::uint8_t command, std::uint32_t flags, const Chunk& c, const platform::Deadline& deadline)
{
    // A read of -1: the connection closed or broke under the block.
    std::uint8_t b = 0;
    if ((flags & REPLY_STATUS_FIRST) && c.first) {
        const int r = read(&b, 1, deadline);
        // A status byte is classified; silence counts as success here, and only a broken
        // connection fails.
        return r == 1 ? ClassifyStatusByte(b) : r < 0 ? COMM_E_LINK_LOST : COMM_OK;
    }
    if (flags & REPLY_ONE_BYTE) {
        const int r = read(&b, 1, deadline);
        return r == 1 ? COMM_OK : r < 0 ? COMM_E_LINK_LOST : COMM_E_NO_REPLY;
    }
    // On TCP each non-last chunk waits for the ack byte; one other value ends it as no reply, and
    // any other byte is skipped.
    if (kind() == LinkKind::Tcp && (flags & REPLY_ACK_EACH) && !c.last) {
        for (;;) {
            const int r = read(&b, 1, deadline);
            if (r == 0)
                return COMM_E_NO_REPLY;
            if (r < 0)
                return COMM_E_LINK_LOST;
            if (b == kAckByte)
                return COMM_OK;
            if (b == 0xE3)
                return COMM_E_NO_REPLY;
        }
    }
    if ((flags & REPLY_ACK_LAST) && c.last) {
        for (;;) {
            const int r = read(&b, 1, deadline);
            if (r == 1 && b == kAckByte)
                return COMM_OK;
            if (r == 1)
                continue;
            // Silence, or a stream of other bytes until the time-out: no
            // answer, which refuses nothing.
            return r < 0 ? COMM_E_LINK_LOST : COMM_E_NO_REPLY;
        }
    }
    if ((flags & REPLY_FRAME) && c.last) {
        ReplyFrame reply;
        const int rc = ReadReplyFrame(*this, deadline, m_session.work.get(), m_session.capacity, reply, command,
                                      m_sequence);
        if (rc == COMM_OK) {
            // Only a good frame sets the reply state takeAnswer reads; on failure it keeps what
            // the bind cleared.
            m_session.replyLength = reply.length;
            m_session.replyReceived = 1;
            std::memcpy(m_session.receive.data(), reply.header, sizeof reply.header);
            m_session.receiveLength = sizeof reply.header;
        }
        return rc;
    }
    // No reply expected for this chunk: it counts as accepted.
    return COMM_OK;
}

// ---- the USB-stick file ----

namespace {

int writeFileFrames(CommSession& s, std::uint8_t command, const std::uint8_t* data, std::uint32_t n)
{
    // The file is opened anew for each block; "wb+" truncates it, so a file holds only the last
    // block written.
    const QByteArray path = s.filePath.toLocal8Bit();
    const QByteArray mode = s.fileMode.toLatin1();
    std::FILE* f = std::fopen(path.constData(), mode.constData());
    if (!f) {
        s.report(command, UFE_OPEN_FAILED, reinterpret_cast<std::uintptr_t>(s.filePath.utf16()));
        // This returns 1, unlike the negative results of a link, after reporting the path.
        return 1;
    }
    // Frames carry a sequence number like those on a line, though no reply is matched against it.
    const std::uint32_t sequence = NextSequenceNumber();
    for (const Chunk& c : PlanChunks(LinkKind::File, n)) {
        if (CancelRequested()) {
            std::fclose(f);
            s.report(command, UFE_CANCELLED, 0);
            return COMM_E_CANCELLED;
        }
        std::uint8_t* area = s.frame.data();
        std::size_t at = 0;
        if (c.withHeader) {
            WriteFrameHeader(ChunkHeader(LinkKind::File, s.address, sequence, command, n, c), area);
            at = kFrameHeaderSize;
        }
        if (c.size)
            std::memcpy(area + at, data + c.offset, c.size);
        at += c.size;
        // A short write fails the block at once and closes the file.
        if (std::fwrite(area, 1, at, f) != at) {
            std::fclose(f);
            s.report(command, UFE_WRITE_FAILED, 0);
            return UFE_WRITE_FAILED;
        }
    }
    // A write that only fails when buffered data reaches the disk shows here.
    if (std::fclose(f) != 0) {
        s.report(command, UFE_CLOSE_FAILED, 0);
        return UFE_CLOSE_FAILED;
    }
    // Success returns 0, not the byte count a link returns.
    s.report(command, UFE_WRITTEN, 0);
    return 0;
}

}  // namespace
