#pragma once
// The screens the window bench opens, written as the program keeps them:
// program-list files in userdata/ and, for screens open at start, config.ini.
#include <QString>

class QProcess;
struct tagItemData;

namespace windowbench {

// The largest screen a file may hold: 4096 x 512, 16 scenes of 16
// sections: single lines and rich texts by turns, then a picture and a
// digital clock in every scene. Written to `path`, its picture beside it.
bool writeLargestScreen(const QString& path);

// `count` mid screens (1024 x 256, 4 scenes of 8 sections, each section a
// program list of a rich text, a picture and a table), saved into the run
// folder's userdata/ by the screen panel and listed in its config.ini.
bool writeMidScreens(const QString& runFolder, int count);

// `count` small screens (128 x 32, one scene of one single-line text), saved
// and listed the same way: a start with many screens.
bool writeSmallScreens(const QString& runFolder, int count);

// Starts the simulated controller `program` on a TCP port of its own: the
// port it listens on, 0 when it did not start listening within 5 s.
quint16 startSimController(QProcess& sim, const QString& program);

// Links the screen to the simulated controller at `port` on this machine,
// as controller 1 over TCP.
void linkToSimController(tagItemData* screen, quint16 port);

} // namespace windowbench
