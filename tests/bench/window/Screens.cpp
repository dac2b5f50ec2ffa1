/*
 * Builds the screen files the window bench opens and starts the simulated controller it may talk
 * to. The largest screen is assembled in a core of its own and written with SavePL. The mid and
 * small screens are built in one core each, saved one by one through a screen panel, then closed
 * together before config.ini is written, so the run folder holds userdata files plus a list of
 * them. Each text and table carries its scene and section numbers, so no two sections hold the
 * same content.
 */
#include "Screens.h"

#include "app/editor/FramePort.h"
#include "app/shell/ConfigFiles.h"
#include "app/shell/EditorPanel.h"
#include "app/shell/PanelView.h"
#include "core/api/Core.h"
#include "core/api/TypeRecords.h"
#include "core/model/ItemData.h"
#include "core/api/ItemRecord.h"
#include "grid/RealGrid.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstring>
#include <vector>

namespace windowbench {

namespace {

// Rich text with a two-colour table, switching colour and bold mid-line; scene 2, window 5 reads
// "Scene 2 window 5 today on the wall".
QString richText(int scene, int section)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu Sans;}}"
                          "{\\colortbl ;\\red255\\green255\\blue0;\\red0\\green255\\blue0;}"
                          "\\pard\\cf1\\f0\\fs24 Scene %1 window %2 \\cf2\\b today\\b0  on the wall\\par"
                          " second line of the notice\\par}")
        .arg(scene)
        .arg(section);
}

