#pragma once
// What a window's job is given, typed by what it may touch: the link handle
// (requests by value over a link taken on the interface thread, and the
// screen copy a send carries) or the file port (a screen copy and the files
// written from it). Neither reaches a node of the live tree, and no job can
// be made from a call that takes the core: JobCall refuses one at compile
// time.
#include "core/api/Core.h"
#include "core/api/ScreenCopy.h"
#include "core/api/UsbFile.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace spine {

using ControllerRead = ControllerAnswer (CCore::*)(const LinkSettings&);

class ControllerLink {
public:
    // `programs`: the copy a send carries, made on the interface thread and
    // owned by the caller for the job's length; none for a handle that sends
    // no programs.
    explicit ControllerLink(CCore& core, const CScreenCopy* programs = nullptr)
        : m_core(core), m_programs(programs)
    {
    }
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
    int SendUpgrade(const tagGlobalInfo& block, const LinkSettings& link) { return m_core.SendUpgrade(block, link); }
    int SendUpgrade2(const tagGlobalInfo& block, const LinkSettings& link)
    {
        return m_core.SendUpgrade2(block, link);
    }
    // The programs of the copy the handle carries; 0 (not sent) without one.
    int SendPrograms(const LinkSettings& link)
    {
        return m_programs && m_programs->ok() ? m_core.SendPrograms(m_programs->screen(), link) : 0;
    }
    const CScreenCopy* programs() const { return m_programs; }
    ControllerAnswer Read(ControllerRead read, const LinkSettings& link)
    {
        return read ? (m_core.*read)(link) : ControllerAnswer::failed(COMM_E_OPEN);
    }
    // The searches write nothing: what they found goes back as a value.
    FoundControllers SearchConnections(int noNodes) { return m_core.SearchConnections(noNodes); }
    FoundConnection SearchConnection(const LinkSettings& own) { return m_core.SearchConnection(own); }

private:
    CCore& m_core;
    const CScreenCopy* m_programs;
};

// The files a job writes from a copy of a screen, and nothing else.
class FilePort {
public:
    FilePort(CCore& core, std::shared_ptr<const CScreenCopy> copy) : m_core(core), m_copy(std::move(copy)) {}
    FilePort(const FilePort&) = delete;
    FilePort& operator=(const FilePort&) = delete;

    bool hasCopy() const { return m_copy && m_copy->ok(); }
    // The USB-stick file of the copy (SaveAsUSBFileFor): 0 when written,
    // else non-zero; -1 without a copy.
    int WriteUsbFile(const char16_t* path, unsigned flags, unsigned value, std::uint32_t hardwareId)
    {
        return hasCopy() ? SaveAsUSBFileFor(m_core, m_copy->screen(), path, flags, value, hardwareId) : -1;
    }

private:
    CCore& m_core;
    std::shared_ptr<const CScreenCopy> m_copy;
};

// A job's call on the worker, given only the handle or the port.
using LinkCall = std::function<int(ControllerLink&)>;
using FileCall = std::function<int(FilePort&)>;

// One job of the road: a call on the link handle, or a call on the file
// port with the copy it writes from. Never a call on the core.
class JobCall {
public:
    JobCall() = default;
    JobCall(LinkCall call) : m_link(std::move(call)) {}
    JobCall(std::shared_ptr<const CScreenCopy> copy, FileCall call) : m_copy(std::move(copy)), m_file(std::move(call))
    {
    }
    // Deleted rather than left to conversions: a call that takes the core
    // could read the live tree from the worker.
    template <class F, std::enable_if_t<std::is_invocable_v<F&, CCore&>, int> = 0>
    JobCall(F) = delete;

    explicit operator bool() const { return bool(m_link) || bool(m_file); }
    bool writesFiles() const { return bool(m_file); }
    // On the worker.
    int run(CCore& core) const
    {
        if (m_link) {
            ControllerLink link(core);
            return m_link(link);
        }
        if (m_file) {
            FilePort port(core, m_copy);
            return m_file(port);
        }
        return 0;
    }

private:
    LinkCall m_link;
    std::shared_ptr<const CScreenCopy> m_copy;
    FileCall m_file;
};

static_assert(!std::is_constructible_v<JobCall, std::function<int(CCore&)>>);
static_assert(!std::is_constructible_v<JobCall, int (*)(CCore&)>);
static_assert(!std::is_constructible_v<LinkCall, std::function<int(CCore&)>>);
static_assert(!std::is_constructible_v<FileCall, std::function<int(CCore&)>>);

} // namespace spine
