#pragma once
// What had reached the simulated controller before now. A block the program
// sent is on its way until the controller has taken it; a read sent after it
// over the same link is taken after it (a peer serves one connection at a
// time, a serial line keeps its order), so once that read is answered every
// block sent before it is in: a check that nothing was sent need not wait
// for time to pass.
#include "core/api/Core.h"
#include "core/link/Commands.h"
#include "support/SimController.h"

#include <optional>
#include <vector>

namespace support {

// The blocks the controller took before a version read sent now over
// `link`; none when the read was not answered. The controller's records
// are cleared afterwards, so that what comes next is counted from here.
inline std::optional<std::vector<sim::Block>> blocksSentBefore(CCore& core, const LinkSettings& link,
                                                               sim::SimController& controller)
{
    if (!core.RetrieveRemoteVer(link).ok())
        return std::nullopt;
    std::vector<sim::Block> blocks = controller.blocks();
    while (!blocks.empty() && blocks.back().header.command == sorvane::link::TOS_READVER)
        blocks.pop_back();
    controller.clearRecords();
    return blocks;
}

} // namespace support