QByteArray tableStream(int scene, int section)
{
    // Rows and columns run from 1 to 3; scene 0, section 3, row 2, column 1 holds "0.3 r2c1".
    grid::CRealGrid table;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            table.SetCellText(c, r, QStringLiteral("%1.%2 r%3c%4").arg(scene).arg(section).arg(r).arg(c).toStdU16String(),
                              false);
    std::vector<std::uint8_t> bytes;
    // The grid serializes into a byte vector, which is copied into the QByteArray the table record
    // takes.
    table.SaveTo(bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

tagItemData* buildMidScreen(CCore& core, int n, const QString& picture)
{
    // Two-digit zero padding: n = 7 gives "Mid07".
    const std::u16string name = QStringLiteral("Mid%1").arg(n, 2, 10, QChar(u'0')).toStdU16String();
    tagItemData* screen = core.AddItem(IT_SCREEN, name.c_str(), nullptr, nullptr);
    if (!screen)
        return nullptr;
    core.ChangeItemRect(screen, 0, 0, 1024, 256);
    // The previous scene goes as the last argument of the next AddItem call; it is null for the
    // first scene.
    tagItemData* scene = nullptr;
    for (int s = 0; s < 4; ++s) {
        scene = core.AddItem(IT_SCENE, u"scene", screen, scene);
        tagItemData* section = nullptr;
        for (int i = 0; i < 8; ++i) {
            section = core.AddItem(IT_WND_PROGLIST, u"window", scene, section);
            // Eight 256 x 128 windows in four columns and two rows fill the 1024 x 256 screen; i =
            // 5 lands at (256, 128).
            core.ChangeItemRect(section, (i % 4) * 256, (i / 4) * 128, 256, 128);
            tagItemData* rich = core.AddItem(IT_TEXT, u"notice", section, nullptr);
            records::SetItemText(rich, richText(s, i));
            // Each item is painted once its content is set, before the next sibling is added.
            core.Paint(rich);
            tagItemData* pic = core.AddItem(IT_IMAGE, u"picture", section, rich);
            pic->Item.TypeRecord->set(records::picture::Path, picture);
            core.Paint(pic);
            tagItemData* table = core.AddItem(IT_GRID, u"table", section, pic);
            records::SetItemTableStream(table, tableStream(s, i));
            core.Paint(table);
        }
    }
    return screen;
}

} // namespace

bool writeLargestScreen(const QString& path)
{
    // The picture every scene shows, beside the screen's file.
    const QString picture = QFileInfo(path).dir().filePath(QStringLiteral("largest_poster.png"));
    if (!support::writeWallPicture(picture))
        return false;
    CCore core;
    tagItemData* screen = core.AddItem(IT_SCREEN, u"Largest", nullptr, nullptr);
    if (!screen)
        return false;
    // Sixteen 1024 x 128 windows in four columns and four rows fill 4096 x 512; i = 14 lands at
    // (2048, 384).
    core.ChangeItemRect(screen, 0, 0, 4096, 512);
    tagItemData* scene = nullptr;
    for (int s = 0; s < 16; ++s) {
        scene = core.AddItem(IT_SCENE, u"scene", screen, scene);
        tagItemData* section = nullptr;
        for (int i = 0; i < 16; ++i) {
            // The last two windows of every scene: a picture and a clock.
            const int kind = i == 14 ? IT_WND_CONTENTLIST : i == 15 ? IT_WND_CLOCKDIGIT : IT_WND_TEXT;
            section = core.AddItem(std::uint16_t(kind), u"window", scene, section);
            core.ChangeItemRect(section, (i % 4) * 1024, (i / 4) * 128, 1024, 128);
            if (kind != IT_WND_TEXT) {
                tagItemData* item = core.AddItem(kind == IT_WND_CLOCKDIGIT ? IT_CLOCKDIGIT : IT_IMAGE,
                                                 kind == IT_WND_CLOCKDIGIT ? u"clock" : u"picture", section, nullptr);
                if (!item)
                    return false;
                // Only the content-list window gets the picture path; the clock gets none.
                if (kind == IT_WND_CONTENTLIST)
                    item->Item.TypeRecord->set(records::picture::Path, picture);
                core.Paint(item);
                // The picture and clock windows skip the text step below.
                continue;
            }
            // Even windows hold a single line and odd ones rich text, so the two kinds alternate.
            const bool single = i % 2 == 0;
            tagItemData* text = core.AddItem(single ? IT_SINGLELINE : IT_TEXT, u"text", section, nullptr);
            records::SetItemText(text, single ? QStringLiteral("Scene %1, window %2: platform 4 now boarding").arg(s).arg(i)
                                              : richText(s, i));
            core.Paint(text);
        }
    }
    // SavePL reports success as 0.
    return core.SavePL(screen, reinterpret_cast<const char16_t*>(path.utf16())) == 0;
}

bool writeMidScreens(const QString& runFolder, int count)
{
    const QString folder = runFolder + u'/';
    const QString picture = folder + QStringLiteral("userdata/poster.png");
    // userdata/ must exist before the shared picture is written into it.
    if (!QDir().mkpath(folder + QStringLiteral("userdata")) || !support::writeWallPicture(picture))
        return false;
    CCore core;
    shell::ShellSettings settings;
    editor::FramePort port;
    shell::CEditorScreenPanel screenPanel(core, settings, folder, port);
    shell::CPanelView& panel = *screenPanel.View();
    for (int n = 0; n < count; ++n) {
        tagItemData* screen = buildMidScreen(core, n, picture);
        // Any failed build or save stops the whole write, leaving a partial folder.
        if (!screen || !panel.SaveScreen(screen, true))
            return false;
    }
    // As shut-down leaves them: the screens closed, then each listed.
    return panel.CloseAllScreens() == 1 && shell::SaveConfigIni(core, settings, folder + QStringLiteral("config.ini"));
}

bool writeSmallScreens(const QString& runFolder, int count)
{
    const QString folder = runFolder + u'/';
    if (!QDir().mkpath(folder + QStringLiteral("userdata")))
        return false;
    CCore core;
    shell::ShellSettings settings;
    editor::FramePort port;
    shell::CEditorScreenPanel screenPanel(core, settings, folder, port);
    shell::CPanelView& panel = *screenPanel.View();
    for (int n = 0; n < count; ++n) {
        // Four-digit padding: n = 12 gives "Small0012".
        const std::u16string name = QStringLiteral("Small%1").arg(n, 4, 10, QChar(u'0')).toStdU16String();
        tagItemData* screen = core.AddItem(IT_SCREEN, name.c_str(), nullptr, nullptr);
        if (!screen)
            return false;
        core.ChangeItemRect(screen, 0, 0, 128, 32);
        tagItemData* scene = core.AddItem(IT_SCENE, u"scene", screen, nullptr);
        tagItemData* section = core.AddItem(IT_WND_TEXT, u"window", scene, nullptr);
        core.ChangeItemRect(section, 0, 0, 128, 32);
        tagItemData* text = core.AddItem(IT_SINGLELINE, u"text", section, nullptr);
        records::SetItemText(text, QStringLiteral("Gate %1").arg(n));
        core.Paint(text);
        if (!panel.SaveScreen(screen, true))
            return false;
    }
    // As with the mid screens, success needs CloseAllScreens to return 1 before config.ini is
    // written.
    return panel.CloseAllScreens() == 1 && shell::SaveConfigIni(core, settings, folder + QStringLiteral("config.ini"));
}

void linkToSimController(tagItemData* screen, quint16 port)
{
    tagGlobalInfo& g = screen->Global;
    g.CommType = COMM_NETWORK;
    // Zeroing first lets the 9-byte copy stay terminated, as long as Host is longer than 9 bytes.
    std::memset(g.Host, 0, sizeof g.Host);
    std::memcpy(g.Host, "127.0.0.1", 9);
    g.HostKind = 0;
    g.HostPort = port;
    // Controller ID 1 is the one the link addresses.
    g.ID = 1;
}

quint16 startSimController(QProcess& sim, const QString& program)
{
    // Port 0 lets the controller pick a free port and report it on its output.
    sim.start(program, {QStringLiteral("--tcp"), QStringLiteral("0")});
    quint16 port = 0;
    while (!port && sim.waitForReadyRead(5000))
        for (const QByteArray& line : sim.readAll().split('\n'))
            if (line.startsWith("tcp 127.0.0.1:"))
                port = quint16(line.mid(14).toUInt());
    return port;
}

} // namespace windowbench
