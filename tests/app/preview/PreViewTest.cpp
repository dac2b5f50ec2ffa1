// The preview window driven through QTest: size at its dot, title, the bar
// on hover, play, pause and Escape; screenshots and a short recording.
#include "PlayTestUtil.h"

#include "app/controls/IconButton.h"
#include "app/preview/PreView.h"
#include "core/model/CoreAccess.h"
#include "core/model/NodePictures.h"
#include "platform/LangPack.h"
#include "support/Screenshots.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace preview;
using namespace previewtest;

namespace {

// Appends "/preview" to the TAVRELO_TEST_OUTPUT environment variable and creates the folder with
// mkpath, which also makes missing parents and succeeds if the folder exists; the result is not
// checked, so a folder that cannot be made only shows up when a later save fails.
QString outputDir()
{
    const QString dir = qEnvironmentVariable("TAVRELO_TEST_OUTPUT") + QStringLiteral("/preview");
    QDir().mkpath(dir);
    return dir;
}

// Loads a language pack from TAVRELO_SHELL_PACK_DIR for as long as the object lives and clears it
// in the destructor; ok keeps the load result so a test can assert on it later, after the dialog
// is built and shown.
struct Pack {
    explicit Pack(const char* file)
    {
        ok = platform::loadLangPack(QStringLiteral(TAVRELO_SHELL_PACK_DIR "/") + QLatin1String(file));
    }
    ~Pack() { platform::clearLangPack(); }
    bool ok = false;
};

// A screen whose scene shows a coloured picture item sliding in.
void colourfulScreen(PlayFixture& f)
{
    // Type 34 is set before the scene is built, so the pictures and the preview are made in this
    // work mode.
    f.screen->Global.Type = 34;   // three colours
    tagItemData* a = f.scene(-1);
    tagItemData* s = f.section(a, QRect(4, 4, 56, 24));
    tagItemData* item = f.item(s, {.in = 5, .inSpeed = 5, .stay = 100000});
    // The gradient keeps every channel in range: red is x * 4, at most 220 for x = 55; green is
    // 255 - y * 10, at least 25 for y = 23; blue wraps through % 256.
    QImage page(56, 24, QImage::Format_RGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 56; ++x)
            page.setPixel(x, y, qRgb(x * 4, 255 - y * 10, (x * y) % 256));
    SetNodePicture(item, page);
}

} // namespace

TEST(PreviewWindow, ClientFollowsTheDisplayAtDotThree)
{
    // At dot 3 a 64 x 32 screen is drawn 193 x 97, as the dialog checks below; the larger screens
    // and smaller displays fall to dots 2 and 1.
    EXPECT_EQ(previewDotFor(64, 32, QSize(1920, 1080)), 3);
    EXPECT_EQ(previewDotFor(600, 480, QSize(1280, 1024)), 2);
    EXPECT_EQ(previewDotFor(2048, 480, QSize(1280, 1024)), 1);
    // The title is the caption's last line joined to the screen's name with a dash, so "Preview
    // the scene\nPreview" and "Lobby" give "Preview-Lobby".
    EXPECT_EQ(previewTitle(QStringLiteral("Preview the scene\nPreview"), QStringLiteral("Lobby")),
              QStringLiteral("Preview-Lobby"));

    PlayFixture f;
    colourfulScreen(f);
    // A virtual clock and a seeded random source make each run repeat the same frames.
    VirtualClock clock;
    RandomSource random(3);
    CPreView dialog(f.core, f.screen->FirstChild, clock, random);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // 193 = 64 × 3 + 1 and 97 = 32 × 3 + 1: one more pixel than the LEDs take at dot 3 in each
    // direction.
    EXPECT_EQ(dialog.size(), QSize(193, 97));
    EXPECT_EQ(dialog.Canvas().geometry(), QRect(0, 0, 193, 97));
    // Showing the dialog starts playback, which is why Play starts disabled and Pause enabled.
    EXPECT_TRUE(dialog.Canvas().Control().IsActive());
    EXPECT_FALSE(dialog.Bar().Button(IDC_PREVIEW_PLAY)->isEnabled());
    EXPECT_TRUE(dialog.Bar().Button(IDC_PREVIEW_PAUSE)->isEnabled());
    dialog.close();

    // A name longer than the LEDs are wide: the window leaves the title its
    // room and shows the LEDs centred.
    f.core.ChangeItemName(f.screen, u"Entrance hall, north door, screen5");
    // The second dialog is built only after the first has closed, and it uses the same clock and
    // random source.
    CPreView wide(f.core, f.screen->FirstChild, clock, random);
    wide.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
    EXPECT_GT(wide.width(), wide.fontMetrics().horizontalAdvance(wide.windowTitle()));
    // The canvas keeps its 193-pixel width and is centred in the wider window: x = (width - 193) /
    // 2.
    EXPECT_EQ(wide.Canvas().geometry(), QRect((wide.width() - 193) / 2, 0, 193, 97));
    wide.close();
}

namespace {
// notePaint has no captures, so the list of painted levels it fills lives at namespace scope; each
// run clears it first.
std::vector<int> g_paintedLevels;
void notePaint(const tagItemData* node) { g_paintedLevels.push_back(int(node->Level)); }
} // namespace

