#pragma once
// "config.ini" and "usr.ini": the program-wide settings, the open-screen lists
// and the core's search lists and flags. Reading pushes into the core; writing
// reads back from it, in the order the files are written.
#include "platform/Languages.h"
#include "platform/OperatorFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class CCore;

namespace shell {

// One entry per screen open when the program last ended, in tree order.
struct OpenScreenLists {
    QStringList savePath;
    std::vector<int> commMode;
    std::vector<int> serialPort;
    std::vector<int> baudRate;
    std::vector<int> adapter;
    QStringList mac;
    std::vector<std::uint8_t> dhcpEnable;
    std::vector<std::uint8_t> useDomain;
    QStringList addr;
    std::vector<std::uint16_t> port;

    bool operator==(const OpenScreenLists&) const = default;
};

struct ShellSettings {
    // config.ini [Config]
    int language = platform::kLangAutomatic;
    int closeByTray = 0;
    int autoRetrieve = 1;
    // usr.ini [usr]
    int ci = 1;
    int defaultLedSize = 3;   // 1..3
    int isQuitNote = 0;
    int isSaveLED = 1;
    OpenScreenLists screens;

    bool operator==(const ShellSettings&) const = default;
};

// An entry of "config.ini" that was not taken: its key, the screen of the
// open-screen lists it belongs to (from 1; 0 for a setting of its own), its
// text as written, and what was taken instead (empty: it was left out).
struct RefusedEntry {
    QString key;
    int screen = 0;
    QString written;
    QString taken;
    bool operator==(const RefusedEntry&) const = default;
};

// Reads "config.ini" at `path` into the core and the settings. Missing keys
// keep the defaults; malformed numbers read as 0. A search list present in the
// file replaces the core's list (so removed defaults stay removed). Values
// come in the ranges the settings dialogs allow: a link mode, port or flag
// outside them takes the default (a new screen's, for the open-screen lists)
// and is added to `refused`. The reader's result: Ok also for a missing
// file; any other leaves everything on its defaults.
platform::FileRead LoadConfigIni(CCore& core, ShellSettings& settings, const QString& path,
                                 QList<RefusedEntry>* refused = nullptr);
// What to tell the operator about the refused entries of the file at `path`
// (from the language pack); empty when there are none.
QString RefusedEntriesMessage(const QList<RefusedEntry>& refused, const QString& path);
// False when the file could not be written.
bool SaveConfigIni(const CCore& core, const ShellSettings& settings, const QString& path);
platform::FileRead LoadUsrIni(ShellSettings& settings, const QString& path);
bool SaveUsrIni(const ShellSettings& settings, const QString& path);

} // namespace shell
