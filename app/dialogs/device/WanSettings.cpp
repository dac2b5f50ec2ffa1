/*
 * Converts between the screen block's network fields and the texts the dialog edits, and decides
 * how a write moves the controller and its link. Addresses are 32-bit values in network order
 * whose low byte is the first octet. fieldPtr and fieldOf index the five address fields in the
 * dialog's order. WanWriteMoves is judged before a write and ApplyWanReconnect runs after one;
 * both compare the new block with what the controller was known to hold.
 */
#include "app/dialogs/device/WanSettings.h"

#include "core/api/ItemTypes.h"
#include "core/api/Nodes.h"
#include "core/api/SettingLimits.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>
#include <cstring>

namespace dialogs {

namespace {
// i must be 0 to 4: IP, mask, gateway, fourth and fifth address.
std::uint32_t* fieldPtr(tagGlobalInfo& g, int i)
{
    std::uint32_t* fields[5] = {&g.IpAddr, &g.SubnetMask, &g.Gateway, &g.Address4, &g.NetWord};
    return fields[i];
}
std::uint32_t fieldOf(const tagGlobalInfo& g, int i)
{
    // The const_cast only lets the read reuse fieldPtr; nothing is written through it.
    return *fieldPtr(const_cast<tagGlobalInfo&>(g), i);
}
} // namespace

QString FormatIpv4(std::uint32_t v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v & 0xFF).arg((v >> 8) & 0xFF).arg((v >> 16) & 0xFF).arg(v >> 24);
}

QString SuggestMask(const QString& ip, const QString& mask)
{
    if (ip.isEmpty())
        return mask;
    const std::optional<std::uint32_t> a = ParseIpv4(ip.left(15));
    const unsigned b = a ? (*a & 0xFF) : 255;
    if (b >= 1 && b <= 126)
        return QStringLiteral("255.0.0.0");
    if (b >= 128 && b <= 191)
        return QStringLiteral("255.255.0.0");
    if (b >= 192 && b <= 223)
        return QStringLiteral("255.255.255.0");
    return mask;
}

QString LocalIpv4Address()
{
    // The first match in the order the interfaces are listed wins.
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    }
    // The route to a public address names the interface; connecting a UDP
    // socket sends nothing.
    QUdpSocket probe;
    probe.connectToHost(QHostAddress(QStringLiteral("192.0.2.1")), 7);
    if (probe.waitForConnected(200) && probe.localAddress().protocol() == QAbstractSocket::IPv4Protocol
        && !probe.localAddress().isLoopback())
        return probe.localAddress().toString();
    return QStringLiteral("0.0.0.0");
}

WanValues WanValuesFromScreen(const tagGlobalInfo& g)
{
    WanValues v;
    v.dhcp = g.DhcpFlag != 0;
    for (int i = 0; i < 5; ++i)
        v.address[i] = FormatIpv4(fieldOf(g, i));
    v.port = g.DevicePort;
    return v;
}

bool StoreWanValues(const WanValues& v, tagGlobalInfo& g, int* badField)
{
    std::uint32_t parsed[5];
    if (!v.dhcp) {
        // All five are parsed before any is stored, so a refusal leaves the block untouched.
        for (int i = 0; i < 5; ++i) {
            const std::optional<std::uint32_t> a = ParseIpv4(v.address[i]);
            if (!a) {
                if (badField)
                    *badField = i;
                return false;
            }
            parsed[i] = *a;
        }
        for (int i = 0; i < 5; ++i)
            *fieldPtr(g, i) = parsed[i];
    }
    g.DhcpFlag = v.dhcp ? 1 : 0;
    // The clamp only bounds the stored value; shownValues refuses an out-of-range port before this
    // matters.
    g.DevicePort = static_cast<std::uint16_t>(std::clamp(v.port, kDevicePortMin, kDevicePortMax));
    return true;
}

QString LinkHost(const tagGlobalInfo& g)
{
    // strnlen keeps the text inside the field when it has no terminating NUL.
    return QString::fromLocal8Bit(g.Host, static_cast<qsizetype>(strnlen(g.Host, sizeof g.Host)));
}

tagGlobalInfo WanStartValues(const tagGlobalInfo& g)
{
    tagGlobalInfo v = g;
    // Only a network link whose host is an address text (kind 0) can say where the controller is.
    if (g.CommType != COMM_NETWORK || g.HostKind != 0)
        return v;
    const std::optional<std::uint32_t> host = ParseIpv4(LinkHost(g));
    if (host && *host != 0)
        v.IpAddr = *host;
    if (DevicePortAllowed(g.HostPort))
        v.DevicePort = g.HostPort;
    return v;
}

WanMove WanWriteMoves(const tagGlobalInfo& from, const tagGlobalInfo& to)
{
    // For example, a fixed block with the same IP and port 8080 but a link port of 9000 counts as
    // Address, because the link must move.
    if (!to.DhcpFlag && (to.IpAddr != from.IpAddr || to.DevicePort != from.DevicePort || to.DevicePort != to.HostPort))
        return WanMove::Address;
    if (to.DhcpFlag && (to.DevicePort != from.DevicePort || to.DevicePort != to.HostPort))
        return WanMove::Address;
    // Switching from fixed to automatic is Automatic; staying automatic with the same port is
    // None.
    return to.DhcpFlag && !from.DhcpFlag ? WanMove::Automatic : WanMove::None;
}

void CopyWanFields(const tagGlobalInfo& from, tagGlobalInfo& to)
{
    // The device name travels with the network fields.
    std::memcpy(to.DeviceName, from.DeviceName, sizeof to.DeviceName);
    to.DhcpFlag = from.DhcpFlag;
    to.DevicePort = from.DevicePort;
    for (int i = 0; i < 5; ++i)
        *fieldPtr(to, i) = fieldOf(from, i);
    to.HostKind = from.HostKind;
    std::memcpy(to.Host, from.Host, sizeof to.Host);
    to.HostPort = from.HostPort;
}

bool ApplyWanReconnect(const tagGlobalInfo& before, tagGlobalInfo& g)
{
    // A device port that differs from the link's port counts as a move even when no field of the
    // block changed.
    bool moved = g.DevicePort != g.HostPort;
    for (int i = 0; i < 5; ++i)
        moved = moved || fieldOf(before, i) != fieldOf(static_cast<const tagGlobalInfo&>(g), i);
    if (!moved)
        return false;
    if (before.IpAddr != g.IpAddr) {
        const QByteArray host = FormatIpv4(g.IpAddr).toLatin1();
        std::memset(g.Host, 0, sizeof g.Host);
        g.HostKind = 0;   // the host is an address text now
        // At most size-1 bytes are copied after the memset, so the host text always ends in a NUL.
        std::memcpy(g.Host, host.constData(), std::min<std::size_t>(host.size(), sizeof g.Host - 1));
    }
    // The link always follows the device port after a move.
    g.HostPort = g.DevicePort;
    return true;
}

} // namespace dialogs
