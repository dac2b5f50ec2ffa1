// Resident memory around a bulk send of 20 mid screens (1024 x 256, 4 scenes
// of 8 sections, each a rich text, a picture and a table), opened from their
// files as the program opens them and sent from the bulk-send window through
// the task dialog to the simulated controller, run as a program of its own so
// what it keeps is not counted here. Counters: the growth of the peak over
// the level before the send, and what is still held after it, in MB: each
// screen's compile goes with its send, so nothing may stay.
//
// The same send's wall time, from the click to the window at rest, against
// its floor: a minimal client sending the same blocks to the same
// controller (a connection a block, one frame and its acknowledgement at a
// time, the controller's 200 ms between a screen's blocks), alternated with
// the program round by round. Counters: the median ratio and its spread,
// and the time between one screen's task dialog and the next.
#include "app/dialogs/groups/SettingBulkProgram.h"
#include "app/dialogs/task/TaskDlg.h"
#include "core/api/Core.h"
#include "core/model/ItemData.h"
#include "core/api/ScreenCopy.h"
#include "core/link/CommSession.h"
#include "core/link/Commands.h"
#include "core/link/Frame.h"
#include "core/link/ProgramTransfer.h"
#include "core/model/NodePictures.h"
#include "core/render/ContentCompiler.h"
#include "core/render/ProgramSchema.h"
#include "Screens.h"
#include "bench/AtRest.h"
#include "bench/MinimalClient.h"
#include "support/TaskRunners.h"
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
#include <array>
#include <chrono>
#include <thread>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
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
        windowbench::linkToSimController(screen, port);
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
        dialogs::CSettingBulkProgram dlg(core, nullptr, folder + QStringLiteral("/groupinfo.ini"), support::taskDialogRunner(core));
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

// One block of a screen's send as the link puts it on the wire: its frames
// and where each ends.
struct WireBlock {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> ends;
};
using ScreenWire = std::array<WireBlock, std::size(sorvane::render::program::BlockOrder)>;

// The blocks a screen's send carries, compiled from a copy as the send
// compiles them, framed for the controller at `address`.
bool wireOf(tagItemData* screen, std::uint8_t address, ScreenWire& out)
{
    using namespace sorvane::render;
    CScreenCopy copy(screen);
    if (!copy.ok() || !CContentCompiler::Compile(copy.screen()))
        return false;
    for (std::size_t b = 0; b < out.size(); ++b) {
        const auto block = program::BlockOrder[b];
        std::vector<std::uint8_t> data(CContentCompiler::GetBlockSize(copy.screen(), block));
        CContentCompiler::CopyBlock(copy.screen(), block, data.data(), data.size());
        WireBlock& w = out[b];
        const auto n = std::uint32_t(data.size());
        for (const Chunk& c : PlanChunks(LinkKind::Tcp, n)) {
            std::uint8_t header[kFrameHeaderSize];
            WriteFrameHeader(ChunkHeader(LinkKind::Tcp, address, 1, sorvane::link::ProgramBlockCommand(block), n, c), header);
            w.bytes.insert(w.bytes.end(), header, header + kFrameHeaderSize);
            w.bytes.insert(w.bytes.end(), data.begin() + c.offset, data.begin() + c.offset + c.size);
            w.ends.push_back(w.bytes.size());
        }
    }
    CContentCompiler::FreeBuffers(copy.screen());
    return true;
}

// One block sent by the least a client can do: a connection of its own, one
// blocking send and one blocking receive of the 'A' per frame; the last
// frame is acknowledged only for the last block, as the link asks.
bool sendBlock(quint16 port, const WireBlock& w, bool ackLast)
{
    return bench::sendFramesOverTcp(port, w.bytes.data(), w.ends, ackLast);
}

