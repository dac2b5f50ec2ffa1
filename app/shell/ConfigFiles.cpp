/*
 * Reads and writes the shell's two profile files. LoadConfigIni puts the Config section's link
 * flags and port, serial and adapter lists into the core, and the CommInfo section's per-screen
 * lists into ShellSettings. Entries that fail their check are gathered by a Refusals object as
 * RefusedEntry records, which RefusedEntriesMessage turns into one text. SaveConfigIni writes the
 * same keys back from the core and the settings, and LoadUsrIni and SaveUsrIni do the same for the
 * usr section. Each save first loads the file at the path, returns false if that fails, and then
 * sets its keys on it.
 */
#include "app/shell/ConfigFiles.h"

#include "app/shell/AppHelpers.h"

#include "core/api/Core.h"
#include "core/api/ItemTypes.h"
#include "core/api/Nodes.h"
#include "core/api/SettingLimits.h"
#include "platform/LangPack.h"
#include "platform/ProfileIni.h"

#include <QDir>

#include <algorithm>
#include <optional>

namespace shell {

using platform::JoinProfileList;
using platform::ProfileFile;
using platform::ProfileTextToInt;
using platform::SplitProfileList;

namespace {

// Section names shared by load and save: Config holds the core's link settings and the
// application's options, and CommInfo holds the lists kept per open screen.
const QString kConfig = QStringLiteral("Config");
const QString kCommInfo = QStringLiteral("CommInfo");

// A key missing from the section gives `fallback`. A present key always goes through
// ProfileTextToInt, whatever its text.
int readInt(const ProfileFile& f, const QString& section, const QString& key, int fallback)
{
    return f.contains(section, key) ? ProfileTextToInt(f.value(section, key)) : fallback;
}

// An option the settings dialog shows as a check: any value but 0 was taken
// as set, so it stays set.
int readFlag(const ProfileFile& f, const QString& section, const QString& key, int fallback)
{
    return readInt(f, section, key, fallback) != 0 ? 1 : 0;
}

// Each entry is converted with no range check, and nothing is refused here.
QList<int> readIntList(const ProfileFile& f, const QString& section, const QString& key)
{
    QList<int> out;
    for (const QString& entry : SplitProfileList(f.value(section, key)))
        out.append(ProfileTextToInt(entry));
    return out;
}

// Reads from CommInfo only. The cast to T is unchecked, unlike in readLinkList.
template <typename T>
std::vector<T> readTypedList(const ProfileFile& f, const QString& key)
{
    std::vector<T> out;
    for (int v : readIntList(f, kCommInfo, key))
        out.push_back(static_cast<T>(v));   // stored in the lists' own widths
    return out;
}

// Every value is followed by ';', the last one too: {1, 2} gives "1;2;". An empty range gives an
// empty string.
template <typename Range>
QString joinNumbers(const Range& values)
{
    QString out;
    for (auto v : values)
        out += QString::number(static_cast<int>(v)) + u';';
    return out;
}

// Negative values are rejected before the unsigned cast, because otherwise -1 would reach
// DevicePortAllowed as a huge unsigned value.
bool validPort(std::int64_t v)
{
    return v >= 0 && DevicePortAllowed(unsigned(v));
}

constexpr unsigned kStrRefusedEntries = 63362;
constexpr unsigned kStrRefusedScreenEntry = 63363;
constexpr unsigned kStrRefusedEntry = 63364;
constexpr unsigned kStrLeftOutEntry = 63365;

// Collects what the file held that may not be taken.
class Refusals {
public:
    // `out` may be null. Refusals are then dropped, but reading still takes the same fallback
    // values.
    Refusals(CCore& core, QList<RefusedEntry>* out) : m_core(core), m_out(out) {}
    void add(const QString& key, int screen, const QString& written, const QString& taken)
    {
        // The written text is trimmed, so the report shows it without surrounding spaces.
        if (m_out)
            m_out->append(RefusedEntry{key, screen, written.trimmed(), taken});
    }
    // The link of a new screen: what a refused entry of a screen takes.
    const tagGlobalInfo& screenDefaults()
    {
        // Built lazily on the first refused screen entry and reused after that. A temporary header
        // and screen are made through the core, the screen's Global is copied, and the header is
        // deleted. If either creation fails, the value stays a value-initialised tagGlobalInfo.
        if (!m_defaults) {
            m_defaults.emplace();
            if (tagItemData* header = m_core.CreateItemHeader()) {
                if (tagItemData* s = m_core.AddItem(IT_SCREEN, nullptr, header, nullptr))
                    *m_defaults = s->Global;
                m_core.DeleteItem(header);
            }
        }
        return *m_defaults;
    }

private:
    CCore& m_core;
    QList<RefusedEntry>* m_out;
    std::optional<tagGlobalInfo> m_defaults;
};

// One of the core's flags: 0 or 1, else it keeps the value it has.
int readCoreFlag(const ProfileFile& f, const QString& key, int current, Refusals& refusals)
{
    // A missing key keeps the current value and is not reported.
    if (!f.contains(kConfig, key))
        return current;
    const int v = ProfileTextToInt(f.value(kConfig, key));
    if (LinkFlagAllowed(v))
        return v;
    // Screen 0 marks a Config entry that belongs to no screen. The current value is reported as
    // the one taken.
    refusals.add(key, 0, f.value(kConfig, key), QString::number(current));
    return current;
}

// A search list of ports: one that is no port is left out (in 16 bits it
// would become another port).
QList<unsigned short> readPortList(const ProfileFile& f, const QString& key, Refusals& refusals)
{
    // A refused port is recorded with an empty `taken`, which RefusedEntriesMessage reports as
    // left out rather than replaced.
    QList<unsigned short> out;
    for (const QString& entry : SplitProfileList(f.value(kConfig, key))) {
        const int v = ProfileTextToInt(entry);
        if (validPort(v))
            out.append(static_cast<unsigned short>(v));
        else
            refusals.add(key, 0, entry, QString());
    }
    return out;
}

// An open-screen list whose entries must pass `allowed`; one that does not
// takes a new screen's value, read by `fallback`.
template <typename T>
std::vector<T> readLinkList(const ProfileFile& f, const QString& key, bool (*allowed)(std::int64_t),
                            T (*fallback)(const tagGlobalInfo&), Refusals& refusals)
{
    std::vector<T> out;
    const QStringList entries = SplitProfileList(f.value(kCommInfo, key));
    // A refused entry is replaced rather than dropped, so the list keeps its length and each
    // position still lines up with the other CommInfo lists. The screen number in the report is i
    // + 1, so the first screen is 1.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int v = ProfileTextToInt(entries[i]);
        if (allowed(v)) {
            out.push_back(static_cast<T>(v));
            continue;
        }
        const T taken = fallback(refusals.screenDefaults());
        out.push_back(taken);
        refusals.add(key, int(i) + 1, entries[i], QString::number(taken));
    }
    return out;
}

// `release` is called once the list has been read. A null list returns an empty string without
// calling it. QString entries are joined as they are, and other types go through int.
template <typename T>
QString joinCoreList(CUniqueArray<T>* list, int (*release)(CUniqueArray<T>*))
{
    QString out;
    if (!list)
        return out;
    for (int i = 0; i < list->GetSize(); ++i) {
        if constexpr (std::is_same_v<T, QString>)
            out += (*list)[i] + u';';
        else
            out += QString::number(static_cast<int>((*list)[i])) + u';';
    }
    release(list);
    return out;
}

} // namespace

