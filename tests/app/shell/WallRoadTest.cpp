// The largest screen a panel takes (4096 x 512, 16 scenes of 16 sections)
// through the real main window: opened from its file, a section of another
// scene selected, previewed, sent to the simulated controller and quit. The
// window answers within its bound at every step; the controller gets the
// bytes the compiler makes of the screen as it was built; opening and
// closing it ten times leaves the memory where it was.
#include "FrameTestUtil.h"
#include "PreviewProbe.h"

#include "app/dialogs/task/TaskDlg.h"
#include "app/preview/PreView.h"
#include "app/shell/CommandTables.h"
#include "core/link/Commands.h"
#include "core/model/NodePictures.h"
#include "core/render/ContentCompiler.h"
#include "platform/Clock.h"
#include "support/Heartbeat.h"
#include "support/ModalScript.h"
#include "support/SeamScope.h"
#include "support/SimController.h"
#include "support/TreeBuilder.h"
#include "support/Widgets.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

using namespace sorvane::render;

using namespace shell;
using namespace sorvane::link;
using frametest::FrameHarness;
using sorvane::model::NodePictures;

namespace {

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Runs one step of the road and records how long it took and the widest
// gap in the window's answering, also for what the step left queued (the
// wall benchmark holds these times; a test on a shared machine only records).
void answers(const char* step, const std::function<void()>& run)
{
    support::Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    run();
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(support::waitAtRest());
    heartbeat.stop();
    ::testing::Test::RecordProperty(std::string(step) + "_ms", int(took));
    ::testing::Test::RecordProperty(std::string(step) + "_gap_ms", int(heartbeat.widestGapMs()));
    SCOPED_TRACE(step);
    RECORD_ANSWER_GAPS(heartbeat);
}

void clickTool(FrameHarness& h, unsigned id)
{
    QToolButton* button = support::findByControlId<QToolButton>(h.frame->MainToolBar(), int(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

tagItemData* openWall(FrameHarness& h, const QString& path)
{
    support::SeamScope seams;
    seams.nextFileName(path);
    h.list()->SelectNode(nullptr);
    clickTool(h, ID_OPEN_FILE);
    for (unsigned n = 0; tagItemData* s = h.core.GetScreen(n); ++n)
        if (QString::fromUtf16(s->Name) == QStringLiteral("Wall"))
            return s;
    return nullptr;
}

using Blocks = std::array<std::vector<std::uint8_t>, 4>;

// The four blocks in the order they go out.
Blocks compiledBlocks(tagItemData* screen)
{
    const struct {
        std::size_t (*size)(tagItemData*);
        std::size_t (*copy)(tagItemData*, std::uint8_t*, std::size_t);
    } readers[] = {{CContentCompiler::GetPageMapSize, CContentCompiler::CopyPageMap},
                   {CContentCompiler::GetProgramMapSize, CContentCompiler::CopyProgramMap},
                   {CContentCompiler::GetProgramMaskSize, CContentCompiler::CopyProgramMask},
                   {CContentCompiler::GetProgramDataSize, CContentCompiler::CopyProgramData}};
    Blocks out;
    for (std::size_t i = 0; i < 4; ++i) {
        out[i].resize(readers[i].size(screen));
        readers[i].copy(screen, out[i].data(), out[i].size());
    }
    return out;
}

} // namespace

TEST(WallRoad, TheLargestScreenAnswersAtEveryStepAndSendsWhatTheCompilerMakes)
{
    // The pauses between blocks shortened, the reply waits still long enough
    // for the controller to take in 21 MB on a busy machine.
    platform::ScopedClockScale faster(5);
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    FrameHarness h;
    h.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));

    // The wall, built, saved and compiled in a core of its own.
    support::WallSpec spec;
    spec.picture = h.folder + QStringLiteral("poster.png");
    ASSERT_TRUE(support::writeWallPicture(spec.picture));
    const QString path = h.folder + QStringLiteral("userdata/Wall.pl");
    Blocks golden;
    {
        CCore scratch;
        scratch.SetCurLang(h.core.GetCurLang());
        tagItemData* built = support::buildWallScreen(scratch, spec);
        ASSERT_NE(built, nullptr);
        ASSERT_EQ(scratch.SavePL(built, reinterpret_cast<const char16_t*>(path.utf16())), 0);
        ASSERT_EQ(CContentCompiler::Compile(built), 1);
        golden = compiledBlocks(built);
        CContentCompiler::FreeBuffers(built);
    }
    support::ModalScript script(60000);

    tagItemData* wall = nullptr;
    answers("open", [&] { wall = openWall(h, path); });
    ASSERT_NE(wall, nullptr);
    ::testing::Test::RecordProperty("open_pictures_KB", int(NodePictures::bytesHeld() / 1024));
    editor::CScreenLed* canvas = h.frame->FindItemWindow(wall);
    ASSERT_NE(canvas, nullptr);

    // A section of the sixth scene: its scene is drawn on the canvas.
    tagItemData* scene = wall->FirstChild;
    for (int i = 0; i < 5; ++i)
        scene = scene->NextSibling;
    tagItemData* section = scene->FirstChild->NextSibling;
    answers("select", [&] { h.list()->SelectNode(section); });
    EXPECT_EQ(canvas->selectedItem(), section);
    // The shown scene's pictures are made; the other scenes' cost nothing.
    ::testing::Test::RecordProperty("shown_pictures_KB", int(NodePictures::bytesHeld() / 1024));
    EXPECT_LE(NodePictures::bytesHeld(), sorvane::model::DEFAULT_PICTURE_BUDGET);

    script.expect(QStringLiteral("preview::CPreView"), [](QWidget* m) {
        auto* view = qobject_cast<preview::CPreView*>(m);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(frametest::waitUntilPreviewLit(view, 5000));
        // It plays a moment while the window's answers are recorded: a
        // stretch of activity, not a wait for an event.
        QTest::qWait(300);
        QTest::keyClick(view, Qt::Key_Escape);
    });
    answers("preview", [&] { h.frame->CommandAction(ID_PREVIEW)->trigger(); });
    EXPECT_EQ(script.pending(), 0);

    frametest::bindTcp(wall, peer.port());
    h.list()->SelectNode(wall);
    script.allow(QStringLiteral("dialogs::CTaskDlg"));
    answers("send", [&] { clickTool(h, ID_SEND_PROGRAMS); });
    EXPECT_EQ(dialogs::CTaskDlg::LiveTaskDialog(), nullptr);
    const std::vector<sim::Block> got = controller.blocks();
    ASSERT_EQ(got.size(), 4u);
    const std::uint8_t commands[] = {TOS_PAGEMAP, TOS_PROGMAP, TOS_PROGMASK, TOS_PROGDATA};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].header.command, commands[i]);
        EXPECT_TRUE(std::vector<std::uint8_t>(got[i].data.begin(), got[i].data.end()) == golden[i]) << "block " << i;
    }
    ::testing::Test::RecordProperty("program_data_KB", int(golden[3].size() / 1024));
    // The compile made every picture, within the same bound.
    ::testing::Test::RecordProperty("sent_pictures_KB", int(NodePictures::bytesHeld() / 1024));
    EXPECT_LE(NodePictures::bytesHeld(), sorvane::model::DEFAULT_PICTURE_BUDGET);

    // Ten opens and closes: each close gives back what the open took.
    const int screens = h.screenCount();
    h.tree()->OnMenuCommand(32889, wall);   // close the screen
    ASSERT_EQ(h.screenCount(), screens - 1);
    long firstClosed = 0;
    for (int cycle = 0; cycle < 10; ++cycle) {
        tagItemData* again = openWall(h, path);
        ASSERT_NE(again, nullptr) << cycle;
        h.list()->SelectNode(again->FirstChild->FirstChild);
        QCoreApplication::processEvents();
        h.tree()->OnMenuCommand(32889, again);
        // Its window goes as the program's own loop lets it go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (cycle == 0)
            firstClosed = residentKb();
    }
    const long growth = residentKb() - firstClosed;
    ::testing::Test::RecordProperty("ten_cycles_growth_KB", int(growth));
    // The sanitizer's allocator holds freed memory back on purpose; there its
    // leak check stands in for this one.
    if (!support::kSanitized) {
        EXPECT_LT(growth, 8 * 1024);
    }

    // Quit with the wall open, saving it as the default setting does.
    wall = openWall(h, path);
    ASSERT_NE(wall, nullptr);
    answers("reopen_select", [&] { h.list()->SelectNode(wall->FirstChild->FirstChild); });
    answers("quit", [&] { h.frame->close(); });
    EXPECT_FALSE(h.frame->isVisible());
    EXPECT_EQ(h.core.GetScreen(0), nullptr);
    EXPECT_EQ(script.failures().size(), 0);
}