// The bound: a minimal client sending the same blocks to the same
// controller, with the controller's 200 ms between a screen's blocks and
// nothing between screens. Its seconds, or -1 when a block failed.
double minimalClient(quint16 port, const std::vector<ScreenWire>& screens)
{
    QElapsedTimer t;
    t.start();
    for (const ScreenWire& screen : screens)
        for (std::size_t b = 0; b < screen.size(); ++b) {
            if (b > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!sendBlock(port, screen[b], b + 1 == screen.size()))
                return -1;
        }
    return secondsOf(t);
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The bulk send from the click to the window at rest, against the minimal
// client, alternated round by round as the link benches do, so both meet
// the same load. range(0): the rounds. Counters: the median ratio and its
// spread, and where a screen's time beyond the client's went.
void BM_BulkSendOfTwentyMidScreensAgainstAMinimalClient(benchmark::State& state)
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
    std::vector<ScreenWire> wires(screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (!wireOf(screens[i], std::uint8_t(screens[i]->Global.ID), wires[i])) {
            state.SkipWithError("a screen did not compile");
            return;
        }
    // CI's brief run asks for fewer rounds (TAVRELO_BENCH_ROUNDS).
    const int asked = qEnvironmentVariableIntValue("TAVRELO_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : int(state.range(0));
    std::vector<double> ratios, coreRatios;
    double between = 0, took = 0, bound = 0, checks = 0, taken = 0;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            bound = minimalClient(port, wires);
            // The core alone, each screen's compile made beforehand as the
            // bulk send makes it ahead: what the link adds to the client.
            {
                std::vector<std::unique_ptr<CScreenCopy>> copies;
                for (tagItemData* s : screens) {
                    copies.push_back(std::make_unique<CScreenCopy>(s));
                    CCore::CompileAhead(copies.back()->screen(), false);
                }
                // What a send does before its first block, the compile made ahead.
                QElapsedTimer step;
                for (const auto& c : copies) {
                    using sorvane::render::CContentCompiler;
                    step.start();
                    CContentCompiler::UndrawableItem(c->screen());
                    checks += secondsOf(step);
                    step.start();
                    CContentCompiler::Compile(c->screen());
                    CContentCompiler::FreeBuffers(c->screen());
                    taken += secondsOf(step);
                }
                QElapsedTimer t;
                t.start();
                for (std::size_t i = 0; i < screens.size(); ++i)
                    if (core.SendPrograms(copies[i]->screen(), core.GetSendLink(screens[i])) <= 0)
                        state.SkipWithError("a send failed");
                coreRatios.push_back(secondsOf(t) / bound);
            }
            // As the program finds it: nothing kept of an earlier send.
            sorvane::render::CContentCompiler::ForgetCompiled(nullptr);
            dialogs::CSettingBulkProgram dlg(core, nullptr, dir.filePath(QStringLiteral("groupinfo.ini")),
                                             support::taskDialogRunner(core));
            dlg.show();
            settle();
            DialogTimes times;
            bench::RestWatch rest;
            times.clock.start();
            rest.start();
            QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, dialogs::CSettingBulkProgram::IDC_SEND),
                              Qt::LeftButton);
            took = rest.untilRest() / 1e3;
            if (bound <= 0 || times.shown.size() != screens.size() || times.hidden.size() != screens.size()) {
                state.SkipWithError("a send failed");
                return;
            }
            between = times.shown.front();
            for (std::size_t i = 1; i < screens.size(); ++i)
                between += times.shown[i] - times.hidden[i - 1];
            ratios.push_back(took / bound);
        }
        state.SetIterationTime(took);
    }
    sim.terminate();
    sim.waitForFinished(5000);
    double load[3] = {};
    getloadavg(load, 3);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    const double n = double(screens.size());
    state.counters["ratio_median"] = median(ratios);
    state.counters["core_alone_ratio_median"] = median(coreRatios);
    state.counters["ratio_min"] = *low;
    state.counters["ratio_max"] = *high;
    state.counters["client_s"] = bound;
    state.counters["took_s"] = took;
    state.counters["beyond_client_ms_each"] = (took - bound) / n * 1e3;
    state.counters["between_dialogs_ms_each"] = between / n * 1e3;
    state.counters["load_1min"] = load[0];
    state.counters["picture_check_ms_each"] = checks / (n * rounds) * 1e3;
    state.counters["compile_taken_ms_each"] = taken / (n * rounds) * 1e3;
    QStringList each;
    for (double r : ratios)
        each.append(QString::number(r, 'f', 3));
    std::fprintf(stderr,
                 "bulk send of 20 mid screens against a minimal client, %d rounds alternated (load %.1f):"
                 " ratios %s; median %.3f, spread %.3f-%.3f; last round %.2f s against %.2f s,"
                 " between dialogs %.1f ms a screen; the core alone %.3f (before the first block: pictures"
                 " checked %.1f ms, the compile made ahead taken %.1f ms)\n",
                 rounds, load[0], qPrintable(each.join(u' ')), median(ratios), *low, *high, took, bound,
                 between / n * 1e3, median(coreRatios), checks / (n * rounds) * 1e3, taken / (n * rounds) * 1e3);
}
BENCHMARK(BM_BulkSendOfTwentyMidScreensAgainstAMinimalClient)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
