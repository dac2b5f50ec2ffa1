/*
 * Simulates a controller for tests, reached over TCP, UDP, a pseudo-terminal or raw Ethernet.
 * SimController holds the controller's state (hardware, IP and Wi-Fi settings, version, time,
 * switch value, counters) and the test's fault settings, all behind one mutex, and turns each
 * finished Block into a Reply. Each Peer runs one serving thread, started at the end of its
 * derived constructor once its descriptors exist. That thread reads what arrives, records it, puts
 * frames back together into Blocks, hands them to the controller and writes back replies shaped by
 * the faults. Peer::stop wakes that thread through a pipe and joins it; the derived destructors
 * call it before closing their own descriptors.
 */
#include "support/SimController.h"

#include "core/api/OwnerThread.h"
#include "core/api/SettingLimits.h"
#include "core/api/WorkMode.h"
#include "core/model/CoreState.h"
#include "platform/Clock.h"

#include "platform/ByteIO.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

using namespace sorvane::link;

namespace sim {

namespace {

// The 52-byte settings block a new controller holds and returns for command 17. 52 is also the
// size setHardware and command 16 cut or pad to.
Bytes defaultHardware()
{
    Bytes b(52, 0);
    bytes::put16(b.data(), 0, 0x55AA);
    b[2] = 1;
    bytes::put16(b.data(), 8, 128);
    bytes::put16(b.data(), 10, 32);
    bytes::put16(b.data(), 12, 200);
    bytes::put16(b.data(), 14, 17);
    bytes::put16(b.data(), 16, 4);   // the most work mode 17 scans
    b[18] = 1;
    bytes::put16(b.data(), 22, 80);
    return b;
}

// A zeroed block of `size` bytes: the four-character tag, a 16-bit 3 at offset 4 and its own size
// at offset 6, so ipcf(60) carries 60 there. The constructor builds the 60-byte IP block and the
// 128-byte Wi-Fi block with it, the sizes commands 22 and 25 later resize to.
Bytes ipcf(std::size_t size)
{
    Bytes b(size, 0);
    std::memcpy(b.data(), "ipcf", 4);
    bytes::put16(b.data(), 4, 3);
    bytes::put16(b.data(), 6, static_cast<std::uint16_t>(size));
    return b;
}

// Loops because send and write may take only part of the data. send with MSG_NOSIGNAL makes a
// closed far end an error instead of SIGPIPE. ENOTSOCK means the descriptor is a pseudo-terminal
// master, so those bytes go through write instead. An EINTR from send is retried; any other
// failure, or a write of zero bytes, returns false with part of the data possibly sent.
bool writeAll(int fd, const Bytes& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t r = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (r < 0 && errno == ENOTSOCK) {
            const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
            if (w <= 0)
                return false;
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// Waits for fd to be readable or the wake pipe to fire; false to stop.
bool waitReadable(int fd, int wakeFd)
{
    // The poll has no time-out. The wake pipe is checked before fd, so a stop ends the wait even
    // while data is waiting. An error other than EINTR also returns false.
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int r = ::poll(p, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || (p[1].revents & POLLIN))
            return false;
        return true;
    }
}

// Settings a controller can run with: a work mode it knows and a scan that
// mode takes. Others it refuses, keeping what it had.
bool runnableHardware(const Bytes& b)
{
    // A block shorter than 18 bytes cannot hold the 16-bit scan at offset 16, so it is refused
    // without reading the mode.
    if (b.size() < 18)
        return false;
    const int mode = bytes::get16(b.data(), 14);
    return WorkModeKnown(mode) && ScanFitsWorkMode(mode, bytes::get16(b.data(), 16));
}

// Bytes at the front of `b` that cannot start a frame: up to the first
// magic, or all but the last three (a magic may be coming) when none is there.
std::size_t notAFrameStart(const Bytes& b)
{
    // Each offset with four bytes after it is tried, so a magic at offset 0 returns 0 and nothing
    // is dropped. Ten bytes with no magic return 7, which keeps the last three because they may be
    // the front of a magic split across reads. Fewer than four bytes return 0.
    for (std::size_t at = 0; at + 4 <= b.size(); ++at)
        if (bytes::get32(b.data(), at) == kFrameMagic)
            return at;
    return b.size() >= 4 ? b.size() - 3 : 0;
}

// A frame header with a correct check value at the start of these bytes.
bool startsBlock(const std::uint8_t* p, std::size_t n)
{
    // The length test comes first so ReadFrameHeader never reads past n. A block start also needs
    // the 16-bit value at offset 24 to equal FrameCheckValue(p, 24).
    FrameHeader h;
    return n >= kFrameHeaderSize && ReadFrameHeader(p, h) && bytes::get16(p, 24) == FrameCheckValue(p, 24);
}

// A settings read as a controller out of its mind answers it: values the
// limits refuse (a panel too wide, too bright; no port; Wi-Fi choices that
// do not exist).
Bytes beyondLimits(std::uint8_t command, Bytes b)
{
    // `least` is the size every offset written below needs: command 17 writes up to byte 23 (24
    // bytes), 23 writes byte 24 and a 16-bit value at 48 (50 bytes), 26 writes a 32-bit value at
    // 52 (56 bytes). Other commands get 0 and fall to the default case. A shorter answer comes
    // back unchanged. `b` is a copy, so a stored answer or the kept state is never altered.
    const std::size_t least = command == 17 ? 24 : command == 23 ? 50 : command == 26 ? 56 : 0;
    if (b.size() < least)
        return b;
    switch (command) {
    case 17:
        // Each value is set one past the largest the limits allow.
        bytes::put16(b.data(), 8, MAX_PANEL_WIDTH + 1);
        bytes::put16(b.data(), 22, static_cast<std::uint16_t>(LimitOf(SET_BRIGHTNESS).most + 1));
        break;
    case 23:
        b[24] = static_cast<std::uint8_t>(kAddressSourceRange.most + 1);
        // A zero at offset 48: the missing port.
        bytes::put16(b.data(), 48, 0);
        break;
    case 26:
        // Three 32-bit Wi-Fi choices, each one past kWifiChoiceRange.
        for (std::size_t at : {44, 48, 52})
            bytes::put32(b.data(), at, static_cast<std::uint32_t>(kWifiChoiceRange.most + 1));
        break;
    default: break;
    }
    return b;
}

// Commands a controller answers with a reply frame: a refusal of one is a
// frame without data, of any other the refusal status byte.
bool answeredByFrame(std::uint8_t command)
{
    // These six commands are exactly the ones answer() answers through its frame lambda, so a
    // refusal keeps the kind of reply a sender waits for.
    return command == 0 || command == 17 || command == 19 || command == 21 || command == 23 || command == 26;
}

// Chatter: not 'A', no status byte a sender takes as a refusal, no magic.
constexpr std::uint8_t kChatterByte = 0x55;

}  // namespace

// ---- the controller ----

SimController::SimController()
    : m_hardware(defaultHardware()), m_ip(ipcf(60)), m_wifi(ipcf(128)), m_version(12, 0)
{
    // The names go at offset 8. The IP block's 16-bit values at 48 and 50, and the Wi-Fi block's
    // 32-bit values at 44, 48 and 52, are the fields beyondLimits overwrites. setVersion locks
    // m_mutex, which is free here.
    std::memcpy(m_ip.data() + 8, "simctl", 6);
    bytes::put16(m_ip.data(), 48, 5005);
    bytes::put16(m_ip.data(), 50, 5005);
    std::memcpy(m_wifi.data() + 8, "simnet", 6);
    bytes::put32(m_wifi.data(), 44, 2);
    bytes::put32(m_wifi.data(), 48, 1);
    bytes::put32(m_wifi.data(), 52, 1);
    setVersion(0x0101, 0x0203, 7);
}

void SimController::setFaults(const Faults& f)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing the frame count makes silentAfter count from these faults, not from earlier
    // traffic.
    m_faults = f;
    m_framesCame = 0;
}

// Works out `silent` from silentAfter on each call. With silentAfter 2, frames one and two are
// answered. The third frameCame makes the count 3, which is more than 2, so the third frame is
// already unanswered. Peers call frameCame before faults(). A negative silentAfter leaves `silent`
// as set.
Faults SimController::faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Faults f = m_faults;
    if (f.silentAfter >= 0 && m_framesCame > f.silentAfter)
        f.silent = true;
    return f;
}

