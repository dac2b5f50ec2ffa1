#pragma once
// A simulated LED controller for link tests. `SimController` is the
// controller itself (what it keeps, how it answers, which faults it plays);
// the peers below carry it over real transports: TCP and UDP on 127.0.0.1,
// the master side of a pseudo-terminal, and an AF_PACKET socket on a
// network interface. Every peer records what it received so tests compare
// bytes. Each peer serves on its own thread until destroyed.
//
// What the controller and its peers keep of what came is bounded (the
// newest kKeptBytes, the oldest dropped first), so that a long run by hand
// neither grows nor slows with each program it takes.
#include "core/link/Frame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// The most bytes of blocks the controller keeps, and of records each peer
// keeps; the newest block or record is kept whole whatever its size. Three
// programs of the largest screen fit.
constexpr std::size_t kKeptBytes = std::size_t(64) << 20;

// One block as the controller put it together from its chunks.
struct Block {
    sorvane::link::FrameHeader header;   // of the first chunk
    Bytes data;
};

// What the controller sends back after a block (or after a chunk).
struct Reply {
    enum Kind { None, Ack, Frame, Status } kind = None;
    Bytes data;   // of a reply frame; the one byte of a status
};

// The status byte of a refusal.
constexpr std::uint8_t kRefusedByte = 0xE5;

// How the controller misbehaves; applies to every block until changed.
struct Faults {
    bool silent = false;           // no reply and no acknowledgement at all
    int statusAfterFirst = -1;     // a status byte sent after a block's first chunk
    bool refuseFrames = false;     // reply frames carry no data (a refusal)
    bool closeOnBlock = false;     // TCP: close the connection when a block begins
    bool resetOnBlock = false;     // TCP: reset the connection when a block begins
    std::size_t pullAfter = 0;     // serial: the adapter goes (the pseudo-terminal closes) once this many bytes came
    bool neverRead = false;        // TCP: hold every connection open and read nothing from it
    bool garble = false;           // replies are damaged beyond recognition
    Bytes strayBefore;             // sent before every reply
    int lateMs = 0;                // real milliseconds before every reply
    bool oversizedFirst = false;   // a reply frame too long for any buffer goes first
    std::uint32_t claimLength = 0; // reply frames state this length, whatever they carry
    int otherCommandFirst = -1;    // a reply frame of this command (data 0xEE...) goes first
    bool staleFirst = false;       // a reply frame to an earlier request (same command, data 0xEE...) goes first
    int repeatLast = 0;            // raw Ethernet: a block's final reply goes out this many more times
    // Answers of one chunk of a block (its number in the block, from 0; TCP
    // frames, raw-Ethernet packets): the acknowledgement, or the final reply
    // of the last chunk.
    bool ackTwice = false;         // every acknowledgement goes out twice ("AA" in one write on TCP)
    int missAck = -1;              // this chunk is never answered
    int lateAck = -1;              // this chunk is answered lateAckMs (real) late
    int lateAckMs = 0;
    int strangerAck = -1;          // raw Ethernet: this chunk is answered from another address
    int finalByte = -1;            // the last chunk is answered by this byte instead of the acknowledgement
    // Misbehaviours of a whole controller, as sim_controller's options name
    // them ("answers late" is lateMs above).
    int chatterMs = 0;             // talks: from a block's first frame, bytes that are neither 'A' nor a frame
                                   // (raw Ethernet: kind-2 frames of them) stream for this long (real ms, -1 without
                                   // end) in place of any answer; what comes meanwhile is read and dropped
    bool answerTwice = false;      // every acknowledgement and every final answer goes out twice
    int silentAfter = -1;          // stops: after this many frames (TCP frames, raw-Ethernet packets, serial blocks,
                                   // probes) since these faults were set, nothing is answered
    int refuseBlock = -1;          // the block of this number (1: the first since clearRecords()) is refused: its
                                   // settings are not kept, it is answered by kRefusedByte (a read: by a reply
                                   // frame without data)
    bool zeroAckIndex = false;     // raw Ethernet: every answer carries packet index 0 in its link header
    bool outOfLimits = false;      // reads of hardware, network and Wi-Fi settings answer values outside the limits
};

