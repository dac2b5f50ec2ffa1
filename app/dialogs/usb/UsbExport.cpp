/*
 * Implements the USB content flags' kind rules, the clock offset sum, the split of the drive query
 * and the destination list's bookkeeping. Drives are replaced as a whole by each query result,
 * while picked folders pile up after them until their directories vanish.
 */
#include "app/dialogs/usb/UsbExport.h"

#include "platform/ProfileIni.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace dialogs {

int UsbContent::kind() const
{
    if (m_flags & USB_FIRMWARE)
        return 3;
    if (m_flags & USB_CLEAR)
        return 2;
    if (m_flags & USB_RESET)
        return 1;
    return 0;
}

void UsbContent::chooseKind(int kind, bool clock, bool hardware, bool programs)
{
    // Bits 0-5 are cleared first so the new kind replaces any old one; bits above 5 survive. For
    // example, flags 0x43 with kind 2 become 0x40 | USB_CLEAR.
    m_flags &= ~0x3Fu;
    switch (kind) {
    case 0:
        m_flags |= (clock ? unsigned(USB_CLOCK) : 0u) | (hardware ? unsigned(USB_HARDWARE) : 0u) | (programs ? unsigned(USB_PROGRAMS) : 0u);
        break;
    case 1: m_flags |= USB_RESET; break;
    case 2: m_flags |= USB_CLEAR; break;
    default: m_flags |= USB_FIRMWARE; break;
    }
}

void UsbContent::setBit(unsigned bit, bool on)
{
    if (on)
        m_flags |= bit;
    else
        m_flags &= ~bit;
}

std::uint32_t AddClockOffset(std::uint32_t time, std::int64_t offset)
{
    // The sum is taken in 64 bits and clamped, so time 30 with offset -60 gives 0 rather than
    // wrapping to a huge time.
    const std::int64_t sum = std::int64_t(time) + offset;
    return std::uint32_t(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::uint32_t>::max()));
}

QStringList SplitDrives(const QString& list)
{
    QStringList out;
    // Empty pieces, such as the one after a trailing ";", are skipped; "/media/a;" gives the
    // single root "/media/a/".
    for (const QString& d : platform::SplitProfileList(list)) {
        if (!d.isEmpty())
            out.append(d.endsWith(u'/') ? d : d + u'/');
    }
    return out;
}

bool UsbDestinations::setDrives(const QStringList& drives)
{
    // An unchanged list reports false, so the caller can skip rebuilding the combo.
    if (drives == m_drives)
        return false;
    m_drives = drives;
    return true;
}

bool UsbDestinations::dropGoneFolders()
{
    return m_folders.removeIf([](const QString& f) { return !QFileInfo(f).isDir(); }) > 0;
}

int UsbDestinations::addFolder(const QString& path)
{
    // Only absolute paths are taken.
    if (!path.startsWith(u'/'))
        return -1;
    const QString folder = path.endsWith(u'/') ? path : path + u'/';
    // A folder that is already a drive root returns that drive's index instead of being listed
    // twice.
    const int drive = int(m_drives.indexOf(folder));
    if (drive >= 0)
        return drive;
    if (!m_folders.contains(folder))
        m_folders.append(folder);
    // Folder indices follow the drives: with 2 drives, the first folder is entry 2.
    return int(m_drives.size() + m_folders.indexOf(folder));
}

} // namespace dialogs