void SimController::frameCame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Peers call this once per frame, firmware record or datagram they take in, so the count
    // follows transport units, not whole blocks.
    ++m_framesCame;
}

void SimController::setAnswer(std::uint8_t command, const Bytes& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the data only of commands answered through answer()'s frame lambda. outOfLimits
    // still applies to it. Other commands ignore it.
    m_answers[command] = data;
}

// Each getter copies the member under the lock, so a test thread reads a consistent value while a
// serving thread changes it.
#define SIM_GETTER(type, name, member)                 \
    type SimController::name() const                   \
    {                                                  \
        std::lock_guard<std::mutex> lock(m_mutex);     \
        return member;                                 \
    }
SIM_GETTER(Bytes, hardware, m_hardware)
SIM_GETTER(Bytes, ipSettings, m_ip)
SIM_GETTER(Bytes, wifiSettings, m_wifi)
SIM_GETTER(std::uint32_t, time, m_time)
SIM_GETTER(std::uint32_t, switchValue, m_switch)
SIM_GETTER(int, resets, m_resets)
SIM_GETTER(int, clears, m_clears)
#undef SIM_GETTER

std::vector<Block> SimController::blocks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The deque holds only the newest blocks, trimmed in receive; this copies them into a vector
    // under the lock.
    return {m_blocks.begin(), m_blocks.end()};
}

void SimController::setVersion(std::uint32_t hardwareId, std::uint32_t firmware, std::uint32_t word)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Three 32-bit words, the 12 bytes command 19 returns.
    bytes::put32(m_version.data(), 0, hardwareId);
    bytes::put32(m_version.data(), 4, firmware);
    bytes::put32(m_version.data(), 8, word);
}

void SimController::setHardware(const Bytes& block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike command 16, this takes any block without runnableHardware's check; shorter blocks are
    // padded with zeros to 52 bytes, longer ones cut.
    m_hardware = block;
    m_hardware.resize(52);
}

bool SimController::waitForBlocks(std::size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_taken counts blocks and firmware records since clearRecords, including ones trimmed from
    // m_blocks or refused, so it can reach n after the kept list stopped growing. receive and
    // receiveRecord notify after each one; the result is false on time-out.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_taken >= n; });
}

void SimController::clearRecords()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
    m_firmware.clear();
    m_blockBytes = 0;
    // Resetting m_taken also restarts the count that refuseBlock and waitForBlocks compare
    // against.
    m_taken = 0;
}

void SimController::onBlock(std::function<void(const Block&)> seen)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // receive calls the callback on the serving thread after it releases m_mutex.
    m_seen = std::move(seen);
}