class SimController {
public:
    SimController();
    virtual ~SimController() = default;

    std::uint8_t address() const { return m_address; }
    void setAddress(std::uint8_t a) { m_address = a; }

    // Setting faults starts the count of silentAfter again.
    void setFaults(const Faults& f);
    // The faults in effect: silent once silentAfter frames came.
    Faults faults() const;
    // Called by the peers for every frame (or probe) that comes, before
    // they look at the faults for it.
    void frameCame();
    // Replaces the answer to one command (e.g. a short or untidy block).
    void setAnswer(std::uint8_t command, const Bytes& data);

    // What the controller keeps: the last settings it was sent (hardware
    // settings only when it can run with them: a known work mode, a scan the
    // mode takes).
    Bytes hardware() const;
    Bytes ipSettings() const;
    Bytes wifiSettings() const;
    std::uint32_t time() const;
    std::uint32_t switchValue() const;
    int resets() const;
    int clears() const;
    void setVersion(std::uint32_t hardwareId, std::uint32_t firmware, std::uint32_t word);
    // The settings it keeps, as a hardware block (52 bytes).
    void setHardware(const Bytes& block);
    // In its loader: an upgrade request was taken and no other block came
    // since; over TCP the record stream that follows is answered record by
    // record, accepted (0x11) unless the faults say otherwise.
    bool inLoader() const;
    // Called by the peers for every firmware record (length prefix
    // included); it counts as a block for refuseBlock.
    Reply receiveRecord(const Bytes& record);
    // The firmware records taken since clearRecords(), refused ones left out.
    std::vector<Bytes> firmware() const;

    // The blocks received since clearRecords(), in order, as far as
    // kKeptBytes holds them (else the newest).
    std::vector<Block> blocks() const;
    // Waits (real time) until at least n blocks arrived since clearRecords(),
    // kept or not; only a fault waits the default out, so it leaves room
    // for a loaded machine.
    bool waitForBlocks(std::size_t n, int timeoutMs = 30000) const;
    void clearRecords();
    // Called after each block is taken, on the peer's thread, outside the
    // controller's lock; set it before a peer starts.
    void onBlock(std::function<void(const Block&)> seen);

    // Called by the peers.
    Reply receive(const Block& block);
    // Frame bytes of a reply (header and data), faults applied.
    Bytes frameBytes(const Block& request, const Reply& reply) const;

protected:
    // The answer of a controller to one block; subclasses add commands.
    virtual Reply answer(const Block& block);

    mutable std::mutex m_mutex;

private:
    mutable std::condition_variable m_arrived;
    std::uint8_t m_address = 1;
    Faults m_faults;
    std::map<std::uint8_t, Bytes> m_answers;
    Bytes m_hardware, m_ip, m_wifi, m_version;
    std::uint32_t m_time = 0, m_switch = 0;
    int m_resets = 0, m_clears = 0;
    std::deque<Block> m_blocks;
    std::vector<Bytes> m_firmware;
    bool m_inLoader = false;
    std::size_t m_blockBytes = 0;   // data of m_blocks
    std::size_t m_taken = 0;        // blocks since clearRecords()
    int m_framesCame = 0;           // since the faults were set
    std::function<void(const Block&)> m_seen;
};

// A peer serving on its own thread.
class Peer {
public:
    explicit Peer(SimController& controller) : m_controller(controller) {}
    virtual ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Everything received, as it came: TCP frames and Ethernet packets one
    // entry each; the serial byte stream as one entry. The newest kKeptBytes
    // are kept (a stream longer than twice that loses its older half).
    std::vector<Bytes> received() const;
    void clearReceived();

protected:
    void start();
    void stop();
    virtual void serve() = 0;
    void record(const Bytes& bytes, bool append);
    // Sleeps and stray bytes of the faults, then the reply bytes.
    Bytes streamReply(const Block& block, const Reply& reply) const;
    // Streams chatter on `fd` for `ms` (real, -1 without end) or until the
    // fault is cleared, while reading and dropping what comes; false when
    // the peer stops or `fd` closed.
    bool chatter(int fd, int ms);
    // Chatter goes on: the peer serves, the fault stands, the time is not up.
    bool talking(std::chrono::steady_clock::time_point until, int ms) const;

