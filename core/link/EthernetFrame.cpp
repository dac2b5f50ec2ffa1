#include "core/link/EthernetFrame.h"

#include "core/api/Callbacks.h"
#include "core/link/Frame.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <cstring>

using namespace sorvane::link;

namespace {

EthernetVerdict finished(int result)
{
    EthernetVerdict v;
    v.done = true;
    v.result = result;
    return v;
}

}  // namespace

namespace sorvane::link {

bool AnswerIndexCounts(std::uint32_t index, std::uint32_t first, std::uint32_t last, IndexEcho known,
                       IndexEcho& shown)
{
    shown = IndexEcho::Unknown;
    if (index != 0) {
        shown = IndexEcho::Echoes;
        return index >= first && index <= last;
    }
    if (first == 0)
        return true;
    if (known == IndexEcho::Echoes)
        return false;
    shown = IndexEcho::Zero;
    return true;
}

bool IsBroadcastMac(const std::uint8_t mac[6])
{
    return std::all_of(mac, mac + 6, [](std::uint8_t b) { return b == 0xFF; });
}

bool IsFromController(const std::uint8_t* frame, std::size_t length, const std::uint8_t controllerMac[6])
{
    if (!frame || length <= kEthKind)
        return false;
    return IsBroadcastMac(controllerMac) || std::memcmp(frame + 6, controllerMac, 6) == 0;
}

EthernetVerdict CheckEthernetFrame(EthernetWait wait, const std::uint8_t* frame, std::size_t length,
                                   const EthernetFilter& filter)
{
    if (!IsFromController(frame, length, filter.controllerMac))
        return {};
    const std::uint8_t kind = frame[kEthKind];
    // An acknowledgement of an earlier packet (sent twice, or late) is
    // never the answer to the one awaited, as far as its index tells.
    EthernetVerdict skipped;
    const auto answered = [&](int result) {
        if (filter.packetIndex >= 0
            && (length < kEthPayload
                || !AnswerIndexCounts(bytes::get32(frame, kEthPacketIndex), std::uint32_t(filter.packetIndex),
                                      std::uint32_t(filter.packetIndex), filter.echo, skipped.shown)))
            return skipped;
        EthernetVerdict v = finished(result);
        v.shown = skipped.shown;
        return v;
    };
    switch (wait) {
    case EthernetWait::Status:
        if (kind == kKindRequest && length > kEthPayload)
            return finished(ClassifyStatusByte(frame[kEthPayload]));
        return {};
    case EthernetWait::Ack:
        if (kind == kKindAck)
            return answered(COMM_OK);
        return {};
    case EthernetWait::AckLast: {
        if ((kind != kKindRequest && kind != kKindStream) || length <= kEthPayload)
            return {};
        const std::uint8_t b = frame[kEthPayload];
        if (b == 0x11 || b == kAckByte)
            return answered(COMM_OK);
        // A refusal in place of the acknowledgement is said as one.
        if (b >= 0xE0 && b <= 0xEF)
            return answered(ClassifyStatusByte(b));
        return {};
    }
    case EthernetWait::Reply:
        break;
    }

    if (kind != kKindRequest || length < kEthReplyData || frame[kEthReplyCommand] != filter.command)
        return {};
    if (IsBroadcastMac(filter.controllerMac) && filter.address != 255 && frame[kEthReplyAddress] != filter.address)
        return {};
    // A reply to an earlier request (a late one) is not this one's.
    if (filter.sequence >= 0 && bytes::get32(frame, kEthPayload + 8) != filter.sequence)
        return {};
    // Checked as on the other links: a frame without the magic is no reply,
    // one without data a refusal.
    if (bytes::get32(frame, kEthPayload) != kFrameMagic)
        return {};
    const auto stated = static_cast<std::int32_t>(bytes::get32(frame, kEthReplyLength));
    if (stated <= 0)
        return finished(COMM_E_REFUSED);
    // The data stops where the captured frame stops, whatever the length
    // field claims.
    EthernetVerdict v = finished(COMM_OK);
    v.reply = true;
    v.dataOffset = kEthReplyData;
    v.dataLength = static_cast<std::uint32_t>(std::min<std::size_t>(
        {static_cast<std::size_t>(stated), filter.capacity, length - kEthReplyData}));
    return v;
}

} // namespace sorvane::link