bool SimController::inLoader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inLoader;
}

std::vector<Bytes> SimController::firmware() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firmware;
}

// Firmware records share m_taken with blocks, so refuseBlock N refuses the Nth of either kind
// since clearRecords. A refused record is not stored.
Reply SimController::receiveRecord(const Bytes& record)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_taken;
        if (m_faults.refuseBlock >= 0 && m_taken == std::size_t(m_faults.refuseBlock))
            return {Reply::Status, {kRefusedByte}};
        m_firmware.push_back(record);
    }
    m_arrived.notify_all();
    return {Reply::Status, {0x11}};
}

// The block is stored and counted before the refusal test, so a refused block still shows in
// blocks() and counts toward waitForBlocks.
Reply SimController::receive(const Block& block)
{
    Reply reply;
    std::function<void(const Block&)> seen;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.push_back(block);
        m_blockBytes += block.data.size();
        ++m_taken;
        // Only an upgrade request it took puts it into its loader.
        m_inLoader = false;
        // Oldest blocks go while the kept data exceeds kKeptBytes. The newest stays even when it
        // alone is larger.
        while (m_blocks.size() > 1 && m_blockBytes > kKeptBytes) {
            m_blockBytes -= m_blocks.front().data.size();
            m_blocks.pop_front();
        }
        // A refused block changes nothing the controller keeps.
        if (m_faults.refuseBlock >= 0 && m_taken == std::size_t(m_faults.refuseBlock))
            reply = answeredByFrame(block.header.command) ? Reply{Reply::Frame, {}} : Reply{Reply::Status, {kRefusedByte}};
        else
            reply = answer(block);
        // The callback is copied under the lock and run after it is released. A callback that
        // calls the controller's getters would otherwise deadlock on the non-recursive mutex.
        seen = m_seen;
    }
    m_arrived.notify_all();
    if (seen)
        seen(block);
    return reply;
}

// Called with m_mutex held.
Reply SimController::answer(const Block& block)
{
    const std::uint8_t cmd = block.header.command;
    auto frame = [&](const Bytes& data) {
        const auto it = m_answers.find(cmd);
        const Bytes& answer = it != m_answers.end() ? it->second : data;
        return Reply{Reply::Frame, m_faults.outOfLimits ? beyondLimits(cmd, answer) : answer};
    };
    auto word = [&] { return block.data.size() >= 4 ? bytes::get32(block.data.data(), 0) : 0u; };
    switch (cmd) {
    case 0: ++m_resets; return frame(Bytes(4, 0));
    case 16:
        // Settings the controller cannot run with are dropped and the old ones kept; either way no
        // reply is given.
        if (runnableHardware(block.data)) {
            m_hardware = block.data;
            m_hardware.resize(52);
        }
        return {};
    case 17: return frame(m_hardware);
    case 18: m_time = word(); return {};
    case 19: return frame(m_version);
    // From here TcpPeer::session reads firmware records until another block comes.
    case 20: m_inLoader = true; return {Reply::Ack, {}};
    case 21: return frame(Bytes(4, 0));
    // IP and Wi-Fi settings are taken as sent, cut or zero-padded to their fixed sizes.
    case 22: m_ip = block.data; m_ip.resize(60); return {};
    case 23: return frame(m_ip);
    case 25: m_wifi = block.data; m_wifi.resize(128); return {};
    case 26: return frame(m_wifi);
    case 193: ++m_clears; return {};
    case 240: m_switch = word(); return {};
    case 2: case 3: case 4: return {};
    default: return {Reply::Ack, {}};
    }
}

// Takes the controller's mutex through faults(), so it must be called without m_mutex held.
// Sequence and command repeat the request's. refuseFrames drops the data. claimLength makes the
// header state a length the data does not have: with claimLength 100 and 12 data bytes, the header
// says 100 and 12 follow.
Bytes SimController::frameBytes(const Block& request, const Reply& reply) const
{
    const Faults f = faults();
    Bytes data = f.refuseFrames ? Bytes() : reply.data;
    FrameHeader h;
    h.address = address();
    h.sequence = request.header.sequence;
    h.command = request.header.command;
    h.length = f.claimLength ? f.claimLength : static_cast<std::uint32_t>(data.size());
    Bytes out(kFrameHeaderSize);
    WriteFrameHeader(h, out.data());
    // Overwritten after WriteFrameHeader, so the reply's header is not the one it built.
    if (f.garble)
        out[3] = 0x98;
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// ---- peers ----

Peer::~Peer() = default;

// The wake pipe exists before the thread starts, so serve can always poll it. If pipe2 fails, no
// thread starts.
void Peer::start()
{
    if (::pipe2(m_wakeFd, O_CLOEXEC) != 0)
        return;
    m_thread = std::thread([this] { serve(); });
}

void Peer::stop()
{
    // m_stop is set before the wake byte, so a thread woken from poll sees it.
    m_stop = true;
    if (m_wakeFd[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t r = ::write(m_wakeFd[1], &c, 1);
    }
    // The thread is joined before the pipe closes, so it never polls a closed descriptor. Clearing
    // the descriptors to -1 makes a second call harmless.
    if (m_thread.joinable())
        m_thread.join();
    for (int& fd : m_wakeFd)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

std::vector<Bytes> Peer::received() const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return {m_received.begin(), m_received.end()};
}

void Peer::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_received.clear();
    m_receivedBytes = 0;
}

// append glues bytes onto the newest entry, for peers that treat the input as one stream;
// otherwise each frame or datagram is its own entry.
void Peer::record(const Bytes& bytes, bool append)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (append && !m_received.empty())
        m_received.back().insert(m_received.back().end(), bytes.begin(), bytes.end());
    else
        m_received.push_back(bytes);
    m_receivedBytes += bytes.size();
    // The same trimming as receive's: oldest entries go while the total exceeds kKeptBytes, and
    // the newest is always kept.
    while (m_received.size() > 1 && m_receivedBytes > kKeptBytes) {
        m_receivedBytes -= m_received.front().size();
        m_received.pop_front();
    }
    // One stream (serial) loses its older half at a time, so dropping costs
    // a byte no more than once.
    if (Bytes& stream = m_received.back(); m_received.size() == 1 && stream.size() > 2 * kKeptBytes) {
        stream.erase(stream.begin(), stream.end() - std::ptrdiff_t(kKeptBytes));
        m_receivedBytes = stream.size();
    }
}

