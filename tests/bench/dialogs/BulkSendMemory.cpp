// Resident memory around a bulk send of 20 mid screens (1024 x 256, 4 scenes
// of 8 sections, each a rich text, a picture and a table), opened from their
// files as the program opens them and sent from the bulk-send window through
// the task dialog to the simulated controller, run as a program of its own so
// what it keeps is not counted here. Counters: the growth of the peak over
// the level before the send, and what is still held after it, in MB: each
// screen's compile goes with its send, so nothing may stay.
//
// The same send's wall time against the bound the link sets, measured in
// the same run against the same controller: for each screen the
// controller's three 200 ms pauses between blocks, and for each of its four
// blocks one request of one frame (connect, frame, acknowledgement, close)
// plus one round trip per further frame; the screen's compile beside it.
// The send is timed from the click to the window at rest. Counters: the
// ratio, and where the rest went: between one screen's task
// dialog and the next, and inside each dialog beyond the wire (a screen's
// compile, made ahead while the link waits on the controller for the one
// before it, shows here only where it is not hidden).
#include "app/dialogs/groups/SettingBulkProgram.h"
#include "app/dialogs/task/TaskDlg.h"
#include "core/api/Core.h"
#include "core/model/ItemData.h"
#include "core/api/ScreenCopy.h"
#include "core/link/CommSession.h"
#include "core/link/Commands.h"
#include "core/link/Frame.h"
#include "core/model/NodePictures.h"
#include "core/render/ContentCompiler.h"
#include "core/render/ProgramSchema.h"
#include "Screens.h"
#include "bench/AtRest.h"
#include "support/Widgets.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The peak starts again from what is resident now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Twenty mid screens opened from their files, each linked to the simulated
// controller; empty when something failed (the state says what).
std::vector<tagItemData*> openMidScreens(benchmark::State& state, CCore& core, const QString& folder, quint16 port)
{
    std::vector<tagItemData*> out;
    if (!windowbench::writeMidScreens(folder, 20)) {
        state.SkipWithError("the screens were not written");
        return {};
    }
    tagItemData* last = nullptr;
    const QStringList files = QDir(folder + QStringLiteral("/userdata")).entryList({QStringLiteral("*.pl")}, QDir::Files,
                                                                                  QDir::Name);
    for (const QString& file : files) {
        tagItemData* screen = core.AddItem(IT_SCREEN, u"screen", nullptr, last);
        const QString path = folder + QStringLiteral("/userdata/") + file;
        if (!screen || core.LoadPL(screen, reinterpret_cast<const char16_t*>(path.utf16())) != 0) {
            state.SkipWithError("a screen did not load");
            return {};
        }
        tagGlobalInfo& g = screen->Global;
        g.CommType = COMM_NETWORK;
        std::memset(g.Host, 0, sizeof g.Host);
        std::memcpy(g.Host, "127.0.0.1", 9);
        g.HostKind = 0;
        g.HostPort = port;
        g.ID = 1;
        last = screen;
        out.push_back(screen);
    }
    if (out.size() != 20) {
        state.SkipWithError("not 20 screens");
        return {};
    }
    return out;
}

void BM_BulkSendOfTwentyMidScreensGivesItsMemoryBack(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QProcess sim;
    const quint16 port = windowbench::startSimController(sim, QStringLiteral(TAVRELO_SIM_CONTROLLER));
    if (!port) {
        state.SkipWithError("the simulated controller did not listen");
        return;
    }
    CCore core;
    if (openMidScreens(state, core, folder, port).empty())
        return;
    double before = 0, peak = 0, after = 0;
    bool peakKnown = false;   // the kernel started the peak again
    for (auto _ : state) {
        dialogs::CSettingBulkProgram dlg(core, nullptr, folder + QStringLiteral("/groupinfo.ini"));
        dlg.show();
        settle();
        before = statusMb("VmRSS:");
        resetPeak();
        peakKnown = statusMb("VmHWM:") < before + 4;
        QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, dialogs::CSettingBulkProgram::IDC_SEND),
                          Qt::LeftButton);
        settle();
        peak = statusMb("VmHWM:");
        after = statusMb("VmRSS:");
    }
    // Where what is still held sits: the node pictures, the kept compiles,
    // and what the allocator keeps free.
    const double pictures = double(sorvane::model::NodePictures::bytesHeld()) / (1 << 20);
    sorvane::render::CContentCompiler::ForgetCompiled(nullptr);
    const double withoutKept = statusMb("VmRSS:");
    malloc_trim(0);
    const double trimmed = statusMb("VmRSS:");
    sim.terminate();
    sim.waitForFinished(5000);
    state.counters["before_MB"] = before;
    state.counters["peak_growth_MB"] = peak - before;
    state.counters["held_after_MB"] = after - before;
    // Each screen's compile goes with its send, and nothing else of a send
    // may stay: not the task dialog's, the progress road's or a copy.
    if (after - before > 10 || (peakKnown && peak - before > 60))
        state.SkipWithError("a send keeps memory after it has ended");
    std::fprintf(stderr,
                 "bulk send of 20 mid screens: %.1f MB before, peak %.1f, after %.1f; pictures %.1f MB;"
                 " without kept compiles %.1f, trimmed %.1f\n",
                 before, peak, after, pictures, withoutKept, trimmed);
}
BENCHMARK(BM_BulkSendOfTwentyMidScreensGivesItsMemoryBack)->Unit(benchmark::kMillisecond)->Iterations(1);

