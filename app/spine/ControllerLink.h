#pragma once
// The narrow handle a window's job gets to the controller: the requests by
// value over a link the caller took on the interface thread, and nothing
// that reaches a node. A job made on it cannot read a live screen.
#include "core/api/Core.h"

#include <functional>

namespace spine {

using ControllerRead = ControllerAnswer (CCore::*)(const LinkSettings&);

class ControllerLink {
public:
    explicit ControllerLink(CCore& core) : m_core(core) {}
    ControllerLink(const ControllerLink&) = delete;
    ControllerLink& operator=(const ControllerLink&) = delete;

    int SendReset(const LinkSettings& link) { return m_core.SendReset(link); }
    int SendSwitch(unsigned value, const LinkSettings& link) { return m_core.SendSwitch(value, link); }
    int SendAdjustTime(const LinkSettings& link) { return m_core.SendAdjustTime(link); }
    int SendClearProg(const LinkSettings& link) { return m_core.SendClearProg(link); }
    int SendHardwareInfo(const tagGlobalInfo& block, const LinkSettings& link)
    {
        return m_core.SendHardwareInfo(block, link);
    }
    int SendIpInfo(const tagGlobalInfo& block, const LinkSettings& link) { return m_core.SendIpInfo(block, link); }
    int SendWifiInfo(const tagGlobalInfo& block, const LinkSettings& link)
    {
        return m_core.SendWifiInfo(block, link);
    }
    ControllerAnswer Read(ControllerRead read, const LinkSettings& link)
    {
        return read ? (m_core.*read)(link) : ControllerAnswer::failed(COMM_E_OPEN);
    }

private:
    CCore& m_core;
};

// A job's call on the worker, given only the handle.
using LinkCall = std::function<int(ControllerLink&)>;

} // namespace spine
