// Reads damaged "config.ini" files: nothing crashes, every link mode, port
// and flag taken lies within its limits, and what is written back reads
// again the same, with nothing left to refuse.
#include "fuzz/FuzzCheck.h"
#include "app/shell/ConfigFiles.h"
#include "core/api/Core.h"
#include "core/api/SettingLimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

template <typename List>
bool allOf(const List& list, bool (*allowed)(std::int64_t))
{
    return std::all_of(list.begin(), list.end(), [allowed](auto v) { return allowed(std::int64_t(v)); });
}

bool port(std::int64_t v)
{
    return v >= 1 && v <= 65535;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In memory where there is room: each write back syncs its file.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/config_ini-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/config_ini-XXXXXX"));
    const QString read = dir.filePath(QStringLiteral("config.ini"));
    const QString again = dir.filePath(QStringLiteral("again.ini"));
    if (!write(read, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    // One core each for the whole run: making one looks for serial ports.
    static CCore core, core2;
    shell::ShellSettings s;
    QList<shell::RefusedEntry> refused;
    if (shell::LoadConfigIni(core, s, read, &refused) != platform::FileRead::Ok)
        return 0;
    const shell::OpenScreenLists& l = s.screens;
    FUZZ_CHECK(allOf(l.commMode, &LinkModeAllowed), "a link mode taken is one");
    FUZZ_CHECK(allOf(l.port, &port), "a port taken is one");
    FUZZ_CHECK(allOf(l.dhcpEnable, &LinkFlagAllowed) && allOf(l.useDomain, &LinkFlagAllowed), "a flag taken is 0 or 1");
    for (int flag : {core.IsSerialPortEnabled(), core.IsLanEnabled(), core.IsWanEnabled(), core.IsSingleScreen()})
        FUZZ_CHECK(LinkFlagAllowed(flag), "a search flag taken is 0 or 1");
    for (const shell::RefusedEntry& e : refused)
        FUZZ_CHECK(!e.key.isEmpty(), "a refused entry is named");

    QFile::remove(again);
    FUZZ_CHECK(shell::SaveConfigIni(core, s, again), "the file is written back");
    shell::ShellSettings s2;
    QList<shell::RefusedEntry> refused2;
    FUZZ_CHECK(shell::LoadConfigIni(core2, s2, again, &refused2) == platform::FileRead::Ok, "it reads again");
    FUZZ_CHECK(refused2.isEmpty(), "nothing written back is refused");
    FUZZ_CHECK(s2.screens.commMode == l.commMode && s2.screens.port == l.port && s2.screens.dhcpEnable == l.dhcpEnable
                   && s2.screens.useDomain == l.useDomain,
               "the links read again the same");
    return 0;
}