// Builds the bytes sent back, in order: strayBefore, then any oversized header, other-command
// frame and stale frame the faults ask for, then the real frame, status or ack. A silent
// controller or an empty Reply gives no bytes, and writeAll then sends nothing.
Bytes Peer::streamReply(const Block& block, const Reply& reply) const
{
    const Faults f = m_controller.faults();
    if (f.silent || reply.kind == Reply::None)
        return {};
    if (f.lateMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(f.lateMs));
    Bytes out = f.strayBefore;
    // answerTwice repeats only what follows this point, so strayBefore appears once.
    const std::size_t answerAt = out.size();
    // The answer (not what goes before it) once more.
    auto twice = [&] {
        if (f.answerTwice)
            out.insert(out.end(), out.begin() + std::ptrdiff_t(answerAt), out.end());
        return out;
    };
    if (reply.kind == Reply::Status) {
        out.insert(out.end(), reply.data.begin(), reply.data.end());
        return twice();
    }
    if (reply.kind == Reply::Ack) {
        out.push_back(f.garble ? 'B' : kAckByte);
        return twice();
    }
    if (f.oversizedFirst) {
        // A header that claims 0x10000 data bytes with none following.
        FrameHeader big;
        big.address = m_controller.address();
        big.command = block.header.command;
        big.length = 0x10000;
        Bytes header(kFrameHeaderSize);
        WriteFrameHeader(big, header.data());
        out.insert(out.end(), header.begin(), header.end());
    }
    if (f.otherCommandFirst >= 0) {
        FrameHeader other;
        other.address = m_controller.address();
        other.sequence = block.header.sequence;
        other.command = static_cast<std::uint8_t>(f.otherCommandFirst);
        // Filler data as long as the real reply's, or 8 bytes when the reply has none, so it looks
        // like a full answer.
        const Bytes data(reply.data.empty() ? 8 : reply.data.size(), 0xEE);
        other.length = static_cast<std::uint32_t>(data.size());
        Bytes header(kFrameHeaderSize);
        WriteFrameHeader(other, header.data());
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    if (f.staleFirst) {
        FrameHeader stale;
        stale.address = m_controller.address();
        // One sequence number behind the request, with the request's own command.
        stale.sequence = block.header.sequence - 1;
        stale.command = block.header.command;
        const Bytes data(reply.data.empty() ? 8 : reply.data.size(), 0xEE);
        stale.length = static_cast<std::uint32_t>(data.size());
        Bytes header(kFrameHeaderSize);
        WriteFrameHeader(stale, header.data());
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    const Bytes frame = m_controller.frameBytes(block, reply);
    out.insert(out.end(), frame.begin(), frame.end());
    return twice();
}

// The descriptor is non-blocking only while chatter runs and gets its old flags back after. poll
// waits 10 ms, so talking() is checked again often. What arrives is recorded, appended to the
// stream. EIO from a pseudo-terminal master is tolerated like EAGAIN. A read of zero or another
// error marks the far end closed. The result is false when the far end closed or a stop came,
// which ends the caller's session.
bool Peer::chatter(int fd, int ms)
{
    const Bytes talk(4096, kChatterByte);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool open = true;
    while (open && talking(until, ms)) {
        pollfd p[2] = {{fd, POLLIN | POLLOUT, 0}, {m_wakeFd[0], POLLIN, 0}};
        if (::poll(p, 2, 10) < 0 && errno != EINTR)
            break;
        if (p[1].revents & POLLIN)
            break;
        if (p[0].revents & (POLLIN | POLLHUP)) {
            std::uint8_t tmp[4096];
            const ssize_t r = ::read(fd, tmp, sizeof tmp);
            if (r > 0)
                record(Bytes(tmp, tmp + r), true);
            else if (r == 0 || (errno != EAGAIN && errno != EINTR && errno != EIO))
                open = false;
        }
        // As fast as the far end takes it, so it never runs dry.
        if (open && (p[0].revents & POLLOUT)) {
            const ssize_t w = ::send(fd, talk.data(), talk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A pseudo-terminal master is not a socket, so its bytes go through write.
            if (w < 0 && errno == ENOTSOCK) {
                [[maybe_unused]] const ssize_t u = ::write(fd, talk.data(), talk.size());
            } else if (w < 0 && errno != EAGAIN && errno != EINTR)
                open = false;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return open && !m_stop;
}

bool Peer::talking(std::chrono::steady_clock::time_point until, int ms) const
{
    // chatterMs is read again on each call, so setFaults with chatterMs 0 ends the chatter. A
    // negative ms sets no deadline.
    return !m_stop && m_controller.faults().chatterMs != 0 && (ms < 0 || std::chrono::steady_clock::now() < until);
}

// ---- TCP ----

TcpPeer::TcpPeer(SimController& controller, std::uint16_t port) : Peer(controller)
{
    // The listener is on loopback only. A port of 0 lets the kernel choose one, and getsockname
    // reads it back. m_port is set only when bind, listen and getsockname all succeed. start comes
    // last because serve polls m_listen.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_listen, 4) == 0
        && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
    start();
}

TcpPeer::~TcpPeer()
{
    stop();
    ::close(m_listen);
}

// Bound but never listening, so a connection to m_port is refused while the number stays taken.
// The zeroed address leaves port 0, letting the kernel choose.
ClosedTcpPort::ClosedTcpPort()
{
    // No SO_REUSEADDR: no other socket may bind the number while it is held.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
}

ClosedTcpPort::~ClosedTcpPort()
{
    ::close(m_fd);
}

// One connection at a time: the next is accepted only after session returns and its socket is
// closed. A failed accept is retried.
void TcpPeer::serve()
{
    while (!m_stop && waitReadable(m_listen, m_wakeFd[0])) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        session(fd);
        ::close(fd);
    }
}

// A controller that never reads holds the connection open without reading until stop. Bytes sent
// to it stay in the kernel's buffers.
void TcpPeer::session(int fd)
{
    if (m_controller.faults().neverRead) {
        pollfd wake{m_wakeFd[0], POLLIN, 0};
        while (!m_stop && ::poll(&wake, 1, 50) == 0) {
        }
        return;
    }
    Bytes buffer;
    Block block;
    // fill reads until the buffer holds n bytes. It returns false on a stop, end of stream or a
    // receive error, which ends the session.
    auto fill = [&](std::size_t n) {
        while (buffer.size() < n) {
            if (!waitReadable(fd, m_wakeFd[0]))
                return false;
            std::uint8_t tmp[4096];
            const ssize_t r = ::recv(fd, tmp, sizeof tmp, 0);
            if (r <= 0)
                return false;
            buffer.insert(buffer.end(), tmp, tmp + r);
        }
        return true;
    };
    for (;;) {
        // In its loader, what does not start a frame (AA AA) is a firmware
        // record: a big-endian length and that many bytes.
        if (m_controller.inLoader()) {
            if (!fill(2))
                return;
            if (buffer[0] != 0xAA || buffer[1] != 0xAA) {
                // The record is the two length bytes plus the length. 00 10 gives 2 + 16 = 18
                // bytes, all of them recorded and passed to receiveRecord.
                const std::size_t size = 2 + ((std::size_t(buffer[0]) << 8) | buffer[1]);
                if (!fill(size))
                    return;
                const Bytes taken(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
                buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
                record(taken, false);
                m_controller.frameCame();
                // While chatter is on, the record is never given to the controller, and whatever
                // was buffered is thrown away after.
                if (const Faults f = m_controller.faults(); f.chatterMs != 0 && !f.silent) {
                    if (!chatter(fd, f.chatterMs))
                        return;
                    buffer.clear();
                    continue;
                }
                // No request block stands behind a record, so an empty Block is passed.
                writeAll(fd, streamReply(Block{}, m_controller.receiveRecord(taken)));
                continue;
            }
        }
        if (!fill(kFrameHeaderSize))
            return;
        FrameHeader h;
        if (!ReadFrameHeader(buffer.data(), h)) {
            // Not a frame start: look further, all skipped bytes at once.
            const std::size_t skip = std::max<std::size_t>(1, notAFrameStart(buffer));
            buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(skip));
            continue;
        }
        // The frame is one chunk of a block. h.length comes from the sender and is waited for in
        // full.
        if (!fill(kFrameHeaderSize + h.length))
            return;
        const Bytes frame(buffer.begin(), buffer.begin() + kFrameHeaderSize + h.length);
        buffer.erase(buffer.begin(), buffer.begin() + frame.size());
        record(frame, false);
        m_controller.frameCame();
        const Faults f = m_controller.faults();
        // Chatter starts only at a block's first chunk; the chunk itself goes no further.
        if (h.offset == 0 && f.chatterMs != 0 && !f.silent) {
            if (!chatter(fd, f.chatterMs))
                return;
            buffer.clear();
            continue;
        }
        if (h.offset == 0) {
            if (f.resetOnBlock) {
                // A zero linger time makes the close in serve send a reset instead of an orderly
                // end. Both abort faults act on the first chunk, before anything is sent back.
                const linger abort{1, 0};   // the close sends a reset
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                return;
            }
            if (f.closeOnBlock)
                return;
            block = Block{h, {}};
        }
        block.data.insert(block.data.end(), frame.begin() + kFrameHeaderSize, frame.end());
        // Chunk index from the offset: offset 2·kChunkSize gives chunk 2, the number lateAck and
        // missAck are compared with.
        const int chunk = static_cast<int>(h.offset / kChunkSize);
        if (chunk == f.lateAck && !f.silent)
            std::this_thread::sleep_for(std::chrono::milliseconds(f.lateAckMs));
        // Only a block's last chunk reaches the controller. Each earlier one gets one ack byte,
        // two with ackTwice or answerTwice, none for the missAck chunk. The first chunk's ack is
        // replaced by statusAfterFirst when that is set.
        if (!h.lastChunk) {
            if (f.silent || chunk == f.missAck)
                continue;
            if (h.offset == 0 && f.statusAfterFirst >= 0)
                writeAll(fd, Bytes{static_cast<std::uint8_t>(f.statusAfterFirst)});
            else
                writeAll(fd, Bytes(f.ackTwice || f.answerTwice ? 2 : 1,
                                   static_cast<std::uint8_t>(f.garble ? 'B' : kAckByte)));
            continue;
        }
        // A block in a single chunk still gets the statusAfterFirst byte, before its reply.
        if (h.offset == 0 && f.statusAfterFirst >= 0 && !f.silent)
            writeAll(fd, Bytes{static_cast<std::uint8_t>(f.statusAfterFirst)});
        const Reply reply = m_controller.receive(block);
        // missAck on the last chunk still lets the block reach the controller; only the reply is
        // held back.
        if (chunk == f.missAck)
            continue;
        if (f.finalByte >= 0 && !f.silent)
            writeAll(fd, Bytes{static_cast<std::uint8_t>(f.finalByte)});
        else
            writeAll(fd, streamReply(block, reply));
    }
}

// ---- UDP ----

UdpPeer::UdpPeer(SimController& controller, const char* bindAddress, std::uint16_t port) : Peer(controller)
{
    // bindAddress is read by inet_pton, and a port of 0 lets the kernel choose one. m_port is set
    // only when bind and getsockname succeed.
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, bindAddress, &a.sin_addr);
    socklen_t len = sizeof a;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
    start();
}

UdpPeer::~UdpPeer()
{
    stop();
    ::close(m_fd);
}

void UdpPeer::serve()
{
    while (!m_stop && waitReadable(m_fd, m_wakeFd[0])) {
        std::uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t r = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (r <= 0)
            continue;
        record(Bytes(buf, buf + r), false);
        m_controller.frameCame();
        const Faults f = m_controller.faults();
        // Only a 4-byte datagram of zeros is answered: one byte, the controller's address, sent
        // back to its sender. Other datagrams are only recorded.
        if (r == 4 && bytes::get32(buf, 0) == 0 && !f.silent) {
            const std::uint8_t a = m_controller.address();
            ::sendto(m_fd, &a, 1, 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }
}

// ---- pseudo-terminal ----

PtyPeer::PtyPeer(SimController& controller) : Peer(controller)
{
    // Raw mode passes bytes through unchanged. The slave's path is what the code under test opens.
    // Both ends stay open here, and the slave is also read for the speed its user set.
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) == 0) {
        m_slavePath = name;
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    }
    start();
}

PtyPeer::~PtyPeer()
{
    stop();
    ::close(m_master);
    ::close(m_slave);
}

// Holds the speed_t code cfgetospeed returns, such as B9600, not a count of bits per second.
unsigned PtyPeer::speed() const { return m_speed; }

void PtyPeer::serve()
{
    Bytes buffer;
    // An empty first entry makes every later appending record() join this one stream.
    record({}, false);
    bool statusSent = false;
    // Paced reading: the time the line is free to deliver the next byte.
    std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now();
    while (!m_stop && waitReadable(m_master, m_wakeFd[0])) {
        std::uint8_t tmp[4096];
        // A nonzero m_lineRate paces reading. At most 64 bytes are read at a time, each read
        // waiting until `due`. When `due` has passed it restarts at now, so idle time builds up no
        // credit for a later burst.
        const unsigned rate = m_lineRate;
        if (rate) {
            const auto now = std::chrono::steady_clock::now();
            if (due > now)
                std::this_thread::sleep_until(due);
            else
                due = now;
        }
        const ssize_t r = ::read(m_master, tmp, rate ? std::min<std::size_t>(64, sizeof tmp) : sizeof tmp);
        if (r <= 0)
            continue;
        if (rate) {
            // Paced on the clock in effect, so a scaled clock shortens the
            // line time as it shortens the core's time-outs.
            const double share = platform::clock().realDuration(platform::Millis(1000000)).count() / 1e6;
            // Ten bits per byte at `rate` bits per second. With rate 9600 and 64 bytes read, `due`
            // moves by 64 · 10 · 1e6 / 9600 ≈ 66 667 µs times share.
            due += std::chrono::microseconds(static_cast<long long>(double(r) * 10 * 1e6 / rate * share));
        }
        const Bytes got(tmp, tmp + r);
        record(got, true);
        m_came += std::size_t(r);
        // After pullAfter bytes in total the master is closed and serving ends, as if the line
        // were pulled.
        if (const std::size_t pull = m_controller.faults().pullAfter; pull && m_came >= pull) {
            ::close(m_master);
            m_master = -1;
            return;
        }
        termios t{};
        // The output speed is read after each read, and B0 is skipped, so speed() keeps the last
        // real setting.
        if (::tcgetattr(m_slave, &t) == 0 && cfgetospeed(&t) != B0)
            m_speed = static_cast<unsigned>(cfgetospeed(&t));
        // A block left unfinished (the sender gave up) ends when a new one begins.
        if (startsBlock(got.data(), got.size()))
            buffer.clear();
        buffer.insert(buffer.end(), got.begin(), got.end());
        for (;;) {
            // Drop what cannot start a frame.
            buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(notAFrameStart(buffer)));
            if (buffer.size() < kFrameHeaderSize)
                break;
            FrameHeader h;
            ReadFrameHeader(buffer.data(), h);
            const Faults f = m_controller.faults();
            // While chatter is on, a buffered header counts as a frame and is not answered; what
            // came is thrown away after.
            if (f.chatterMs != 0 && !f.silent) {
                m_controller.frameCame();
                if (!chatter(m_master, f.chatterMs))
                    return;
                buffer.clear();
                break;
            }
            // statusAfterFirst is sent once per block, as soon as a first chunk's worth (the
            // header plus up to kChunkSize bytes) is buffered. statusSent resets when a whole
            // frame is taken.
            const std::size_t firstChunk = kFrameHeaderSize + std::min<std::size_t>(h.length, kChunkSize);
            if (!statusSent && buffer.size() >= firstChunk && f.statusAfterFirst >= 0 && !f.silent) {
                writeAll(m_master, Bytes{static_cast<std::uint8_t>(f.statusAfterFirst)});
                statusSent = true;
            }
            // Here a block is one frame of header plus h.length bytes, with no chunk headers;
            // until it has all come, the loop waits for more input.
            if (buffer.size() < kFrameHeaderSize + h.length)
                break;
            Block block{h, Bytes(buffer.begin() + kFrameHeaderSize, buffer.begin() + kFrameHeaderSize + h.length)};
            buffer.erase(buffer.begin(), buffer.begin() + kFrameHeaderSize + h.length);
            statusSent = false;
            m_controller.frameCame();
            const Reply reply = m_controller.receive(block);
            writeAll(m_master, streamReply(block, reply));
        }
    }
}

// ---- raw Ethernet ----

EthernetPeer::EthernetPeer(SimController& controller, const char* interfaceName) : Peer(controller)
{
    // A raw packet socket for kEtherType only. It needs raw-socket rights, and that is what the
    // interface index and MAC lookups use. On any failure the socket is closed, m_fd is -1 and no
    // thread starts.
    m_fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(kEtherType));
    ifreq req{};
    std::strncpy(req.ifr_name, interfaceName, IFNAMSIZ - 1);
    if (m_fd >= 0 && ::ioctl(m_fd, SIOCGIFINDEX, &req) == 0) {
        m_ifindex = req.ifr_ifindex;
        if (::ioctl(m_fd, SIOCGIFHWADDR, &req) == 0)
            std::memcpy(m_mac, req.ifr_hwaddr.sa_data, 6);
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(kEtherType);
        at.sll_ifindex = m_ifindex;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    } else if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0)
        start();
}