platform::FileRead LoadConfigIni(CCore& core, ShellSettings& s, const QString& path, QList<RefusedEntry>* refused)
{
    ProfileFile f;
    platform::FileRead read = platform::FileRead::Ok;
    // If the load fails, its FileRead status is returned and neither the core nor the settings are
    // touched.
    if (!f.load(path, &read))
        return read;
    Refusals refusals(core, refused);
    // A missing or refused flag passes back the value just read from the core, so the setter
    // leaves it unchanged.
    core.EnableSerialPort(readCoreFlag(f, QStringLiteral("SerialPortEnabled"), core.IsSerialPortEnabled(), refusals));
    core.EnableLan(readCoreFlag(f, QStringLiteral("LanEnabled"), core.IsLanEnabled(), refusals));
    core.EnableWan(readCoreFlag(f, QStringLiteral("WanEnabled"), core.IsWanEnabled(), refusals));
    core.SetSingleScreen(readCoreFlag(f, QStringLiteral("SingleScreen"), core.IsSingleScreen(), refusals));

    // Values are read whole, however long: a list never loses entries.
    if (f.contains(kConfig, QStringLiteral("ScreenScope"))) {
        core.RemoveAllScreenScope();
        for (int v : readIntList(f, kConfig, QStringLiteral("ScreenScope")))
            core.AddScreenScope(v);
    }
    for (const QString& name : SplitProfileList(f.value(kConfig, QStringLiteral("UserSerial"))))
        core.AddUserSerialPort(wide(name));
    for (const QString& name : SplitProfileList(f.value(kConfig, QStringLiteral("IgnoreSerial"))))
        core.AddIgnoreSerialPort(wide(name));
    for (int v : readIntList(f, kConfig, QStringLiteral("IgnoreAdapter")))
        core.AddIgnoreAdapter(v);
    // A present RetrievePort key first deletes every port the core holds, then adds each allowed
    // entry. An empty value therefore leaves no ports.
    if (f.contains(kConfig, QStringLiteral("RetrievePort"))) {
        if (CUniqueArray<unsigned short>* held = core.GetPortList()) {
            for (int i = 0; i < held->GetSize(); ++i)
                core.DelPort((*held)[i]);
            CCore::ReleasePortList(held);
        }
        for (unsigned short v : readPortList(f, QStringLiteral("RetrievePort"), refusals))
            core.AddPort(v);
    }
    for (unsigned short v : readPortList(f, QStringLiteral("IgnorePort"), refusals))
        core.AddIgnorePort(v);

    OpenScreenLists& l = s.screens;
    // The open-screen lists are reset as a whole before reading, so a missing key leaves its list
    // empty.
    l = OpenScreenLists{};
    l.savePath = SplitProfileList(f.value(QStringLiteral("File"), QStringLiteral("SavePath")));
    l.commMode = readLinkList<int>(f, QStringLiteral("Commmode"), &LinkModeAllowed,
                                   [](const tagGlobalInfo& g) { return int(g.CommType); }, refusals);
    // These three lists are taken unchecked, through readTypedList.
    l.serialPort = readTypedList<int>(f, QStringLiteral("Serialport"));
    l.baudRate = readTypedList<int>(f, QStringLiteral("Baudrate"));
    l.adapter = readTypedList<int>(f, QStringLiteral("Adapter"));
    l.mac = SplitProfileList(f.value(kCommInfo, QStringLiteral("Mac")));
    l.dhcpEnable = readLinkList<std::uint8_t>(f, QStringLiteral("DhcpEnable"), &LinkFlagAllowed,
                                              [](const tagGlobalInfo& g) { return g.DhcpFlag; }, refusals);
    l.useDomain = readLinkList<std::uint8_t>(f, QStringLiteral("Usedomain"), &LinkFlagAllowed,
                                             [](const tagGlobalInfo& g) { return g.HostKind; }, refusals);
    l.addr = SplitProfileList(f.value(kCommInfo, QStringLiteral("Addr")));
    l.port = readLinkList<std::uint16_t>(f, QStringLiteral("Port"), &validPort,
                                         [](const tagGlobalInfo& g) { return g.HostPort; }, refusals);

    s.closeByTray = readFlag(f, kConfig, QStringLiteral("CloseByTray"), 0);
    s.language = readInt(f, kConfig, QStringLiteral("Language"), platform::kLangAutomatic);
    s.autoRetrieve = readFlag(f, kConfig, QStringLiteral("AutoRetrieve"), 1);
    // A missing key keeps the core's threshold. A stored value is clamped to 0..255, so 300
    // becomes 255 and -4 becomes 0.
    const int threshold = readInt(f, kConfig, QStringLiteral("Threshold"), int(CCore::GetColorThreshold()));
    CCore::SetColorThreshold(static_cast<unsigned long>(std::clamp(threshold, 0, 255)));
    return read;
}

