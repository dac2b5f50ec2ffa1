// The send of the largest screen (4096 x 512, 16 scenes of 16 sections)
// through the task dialog, as the window runs it, against the core's own
// send of the same screen on the same link by a client that does nothing
// else, and from the send button of the main window with the screen open
// in it, to the simulated controller run as a program of its own. Each is
// compiled afresh. Counters: the wall time of each and the ratios.
//
// The same screen, unchanged, sent 20 times from the send button: resident
// memory after each send must stay flat (what a send keeps for the next
// one is replaced, not added to).
#include "../../app/shell/FrameTestUtil.h"

#include "app/dialogs/task/TaskDlg.h"
#include "app/spine/CommandIds.h"
#include "core/api/Core.h"
#include "core/model/ItemData.h"
#include "core/render/ContentCompiler.h"
#include "Screens.h"
#include "support/Widgets.h"

#include <QDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The screen of `path` opened in the shown main window and selected; null
// when it did not open.
tagItemData* openInFrame(frametest::FrameHarness& h, const QString& path)
{
    h.frame->resize(1600, 1000);
    h.frame->show();
    tagItemData* screen = h.core.AddItem(IT_SCREEN, u"screen", nullptr, nullptr);
    if (!QTest::qWaitForWindowExposed(h.frame.get()) || !screen || h.list()->LoadScreenFile(screen, path) != 0)
        return nullptr;
    h.list()->SelectNode(screen);
    return screen;
}

void BM_LargestScreenSentFromTheWindowAgainstTheCore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Largest.pl"));
    if (!windowbench::writeLargestScreen(path)) {
        state.SkipWithError("the screen was not written");
        return;
    }
    QProcess sim;
    const quint16 port = windowbench::startSimController(sim, QStringLiteral(TAVRELO_SIM_CONTROLLER));
    if (!port) {
        state.SkipWithError("the simulated controller did not listen");
        return;
    }
    frametest::FrameHarness h;
    CCore& core = h.core;
    tagItemData* screen = openInFrame(h, path);
    if (!screen) {
        state.SkipWithError("the screen did not open");
        return;
    }
    auto* send = support::findByControlId<QToolButton>(h.frame->MainToolBar(), int(spine::ID_SEND_PROGRAMS));
    windowbench::linkToSimController(screen, port);
    const LinkSettings link = core.GetSendLink(screen);
    double fromCore = 0, fromDialog = 0, fromFrame = 0;
    for (auto _ : state) {
        sorvane::render::CContentCompiler::ForgetCompiled(nullptr);
        QElapsedTimer clock;
        clock.start();
        const int sent = core.SendPrograms(screen, link);
        fromCore = double(clock.nsecsElapsed()) / 1e6;
        sorvane::render::CContentCompiler::ForgetCompiled(nullptr);
        dialogs::CTaskDlg task(core);
        task.SetTask(dialogs::TaskRequest::send(screen, link));
        clock.restart();
        task.exec();
        fromDialog = double(clock.nsecsElapsed()) / 1e6;
        sorvane::render::CContentCompiler::ForgetCompiled(nullptr);
        QCoreApplication::processEvents();
        clock.restart();
        QTest::mouseClick(send, Qt::LeftButton);   // returns once the dialog has closed itself
        fromFrame = double(clock.nsecsElapsed()) / 1e6;
        if (sent <= 0 || task.Result() <= 0 || !send)
            state.SkipWithError("a send failed");
        state.SetIterationTime(fromFrame / 1e3);
    }
    sim.terminate();
    sim.waitForFinished(5000);
    state.counters["core_ms"] = fromCore;
    state.counters["dialog_ms"] = fromDialog;
    state.counters["frame_ms"] = fromFrame;
    state.counters["dialog_ratio"] = fromCore > 0 ? fromDialog / fromCore : 0;
    state.counters["frame_ratio"] = fromCore > 0 ? fromFrame / fromCore : 0;
}
BENCHMARK(BM_LargestScreenSentFromTheWindowAgainstTheCore)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_SameScreenSentTwentyTimesKeepsMemoryFlat(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Largest.pl"));
    QProcess sim;
    const quint16 port = windowbench::writeLargestScreen(path)
                             ? windowbench::startSimController(sim, QStringLiteral(TAVRELO_SIM_CONTROLLER))
                             : 0;
    if (!port) {
        state.SkipWithError("no screen or no simulated controller");
        return;
    }
    frametest::FrameHarness h;
    tagItemData* screen = openInFrame(h, path);
    if (!screen) {
        state.SkipWithError("the screen did not open");
        return;
    }
    auto* send = support::findByControlId<QToolButton>(h.frame->MainToolBar(), int(spine::ID_SEND_PROGRAMS));
    windowbench::linkToSimController(screen, port);
    std::vector<double> after;
    for (auto _ : state) {
        after.clear();
        for (int i = 0; i < 20 && send; ++i) {
            QTest::mouseClick(send, Qt::LeftButton);   // returns once the dialog has closed itself
            for (int k = 0; k < 3; ++k)
                QCoreApplication::processEvents();
            after.push_back(residentMb());
        }
    }
    sim.terminate();
    sim.waitForFinished(5000);
    if (after.size() != 20) {
        state.SkipWithError("the sends did not run");
        return;
    }
    double step = 0;
    QStringList line;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i > 0)
            step = std::max(step, after[i] - after[i - 1]);
        line.append(QString::number(after[i], 'f', 1));
    }
    state.counters["first_MB"] = after.front();
    state.counters["last_MB"] = after.back();
    state.counters["growth_2_to_20_MB"] = after.back() - after[1];
    state.counters["largest_step_MB"] = step;
    std::fprintf(stderr, "resident after each of 20 sends of the largest screen (MB): %s\n",
                 qPrintable(line.join(QStringLiteral(" "))));
    // A send kept for the next replaces the last one's: nothing may pile up.
    if (after.back() - after[1] > 8)
        state.SkipWithError("memory grows with each send of the same screen");
}
BENCHMARK(BM_SameScreenSentTwentyTimesKeepsMemoryFlat)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