// A preview starts from what the editor painted: an item shown at once is
// not painted again, and the start scene's picture, past what the editor
// keeps, is painted by the first preview and kept for the next one of the
// unchanged screen, which shows the same.
TEST(PreviewWindow, ASecondPreviewPaintsNeitherTheStartSceneNorAShownItemAgain)
{
    PlayFixture f;
    tagItemData* a = f.scene(-1);
    tagItemData* text = f.item(f.section(a, QRect(0, 0, 64, 32)), {.in = 0, .stay = 100000}, IT_SINGLELINE);
    ASSERT_TRUE(support::TreeBuilder::setRecordText(text, QStringLiteral("kept")));
    GetNodePicture(text);
    ASSERT_EQ(sorvane::model::NodePictures::stateOf(text), sorvane::model::PictureState::Current);
    // The scene's picture was dropped, as a large screen's is.
    const std::int64_t budget = sorvane::model::NodePictures::setBudget(0);
    sorvane::model::NodePictures::setBudget(budget);
    // The text's picture is made again, so the scene's picture is the one left for the preview to
    // paint.
    GetNodePicture(text);
    // Each run uses a fresh clock and the same seed, so two runs of an unchanged screen give the
    // same image at 50 ms.
    const auto run = [&] {
        VirtualClock clock;
        RandomSource random(3);
        g_paintedLevels.clear();
        const auto previous = sorvane::model::SetPaintObserver(notePaint);
        QImage shown;
        {
            CPreView dialog(f.core, a, clock, random);
            dialog.show();
            clock.runUntil(50);
            shown = dialog.Canvas().DisplayCopy();
        }
        sorvane::model::SetPaintObserver(previous);
        return shown;
    };
    const QImage first = run();
    // The first preview paints the scene exactly once and nothing at program level.
    EXPECT_EQ(std::count(g_paintedLevels.begin(), g_paintedLevels.end(), int(LEVEL_SCENE)), 1);
    EXPECT_EQ(std::count(g_paintedLevels.begin(), g_paintedLevels.end(), int(LEVEL_PROGRAM)), 0);
    const QImage second = run();
    // The second preview of the unchanged screen paints nothing and must still show the same
    // image.
    EXPECT_TRUE(g_paintedLevels.empty()) << g_paintedLevels.size();
    EXPECT_EQ(second, first);
    // A change to the screen: its scene is painted afresh.
    CCore::NoteWritten(a);
    run();
    EXPECT_EQ(std::count(g_paintedLevels.begin(), g_paintedLevels.end(), int(LEVEL_SCENE)), 1);
}

TEST(PreviewWindow, LedsShowTheScreensWorkMode)
{
    PlayFixture f;
    tagItemData* a = f.scene(-1);
    tagItemData* item = f.item(f.section(a, QRect(0, 0, 64, 32)), {.in = 5, .inSpeed = 1, .stay = 100000});
    QImage page(64, 32, QImage::Format_RGB32);
    page.fill(qRgb(0, 255, 0));
    // A single white pixel at (10, 10) on a green page.
    page.setPixel(10, 10, qRgb(255, 255, 255));
    SetNodePicture(item, page);
    f.screen->Global.Type = 17;   // one colour: red only
    VirtualClock clock;
    RandomSource random(3);
    CPreView dialog(f.core, a, clock, random);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // At 70 ms of virtual time, with an entry of speed 1, the test expects the item to be shown.
    clock.runUntil(70);
    const QImage display = dialog.Canvas().DisplayCopy();
    // LED (10, 10) covers pixels 30 to 32 at dot 3; pixel 31 is inside the LED, and in this mode
    // the white shows red.
    EXPECT_EQ(display.pixel(10 * 3 + 1, 10 * 3 + 1), qRgb(255, 0, 0));
    // The test expects the green LED at (20, 20) to show the unlit colour.
    EXPECT_EQ(display.pixel(20 * 3 + 1, 20 * 3 + 1), editor::kUnlitLed);
    EXPECT_EQ(display.pixel(20 * 3, 20 * 3), qRgb(0, 0, 0));   // the gap between LEDs
}