QString RefusedEntriesMessage(const QList<RefusedEntry>& refused, const QString& path)
{
    // With no refusals there is no message. Otherwise there is one heading line, then one line per
    // entry: an empty `taken` uses the left-out text, a positive screen the per-screen text (its
    // number goes through its own arg call as an int), and any other entry the plain text.
    if (refused.isEmpty())
        return {};
    QString text = platform::langString(kStrRefusedEntries).arg(QDir::toNativeSeparators(path));
    for (const RefusedEntry& e : refused) {
        text += u'\n';
        if (e.taken.isEmpty())
            text += platform::langString(kStrLeftOutEntry).arg(e.key, e.written);
        else if (e.screen > 0)
            text += platform::langString(kStrRefusedScreenEntry).arg(e.key).arg(e.screen).arg(e.written, e.taken);
        else
            text += platform::langString(kStrRefusedEntry).arg(e.key, e.written, e.taken);
    }
    return text;
}

bool SaveConfigIni(const CCore& core, const ShellSettings& s, const QString& path)
{
    ProfileFile f;
    if (!f.load(path))
        return false;
    auto put = [&](const QString& section, const char* key, const QString& value) {
        f.setValue(section, QString::fromLatin1(key), value);
    };
    auto putInt = [&](const QString& section, const char* key, int value) {
        put(section, key, QString::number(value));
    };
    // The Version section is always written with Ver 1.
    putInt(QStringLiteral("Version"), "Ver", 1);
    putInt(kConfig, "SerialPortEnabled", core.IsSerialPortEnabled());
    putInt(kConfig, "LanEnabled", core.IsLanEnabled());
    putInt(kConfig, "WanEnabled", core.IsWanEnabled());
    putInt(kConfig, "SingleScreen", core.IsSingleScreen());
    // Each core list is fetched and released inside joinCoreList, in the same ';' form the load
    // splits.
    put(kConfig, "ScreenScope", joinCoreList(core.GetScreenScope(), &CCore::ReleaseScreenScope));
    put(kConfig, "UserSerial", joinCoreList(core.GetUserSerialPortList(), &CCore::ReleaseUserSerialPortList));
    put(kConfig, "IgnoreSerial", joinCoreList(core.GetIgnoreSerialPortList(), &CCore::ReleaseIgnoreSerialPortList));
    put(kConfig, "IgnoreAdapter", joinCoreList(core.GetIgnoreAdapterList(), &CCore::ReleaseIgnoreAdapterList));
    put(kConfig, "RetrievePort", joinCoreList(core.GetPortList(), &CCore::ReleasePortList));
    put(kConfig, "IgnorePort", joinCoreList(core.GetIgnorePortList(), &CCore::ReleaseIgnorePortList));

    const OpenScreenLists& l = s.screens;
    put(QStringLiteral("File"), "SavePath", JoinProfileList(l.savePath));
    put(kCommInfo, "Commmode", joinNumbers(l.commMode));
    put(kCommInfo, "Serialport", joinNumbers(l.serialPort));
    put(kCommInfo, "Baudrate", joinNumbers(l.baudRate));
    put(kCommInfo, "Adapter", joinNumbers(l.adapter));
    put(kCommInfo, "Mac", JoinProfileList(l.mac));
    put(kCommInfo, "DhcpEnable", joinNumbers(l.dhcpEnable));
    put(kCommInfo, "Usedomain", joinNumbers(l.useDomain));
    put(kCommInfo, "Addr", JoinProfileList(l.addr));
    put(kCommInfo, "Port", joinNumbers(l.port));

    putInt(kConfig, "CloseByTray", s.closeByTray);
    putInt(kConfig, "Language", s.language);
    putInt(kConfig, "AutoRetrieve", s.autoRetrieve);
    // The threshold is written from the core's current value, not from ShellSettings.
    putInt(kConfig, "Threshold", int(CCore::GetColorThreshold()));
    return f.save(path);
}

