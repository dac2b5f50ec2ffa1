/*
 * Reads a dotted IPv4 address and a field's leading integer from typed text, and builds field
 * names and the out-of-limits message from language-pack texts. The functions keep no state and do
 * not call one another.
 */
#include "app/spine/HostAddress.h"

#include "core/api/Nodes.h"
#include "platform/LangPack.h"

#include <QStringList>

namespace spine {

std::optional<std::uint32_t> ParseIpv4(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    unsigned octets[4];
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts[i];
        // Each part must be one to three ASCII digits, so signs, spaces and empty parts such as
        // "1..2.3.4" are refused; "256" passes here and is refused below.
        if (p.isEmpty() || p.size() > 3)
            return std::nullopt;
        for (QChar c : p) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        octets[i] = p.toUInt();
        if (octets[i] > 255)
            return std::nullopt;
    }
    return Ipv4(octets[0], octets[1], octets[2], octets[3]);
}

std::int64_t TypedNumber(const QString& text)
{
    const QString t = text.trimmed();
    // For example, "-12ab" stops at end 3, so it gives -12, while "+" alone or "abc" gives 0.
    qsizetype end = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    const qsizetype digitsFrom = end;
    // Eighteen digits at most: the number stays within 64 bits.
    while (end < t.size() && end - digitsFrom < 18 && t[end] >= u'0' && t[end] <= u'9')
        ++end;
    return end > digitsFrom ? t.left(end).toLongLong() : 0;
}

QString FieldName(unsigned templateId, unsigned labelId)
{
    QString t = platform::langDialogText(templateId, labelId).remove(u'&').trimmed();
    // Both ASCII and full-width colons are chopped, repeatedly.
    while (t.endsWith(u':') || t.endsWith(u'\uFF1A'))
        t.chop(1);
    return t;
}

QString OutOfLimitsText(const QString& field, std::int64_t value, const ValueRange& range)
{
    constexpr unsigned kOutOfLimits = 63470;
    return platform::langString(kOutOfLimits)
        .arg(field)
        .arg(qlonglong(value))
        .arg(qlonglong(range.least))
        .arg(qlonglong(range.most));
}

} // namespace spine
