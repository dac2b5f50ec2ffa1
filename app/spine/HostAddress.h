#pragma once
// Dotted IPv4 texts and typed numbers as the link settings take them, for
// the screen's link panel and the device dialogs alike.
#include "core/api/SettingLimits.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace spine {

// A strict dotted quad (four numbers 0-255) in network order, or nothing.
std::optional<std::uint32_t> ParseIpv4(const QString& text);

// The number a field's text holds, as the settings dialogs read it: its
// leading integer, 0 when it starts with none (an empty field holds 0).
std::int64_t TypedNumber(const QString& text);

// A control's label as the name of its value in a message: no colon, no mnemonic.
QString FieldName(unsigned templateId, unsigned labelId);

// Why a typed port, address or count is refused, in the one wording every
// road that takes one shows: the field's name, what it holds and the range
// the limits give.
QString OutOfLimitsText(const QString& field, std::int64_t value, const ValueRange& range);

} // namespace spine