TEST(PreviewWindow, BarOnHoverPlayPauseAndEscapeCloses)
{
    PlayFixture f;
    colourfulScreen(f);
    Pack pack("UI_EN.rcc");
    // This dialog is built without a clock or random source, so the waits below use QTRY, which
    // polls until its timeout.
    CPreView dialog(f.core, f.screen->FirstChild);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // pack.ok is asserted only after the dialog is shown; the Pack still clears the pack when the
    // test ends.
    ASSERT_TRUE(pack.ok);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preview-Lobby"));
    CPreviewLed& led = dialog.Canvas();
    EXPECT_FALSE(dialog.Bar().isVisible());
    QTest::mouseMove(&led, QPoint(50, 50));
    support::mouseMove(&led, QPoint(50, 50));
    QTRY_VERIFY(dialog.Bar().isVisible());
    // The bar sits at the top of the window and is centred across it.
    EXPECT_EQ(dialog.Bar().y(), 0);
    EXPECT_EQ(dialog.Bar().x(), (dialog.width() - dialog.Bar().width()) / 2);

    // From the canvas onto the bar the bar stays; out of the window it goes.
    QCursor::setPos(dialog.Bar().mapToGlobal(dialog.Bar().rect().center()));
    // The cursor is placed over the bar before the canvas gets its Leave, so the bar stays shown;
    // with the cursor 40 pixels past the window's corner, the bar's own Leave hides it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&led, &leave);
    EXPECT_TRUE(dialog.Bar().isVisible());
    QCursor::setPos(dialog.mapToGlobal(QPoint(dialog.width() + 40, dialog.height() + 40)));
    QCoreApplication::sendEvent(&dialog.Bar(), &leave);
    EXPECT_FALSE(dialog.Bar().isVisible());
    support::mouseMove(&led, QPoint(60, 60));
    QTRY_VERIFY(dialog.Bar().isVisible());

    // Pause, then play again.
    auto* pause = dialog.Bar().Button(IDC_PREVIEW_PAUSE);
    auto* play = dialog.Bar().Button(IDC_PREVIEW_PLAY);
    QTest::mouseClick(pause, Qt::LeftButton);
    // The button states change at once on the click; the player's pause is only waited for.
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_TRUE(play->isEnabled());
    QTRY_VERIFY(led.Control().IsPaused());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(led.Control().IsPaused());
    EXPECT_TRUE(led.Control().IsActive());

    // The keyboard reaches the bar too.
    dialog.Bar().hide();
    QTest::keyClick(&dialog, Qt::Key_Tab);
    EXPECT_TRUE(dialog.Bar().isVisible());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && dialog.Bar().isAncestorOf(focused));
    // Tab moves through the bar's buttons; at most four presses may reach Pause, or the assert
    // below fails.
    for (int i = 0; i < 4 && QApplication::focusWidget() != pause; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pause);
    QTest::keyClick(pause, Qt::Key_Space);
    EXPECT_FALSE(pause->isEnabled());
    QTRY_VERIFY(led.Control().IsPaused());
    QTest::mouseClick(play, Qt::LeftButton);

    // Enter does nothing; Escape closes and stops every player.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog.isVisible());
    EXPECT_FALSE(led.Control().IsActive());
    EXPECT_FALSE(led.Control().Player(0).IsActive());
}

TEST(PreviewWindow, CloseButtonStopsBeforeTheWindowGoes)
{
    PlayFixture f;
    colourfulScreen(f);
    auto* dialog = new CPreView(f.core, f.screen->FirstChild);
    // WA_DeleteOnClose makes closing delete the dialog; the QPointer becomes null once it has
    // gone.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QPointer<CPreView> alive(dialog);
    CPlayControl* control = &dialog->Canvas().Control();
    // The test waits until the first player is running, so closing has a running player to stop.
    QTRY_VERIFY(control->Player(0).IsActive());
    // The bar is shown directly, without any hover, so the close button can be clicked.
    dialog->Bar().show();
    QTest::mouseClick(dialog->Bar().Button(IDC_PREVIEW_CLOSE), Qt::LeftButton);
    // flushDeletes lets the deferred delete from closing run, so alive can be checked.
    support::flushDeletes();
    EXPECT_TRUE(alive.isNull());
}

TEST(PreviewWindow, ScreenshotsInEachLanguageAndARecording)
{
    const char* packs[] = {"UI_EN.rcc", "UI_CN.rcc", "UI_TW.rcc"};
    const char* names[] = {"en", "cn", "tw"};
    // Each language gets a fresh fixture, pack, clock and seed 5; the Pack is declared before the
    // dialog, so it outlives it.
    for (int i = 0; i < 3; ++i) {
        PlayFixture f;
        colourfulScreen(f);
        Pack pack(packs[i]);
        VirtualClock clock;
        RandomSource random(5);
        CPreView dialog(f.core, f.screen->FirstChild, clock, random);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The recording is made only once, with the English pack.
        if (i == 0) {
            // A strip of frames of the entry, one every 40 ms of virtual time.
            QImage strip(dialog.width(), dialog.height() * 8, QImage::Format_RGB32);
            strip.fill(Qt::darkGray);
            QPainter p(&strip);
            for (int frame = 0; frame < 8; ++frame) {
                clock.runUntil(static_cast<std::uint64_t>(frame * 40));
                // Events are processed after each clock step so the canvas has drawn that frame
                // before it is grabbed.
                QCoreApplication::processEvents();
                p.drawImage(0, frame * dialog.height(), dialog.Canvas().grab().toImage());
            }
            p.end();
            strip.save(outputDir() + QStringLiteral("/recording_strip.png"));
        }
        // The screenshot is taken at 400 ms with the bar raised above the canvas.
        clock.runUntil(400);
        QCoreApplication::processEvents();
        dialog.Bar().show();
        dialog.Bar().raise();
        EXPECT_TRUE(support::saveScreenshot(dialog, QStringLiteral("preview"),
                                            QStringLiteral("preview_%1").arg(QLatin1String(names[i]))));
        dialog.close();
    }
}