platform::FileRead LoadUsrIni(ShellSettings& s, const QString& path)
{
    ProfileFile f;
    platform::FileRead read = platform::FileRead::Ok;
    if (!f.load(path, &read))
        return read;
    // Defaults when a key is missing: CI 1, DefaultLedSize 3, IsQuitNote 0, IsSaveLED 1. The size
    // is clamped to 1..3, so 0 reads as 1 and 7 as 3.
    const QString usr = QStringLiteral("usr");
    s.ci = readFlag(f, usr, QStringLiteral("CI"), 1);
    s.defaultLedSize = std::clamp(readInt(f, usr, QStringLiteral("DefaultLedSize"), 3), 1, 3);
    s.isQuitNote = readFlag(f, usr, QStringLiteral("IsQuitNote"), 0);
    s.isSaveLED = readFlag(f, usr, QStringLiteral("IsSaveLED"), 1);
    return read;
}

// The values are written as they are held, with no clamping or normalising.
bool SaveUsrIni(const ShellSettings& s, const QString& path)
{
    ProfileFile f;
    if (!f.load(path))
        return false;
    const QString usr = QStringLiteral("usr");
    f.setValue(usr, QStringLiteral("CI"), QString::number(s.ci));
    f.setValue(usr, QStringLiteral("DefaultLedSize"), QString::number(s.defaultLedSize));
    f.setValue(usr, QStringLiteral("IsQuitNote"), QString::number(s.isQuitNote));
    f.setValue(usr, QStringLiteral("IsSaveLED"), QString::number(s.isSaveLED));
    return f.save(path);
}

} // namespace shell
