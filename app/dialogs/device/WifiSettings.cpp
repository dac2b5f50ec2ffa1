/*
 * Reads and writes the Wi-Fi fields of the screen block as byte strings. Reads stop at the field's
 * first NUL, and writes zero the field and keep its last byte a NUL. The two store functions set
 * the mode and fill the encryption, security and pass phrase values each mode needs when none were
 * given.
 */
#include "app/dialogs/device/WifiSettings.h"

#include "core/api/Nodes.h"
#include "platform/RtfCodePage.h"

#include <cstring>

namespace dialogs {

namespace {
QByteArray fieldBytes(const char* field, std::size_t size)
{
    // The bytes run up to the first NUL, or fill the whole field when it has none.
    return QByteArray(field, static_cast<qsizetype>(strnlen(field, size)));
}

void setField(char* field, std::size_t size, const QByteArray& bytes)
{
    std::memset(field, 0, size);
    // At most size-1 bytes are kept, so longer input is cut and the field stays NUL-terminated.
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), size - 1));
}
} // namespace

QByteArray StoredSsid(const tagGlobalInfo& g)
{
    return fieldBytes(g.WifiSsid, sizeof g.WifiSsid);
}

QByteArray StoredWifiKey(const tagGlobalInfo& g)
{
    return fieldBytes(g.WifiKey, sizeof g.WifiKey);
}

QString DecodeWifiText(const QByteArray& bytes)
{
    return platform::decodePlainText(bytes);
}

QByteArray EncodeWifiText(const QString& text)
{
    return text.toUtf8();
}

void StoreWifiJoin(tagGlobalInfo& g, const QByteArray& ssid, const QByteArray& key)
{
    g.WifiMode = 1;
    setField(g.WifiSsid, sizeof g.WifiSsid, ssid);
    setField(g.WifiKey, sizeof g.WifiKey, key);
    // A non-empty pass phrase leaves the stored encryption and security as they were.
    if (key.isEmpty()) {
        g.WifiEncryption = 1;
        g.WifiSecurity = 1;
    }
}

void StoreWifiOwn(tagGlobalInfo& g, const QByteArray& ssid, int encryption, int security, const QByteArray& key)
{
    g.WifiMode = 2;
    setField(g.WifiSsid, sizeof g.WifiSsid, ssid);
    // A negative value means nothing was chosen and stores kind 1.
    g.WifiEncryption = encryption < 0 ? 1 : encryption;   // none chosen: the first kind
    g.WifiSecurity = security < 0 ? 1 : security;
    // Opening a network with an empty pass phrase stores the default pass phrase instead.
    setField(g.WifiKey, sizeof g.WifiKey, key.isEmpty() ? QByteArray(kDefaultWifiKey) : key);
}

void CopyWifiFields(const tagGlobalInfo& from, tagGlobalInfo& to)
{
    std::memcpy(to.WifiSsid, from.WifiSsid, sizeof to.WifiSsid);
    to.WifiMode = from.WifiMode;
    to.WifiSecurity = from.WifiSecurity;
    to.WifiEncryption = from.WifiEncryption;
    std::memcpy(to.WifiKey, from.WifiKey, sizeof to.WifiKey);
}

} // namespace dialogs