EthernetPeer::~EthernetPeer()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

// zeroAckIndex sends every answer with index 0. The source is our MAC unless `from` is given.
// Frames are padded with zeros to 60 bytes, and sll_addr carries the destination.
void EthernetPeer::sendFrame(const std::uint8_t* to, std::uint8_t kind, const Bytes& payload, std::uint32_t index,
                             const std::uint8_t* from)
{
    if (m_controller.faults().zeroAckIndex)
        index = 0;
    Bytes frame(kLinkHeaderSize);
    WriteLinkHeader(frame.data(), to, from ? from : m_mac, kind, static_cast<std::uint16_t>(payload.size()), index);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Ethernet frames are at least 60 bytes on the wire.
    if (frame.size() < 60)
        frame.resize(60, 0);
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_ifindex = m_ifindex;
    at.sll_halen = 6;
    std::memcpy(at.sll_addr, to, 6);
    ::sendto(m_fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
}

// Silent or the missAck chunk sends nothing; the lateAck chunk waits lateAckMs first. The
// strangerAck chunk is sent from our MAC with its last byte changed. The frame goes out `times`
// copies, doubled by ackTwice or answerTwice: repeatLast 1 with ackTwice gives 4.
void EthernetPeer::answerChunk(const Faults& f, int chunk, const std::uint8_t* to, std::uint8_t kind,
                               const Bytes& payload, std::uint32_t index, int times)
{
    if (f.silent || chunk == f.missAck)
        return;
    if (chunk == f.lateAck)
        std::this_thread::sleep_for(std::chrono::milliseconds(f.lateAckMs));
    std::uint8_t stranger[6];
    std::memcpy(stranger, m_mac, 6);
    stranger[5] ^= 0x5A;
    for (int i = 0; i < times * (f.ackTwice || f.answerTwice ? 2 : 1); ++i)
        sendFrame(to, kind, payload, index, chunk == f.strangerAck ? stranger : nullptr);
}

void EthernetPeer::serve()
{
    Block block;
    std::size_t expected = 0;
    bool inBlock = false;
    int chunk = 0;   // of the block under way
    while (!m_stop && waitReadable(m_fd, m_wakeFd[0])) {
        std::uint8_t buf[2048];
        sockaddr_ll from{};
        socklen_t len = sizeof from;
        const ssize_t r = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // The socket also sees the frames this peer sends, so outgoing ones are skipped along with
        // frames too short for a link header.
        if (r < static_cast<ssize_t>(kLinkHeaderSize) || from.sll_pkttype == PACKET_OUTGOING)
            continue;
        if (buf[kEthKind] != kKindRequest)
            continue;
        // The payload length at offset 16 is capped by what arrived. The zeros padding a short
        // frame to 60 bytes are not payload.
        const std::size_t payloadLength = std::min<std::size_t>(bytes::get16(buf, 16), r - kLinkHeaderSize);
        const Bytes packet(buf, buf + kLinkHeaderSize + payloadLength);
        record(packet, false);
        const std::uint8_t* payload = buf + kLinkHeaderSize;
        // The index at 18 is sent back in every answer; the sender's MAC comes from bytes 6 to 11.
        const std::uint32_t index = bytes::get32(buf, 18);
        std::uint8_t sender[6];
        std::memcpy(sender, buf + 6, 6);
        bool first = false;
        // A valid header in the middle of a block means the sender gave it up; this frame starts a
        // new one.
        if (inBlock && startsBlock(payload, payloadLength))
            inBlock = false;   // the sender gave the last block up
        if (!inBlock) {
            FrameHeader h;
            if (payloadLength < kFrameHeaderSize || !ReadFrameHeader(payload, h))
                continue;
            block = Block{h, Bytes(payload + kFrameHeaderSize, payload + payloadLength)};
            expected = h.length;
            inBlock = true;
            first = true;
            chunk = 0;
        } else {
            block.data.insert(block.data.end(), payload, payload + payloadLength);
            ++chunk;
        }
        m_controller.frameCame();
        const Faults f = m_controller.faults();
        // Chatter ends the block under way, and the next request starts a new one.
        if (first && f.chatterMs != 0 && !f.silent) {
            inBlock = false;
            if (!chatterFrames(sender, index, f.chatterMs))
                return;
            continue;
        }
        // Collected bytes reaching the header's length end the block; the resize drops any bytes
        // beyond it.
        const bool last = block.data.size() >= expected;
        if (first && f.statusAfterFirst >= 0 && !f.silent)
            sendFrame(sender, kKindRequest, Bytes{static_cast<std::uint8_t>(f.statusAfterFirst)}, index);
        if (!last) {
            // With statusAfterFirst, the status byte takes the place of the first chunk's ack.
            if (!(first && f.statusAfterFirst >= 0))
                answerChunk(f, chunk, sender, kKindAck, Bytes{}, index);
            continue;
        }
        inBlock = false;
        block.data.resize(expected);
        const Reply reply = m_controller.receive(block);
        // The final answer goes through answerChunk with the last chunk's index, so missAck,
        // lateAck and strangerAck also act on it. repeatLast adds copies. A frame reply travels
        // whole in one Ethernet payload.
        if (!f.silent && reply.kind != Reply::None) {
            if (f.lateMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(f.lateMs));
            if (f.finalByte >= 0)
                answerChunk(f, chunk, sender, kKindRequest, Bytes{static_cast<std::uint8_t>(f.finalByte)}, index);
            else if (reply.kind == Reply::Status)
                answerChunk(f, chunk, sender, kKindRequest, reply.data, index, f.repeatLast + 1);
            else if (reply.kind == Reply::Ack)
                answerChunk(f, chunk, sender, kKindRequest,
                            Bytes{static_cast<std::uint8_t>(f.garble ? 'B' : kAckByte)}, index, f.repeatLast + 1);
            else
                answerChunk(f, chunk, sender, kKindRequest, m_controller.frameBytes(block, reply), index,
                            f.repeatLast + 1);
        }
        // Counts every finished block, answered or not.
        ++m_served;
    }
}

// Each round sends 32 frames of 16 chatter bytes, then records, without blocking, what came in,
// leaving out its own outgoing frames. It then polls the wake pipe for 1 ms. A stop returns false;
// the end of talking returns true unless stopping.
bool EthernetPeer::chatterFrames(const std::uint8_t* to, std::uint32_t index, int ms)
{
    const Bytes talk(16, kChatterByte);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (talking(until, ms)) {
        // Bursts faster than a sender reads them one by one, what came dropped.
        for (int i = 0; i < 32; ++i)
            sendFrame(to, kKindRequest, talk, index);
        std::uint8_t buf[2048];
        sockaddr_ll from{};
        socklen_t len = sizeof from;
        for (ssize_t r; (r = ::recvfrom(m_fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len)) > 0;
             len = sizeof from)
            if (from.sll_pkttype != PACKET_OUTGOING)
                record(Bytes(buf, buf + r), false);
        pollfd wake{m_wakeFd[0], POLLIN, 0};
        if (::poll(&wake, 1, 1) > 0)
            return false;
    }
    return !m_stop;
}

// ---- network namespace ----

bool RunInNetworkNamespace(const std::function<void()>& body)
{
    // Without root nothing is set up and the body does not run.
    if (::geteuid() != 0)
        return false;
    bool ran = false;
    // unshare moves only this thread, so the test thread stays in its own namespace. If unshare or
    // the ip commands fail, the body never runs and the result is false.
    std::thread t([&] {
        // Only this thread (and what it starts) moves into the namespace.
        if (::unshare(CLONE_NEWNET) != 0)
            return;
        if (std::system("ip link add tvcore type veth peer name tvsim && ip link set tvcore up"
                        " && ip link set tvsim up && ip link set lo up") != 0)
            return;
        // Wait for the carrier, or the first frames are lost.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Waits at most 200 × 10 ms = 2 s for both ends to be running, and goes on either way.
        for (int i = 0; i < 200; ++i) {
            ifreq a{}, b{};
            std::strncpy(a.ifr_name, "tvcore", IFNAMSIZ - 1);
            std::strncpy(b.ifr_name, "tvsim", IFNAMSIZ - 1);
            if (::ioctl(fd, SIOCGIFFLAGS, &a) == 0 && ::ioctl(fd, SIOCGIFFLAGS, &b) == 0
                && (a.ifr_flags & IFF_RUNNING) && (b.ifr_flags & IFF_RUNNING))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
        // `ran` is true once setup succeeded, whether the carrier came or not.
        ran = true;
        // The body writes the test's core from here: this thread owns it meanwhile.
        if (CCore* core = sorvane::model::CurrentCore())
            SorvaneSetOwnerThread(*core);
        body();
    });
    t.join();
    // After the join, the core's owner is set back to the calling thread.
    if (CCore* core = sorvane::model::CurrentCore())
        SorvaneSetOwnerThread(*core);
    return ran;
}

} // namespace sim