    SimController& m_controller;
    std::atomic<bool> m_stop{false};
    int m_wakeFd[2] = {-1, -1};   // written to end serve()

private:
    std::thread m_thread;
    mutable std::mutex m_recordMutex;
    std::deque<Bytes> m_received;
    std::size_t m_receivedBytes = 0;
};

class TcpPeer : public Peer {
public:
    // Listens on the loopback; port 0 takes a free one.
    explicit TcpPeer(SimController& controller, std::uint16_t port = 0);
    ~TcpPeer() override;
    std::uint16_t port() const { return m_port; }

private:
    void serve() override;
    void session(int fd);
    int m_listen = -1;
    std::uint16_t m_port = 0;
};

// A loopback port that refuses every connection while this object lives: it
// is bound and never listens. A port a peer gave back may be taken by another
// test's peer at any time (or by the connection itself, to itself); this one
// cannot be.
class ClosedTcpPort {
public:
    ClosedTcpPort();
    ~ClosedTcpPort();
    ClosedTcpPort(const ClosedTcpPort&) = delete;
    ClosedTcpPort& operator=(const ClosedTcpPort&) = delete;
    std::uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// Answers a four-byte probe datagram with its address byte.
class UdpPeer : public Peer {
public:
    explicit UdpPeer(SimController& controller, const char* bindAddress = "127.0.0.1", std::uint16_t port = 0);
    ~UdpPeer() override;
    std::uint16_t port() const { return m_port; }

private:
    void serve() override;
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// The controller on the master side of a pseudo-terminal; the core opens
// slavePath() as a user serial port.
class PtyPeer : public Peer {
public:
    explicit PtyPeer(SimController& controller);
    ~PtyPeer() override;
    const std::string& slavePath() const { return m_slavePath; }
    // The line speed (termios code) the port had when bytes last came in.
    unsigned speed() const;
    // Reads no faster than `baud` allows (ten bits a byte) on the clock in
    // effect, as a real line would deliver; 0 reads as fast as bytes come.
    void setLineRate(unsigned baud) { m_lineRate = baud; }

private:
    void serve() override;
    int m_master = -1;
    int m_slave = -1;   // kept open so the master survives the core closing its side
    std::string m_slavePath;
    std::atomic<unsigned> m_speed{0};
    std::atomic<unsigned> m_lineRate{0};
    std::size_t m_came = 0;   // bytes of the stream so far
};

// The controller on a network interface, speaking raw Ethernet frames.
class EthernetPeer : public Peer {
public:
    EthernetPeer(SimController& controller, const char* interfaceName);
    ~EthernetPeer() override;
    bool ok() const { return m_fd >= 0; }
    const std::uint8_t* mac() const { return m_mac; }
    // Whole blocks done with: every answer to them sent, or none due.
    std::size_t served() const { return m_served.load(); }

private:
    void serve() override;
    void sendFrame(const std::uint8_t* to, std::uint8_t kind, const Bytes& payload, std::uint32_t index,
                   const std::uint8_t* from = nullptr);
    // The answer to chunk `chunk` of a block, as the faults shape it.
    void answerChunk(const Faults& f, int chunk, const std::uint8_t* to, std::uint8_t kind, const Bytes& payload,
                     std::uint32_t index, int times = 1);
    // Kind-2 frames of chatter to `to` for `ms` (real, -1 without end);
    // false when the peer stops.
    bool chatterFrames(const std::uint8_t* to, std::uint32_t index, int ms);
    int m_fd = -1;
    int m_ifindex = 0;
    std::uint8_t m_mac[6] = {};
    std::atomic<std::size_t> m_served{0};
};

// Runs `body` on a thread inside a new network namespace holding a veth pair
// "tvcore" / "tvsim", both up. False when namespaces cannot be made (not
// root); the body then does not run. The most recently made core belongs to
// the body's thread while it runs (it writes that core's tree).
bool RunInNetworkNamespace(const std::function<void()>& body);

} // namespace sim
