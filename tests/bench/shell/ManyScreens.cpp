// A start that reopens many small screens of the last session (one in eight
// damaged, set aside and told), until the shown window has painted, and the
// quit that closes them all, with 200 and
// with 800 screens. The interface thread's CPU time is taken, so other work
// on the machine does not count, and the least of three rounds, so a round
// the machine slowed (caches, frequency) does not either; four times the
// screens must cost well under sixteen times the time, or some step grows
// with the square of the screens. Beside it, what the operator waits: from
// the start or the quit to the window at rest, deferred work included.
#include "../../app/shell/FrameTestUtil.h"
#include "bench/AtRest.h"
#include "support/SeamScope.h"

#include <QFile>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

using namespace shell;
using frametest::FrameHarness;

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

struct Costs {
    double start = 0, quit = 0;           // CPU
    double startRest = 0, quitRest = 0;   // to the window at rest
    bool ok = false;
};

Costs startAndQuit(int screens)
{
    Costs c;
    FrameHarness h("UI_EN.rcc", false);
    OpenScreenLists& lists = h.app->Settings().screens;
    const QString first = h.writeProgramList(QStringLiteral("S0000"));
    int damaged = 0;
    for (int n = 0; n < screens; ++n) {
        const QString name = QStringLiteral("userdata/S%1.pl").arg(n, 4, 10, QChar(u'0'));
        lists.savePath << name;
        if (n > 0 && n % 8 == 0) {
            // One in eight no longer loads: set aside and told, as at a real start.
            QFile bad(h.folder + name);
            if (!bad.open(QIODevice::WriteOnly) || bad.write("not a program list") < 0)
                return c;
            ++damaged;
        } else if (first.isEmpty() || (n > 0 && !QFile::copy(first, h.folder + name))) {
            return c;
        }
    }
    support::SeamScope seams;
    seams.nextAnswer(QMessageBox::Ok);
    h.frame->resize(1600, 1000);
    bench::RestWatch rest;
    rest.start();
    double t0 = cpuMs();
    if (!h.frame->OnCreate())
        return c;
    h.frame->show();
    if (!QTest::qWaitForWindowExposed(h.frame.get()))
        return c;
    settle();
    c.start = cpuMs() - t0;
    c.startRest = rest.untilRest();
    if (h.screenCount() != screens - damaged || spine::seams().lastMessage.isEmpty())
        return c;
    rest.start();
    t0 = cpuMs();
    h.frame->close();
    settle();
    c.quit = cpuMs() - t0;
    c.quitRest = rest.untilRest();
    c.ok = h.screenCount() == 0;
    return c;
}

void BM_StartAndQuitWithManyScreens(benchmark::State& state)
{
    const auto least = [](int screens) {
        Costs best;
        for (int round = 0; round < 3; ++round) {
            const Costs c = startAndQuit(screens);
            if (!c.ok)
                return c;
            if (round == 0 || c.start < best.start)
                best.start = c.start;
            if (round == 0 || c.quit < best.quit)
                best.quit = c.quit;
            if (round == 0 || c.startRest < best.startRest)
                best.startRest = c.startRest;
            if (round == 0 || c.quitRest < best.quitRest)
                best.quitRest = c.quitRest;
            best.ok = true;
        }
        return best;
    };
    for (auto _ : state) {
        const Costs few = least(200);
        const Costs many = least(800);
        if (!few.ok || !many.ok) {
            state.SkipWithError("the screens did not all open and close");
            return;
        }
        state.SetIterationTime((many.start + many.quit) / 1e3);
        state.counters["start_200_ms"] = few.start;
        state.counters["start_800_ms"] = many.start;
        state.counters["quit_200_ms"] = few.quit;
        state.counters["quit_800_ms"] = many.quit;
        state.counters["start_to_rest_200_ms"] = few.startRest;
        state.counters["start_to_rest_800_ms"] = many.startRest;
        state.counters["quit_to_rest_200_ms"] = few.quitRest;
        state.counters["quit_to_rest_800_ms"] = many.quitRest;
        std::fprintf(stderr,
                     "start: %.0f / %.0f ms, quit: %.0f / %.0f ms (CPU, 200 / 800 screens); to the window at rest:"
                     " start %.0f / %.0f ms, quit %.0f / %.0f ms\n",
                     few.start, many.start, few.quit, many.quit, few.startRest, many.startRest, few.quitRest,
                     many.quitRest);
        if (many.start > 8 * few.start + 200)
            state.SkipWithError("the start grows with the square of the screens");
        if (many.quit > 8 * few.quit + 200)
            state.SkipWithError("the quit grows with the square of the screens");
    }
}
BENCHMARK(BM_StartAndQuitWithManyScreens)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