using namespace sorvane::link;

double secondsOf(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// One program request of `n` bytes to the controller, as a send's block goes.
double requestSeconds(quint16 port, std::uint32_t n)
{
    CommSession s;
    CreateCommSession(s, 1, kRequestTimeout, nullptr);
    SetCommSessionNetwork(s, "127.0.0.1", port, 0);
    s.request.assign(n, 0xA5);
    QElapsedTimer t;
    t.start();
    const int rc = s.sendRequest(TOS_PROGDATA, REPLY_ACK_LAST);
    return rc == int(n) ? secondsOf(t) : -1;
}

double fastestRequest(quint16 port, std::uint32_t n)
{
    double best = 1e9;
    for (int i = 0; i < 20; ++i)
        if (const double t = requestSeconds(port, n); t >= 0)
            best = std::min(best, t);
    return best;
}

// Shows and hides of the task dialogs, in order.
class DialogTimes : public QObject {
public:
    DialogTimes() { qApp->installEventFilter(this); }
    ~DialogTimes() override { qApp->removeEventFilter(this); }
    QElapsedTimer clock;
    std::vector<double> shown, hidden;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (qobject_cast<dialogs::CTaskDlg*>(o) && !e->spontaneous()) {
            if (e->type() == QEvent::Show)
                shown.push_back(secondsOf(clock));
            else if (e->type() == QEvent::Hide)
                hidden.push_back(secondsOf(clock));
        }
        return false;
    }
};

void BM_BulkSendOfTwentyMidScreensAgainstTheLinkBound(benchmark::State& state)
{
    QTemporaryDir dir;
    QProcess sim;
    const quint16 port = windowbench::startSimController(sim, QStringLiteral(TAVRELO_SIM_CONTROLLER));
    if (!port) {
        state.SkipWithError("the simulated controller did not listen");
        return;
    }
    CCore core;
    const std::vector<tagItemData*> screens = openMidScreens(state, core, dir.path(), port);
    if (screens.empty())
        return;
    // The link's own times, to the same controller in the same run.
    const double one = fastestRequest(port, kChunkSize);
    const double roundTrip = std::max(0.0, (fastestRequest(port, 128 * kChunkSize) - one) / 127);
    // Each screen's blocks and compile, from a copy as the send makes it.
    double wire = 0, compile = 0;
    for (tagItemData* screen : screens) {
        // As the send finds it: each screen's kept compile goes with its send.
        sorvane::render::CContentCompiler::ForgetCompiled(nullptr);
        CScreenCopy copy(screen);
        QElapsedTimer t;
        t.start();
        if (!copy.ok() || !sorvane::render::CContentCompiler::Compile(copy.screen())) {
            state.SkipWithError("a screen did not compile");
            return;
        }
        compile += secondsOf(t);
        wire += 3 * 0.2;   // the controller's pauses between blocks
        for (const auto block : sorvane::render::program::BlockOrder) {
            const auto n = std::uint32_t(sorvane::render::CContentCompiler::GetBlockSize(copy.screen(), block));
            wire += one + double(PlanChunks(LinkKind::Tcp, n).size() - 1) * roundTrip;
        }
        sorvane::render::CContentCompiler::FreeBuffers(copy.screen());
    }
    sorvane::render::CContentCompiler::ForgetCompiled(nullptr);
    double took = 0, between = 0, inDialogs = 0;
    for (auto _ : state) {
        dialogs::CSettingBulkProgram dlg(core, nullptr, dir.filePath(QStringLiteral("groupinfo.ini")));
        dlg.show();
        settle();
        DialogTimes times;
        bench::RestWatch rest;
        times.clock.start();
        rest.start();
        QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, dialogs::CSettingBulkProgram::IDC_SEND),
                          Qt::LeftButton);
        // What the operator waits for: the click to the bulk window at rest.
        took = rest.untilRest() / 1e3;
        if (times.shown.size() != screens.size() || times.hidden.size() != screens.size()) {
            state.SkipWithError("not one task dialog a screen");
            return;
        }
        between = times.shown.front() + (took - times.hidden.back());
        for (std::size_t i = 0; i < screens.size(); ++i) {
            inDialogs += times.hidden[i] - times.shown[i];
            if (i > 0)
                between += times.shown[i] - times.hidden[i - 1];
        }
        state.SetIterationTime(took);
    }
    sim.terminate();
    sim.waitForFinished(5000);
    const double n = double(screens.size());
    state.counters["took_s"] = took;
    state.counters["bound_s"] = wire;
    state.counters["ratio"] = wire > 0 ? took / wire : 0;
    state.counters["compile_ms_each"] = compile / n * 1e3;
    state.counters["between_dialogs_ms_each"] = between / n * 1e3;
    state.counters["in_dialog_beyond_wire_ms_each"] = (inDialogs - wire) / n * 1e3;
    std::fprintf(stderr,
                 "bulk send of 20 mid screens: %.2f s against a bound of %.2f s (ratio %.3f; one request %.2f ms,"
                 " round trip %.3f ms); a screen: compile %.1f ms, between dialogs %.1f ms, in its dialog beyond"
                 " the wire %.1f ms\n",
                 took, wire, wire > 0 ? took / wire : 0, one * 1e3, roundTrip * 1e3, compile / n * 1e3,
                 between / n * 1e3, (inDialogs - wire) / n * 1e3);
}
BENCHMARK(BM_BulkSendOfTwentyMidScreensAgainstTheLinkBound)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
