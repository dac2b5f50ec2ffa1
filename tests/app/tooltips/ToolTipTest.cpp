// Placement, timing, fading, hiding and links of the tooltip window, and a gallery for a reviewer.
#include "app/tooltips/HtmlToolTip.h"

#include "app/controls/UrlOpener.h"
#include "platform/LangPack.h"
#include "support/SeamScope.h"
#include "support/Widgets.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tooltips;

namespace {

// The screen rectangle every fixture gives the tip. A 100 x 50 tip at x 950 would reach past its
// right edge at 1000, and the placement tests depend on that.
const QRect kScreen(0, 0, 1000, 1000);

// The local and global positions are both the given point, and the button is also used as the
// held-buttons state. The fixture's cursor and locator work only in global points, so the local
// position is never read separately.
QMouseEvent mouseEvent(QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::NoButton)
{
    return QMouseEvent(type, QPointF(global), QPointF(global), button, button, Qt::NoModifier);
}

// An owner widget with a single tool (id 7, rich text). The tip is given a fixed screen, a cursor
// read from the cursor field and a locator, so no test depends on the real pointer or window
// layout. Timers are fired by hand through onTimer.
struct Fixture {
    Fixture()
    {
        owner.resize(200, 100);
        tip.Create(&owner);
        tip.setScreenRect(kScreen);
        // The cursor is read from the field, so a test can move the pointer without sending an
        // event, as the delay test does.
        tip.setCursorSource([this] { return cursor; });
        // The owner's real geometry is ignored. Global points with x from 100 to 299 and y from
        // 100 to 199 count as over the owner, and any other point is over no widget. So (150, 150)
        // is on the tool and (10, 10) is off every tool.
        tip.setWidgetLocator([this](QPoint p) { return QRect(100, 100, 200, 100).contains(p) ? &owner : nullptr; });
        ToolRecord t;
        t.id = 7;
        t.text = "<b>tool</b> text";
        tip.AddTool(&owner, t);
    }
    // Updates the cursor field and relays a matching move event, so the event and the cursor
    // source agree.
    void moveTo(QPoint p)
    {
        cursor = p;
        QMouseEvent e = mouseEvent(QEvent::MouseMove, p);
        tip.RelayEvent(&owner, &e);
    }
    QWidget owner;
    CHtmlToolTip tip;
    QPoint cursor;
};

} // namespace

TEST(TipPlacement, AnchorsFlipOrCentreToStayOnTheScreen)
{
    TipSizes s;
    // Centred at (500, 500), nothing is clipped and direction 16 is kept. The window is 66 high: a
    // 50 body with the 16 anchor below it. The window's top-left (484, 434) plus the apex (16, 66)
    // lands on the target point.
    TipPlacement p = placeTip({100, 50}, {500, 500}, 16, kScreen, s);
    EXPECT_EQ(p.direction, 16);
    EXPECT_EQ(p.apex, QPoint(16, 66));
    EXPECT_EQ(p.window, QRect(484, 434, 100, 66));
    EXPECT_EQ(p.body, QRect(0, 0, 100, 50));

    // At x 950 the window would span 934 to 1034, past the edge. Direction 17 moves the apex to x
    // 84, giving 866 to 966.
    p = placeTip({100, 50}, {950, 500}, 16, kScreen, s);
    EXPECT_EQ(p.direction, 17);
    EXPECT_EQ(p.apex.x(), 84);
    EXPECT_LE(p.window.right(), 1000);

    // On a 120-wide screen, neither apex position fits the tip. Direction 16 would end at 144, and
    // 17 would start at -24. Direction 18 centres it instead, so the left edge is 60 - 50 = 10.
    p = placeTip({100, 50}, {60, 500}, 16, QRect(0, 0, 120, 1000), s);
    EXPECT_EQ(p.direction, 18);
    EXPECT_EQ(p.window.left(), 10);

    // The reverse flip: with 17 at x 40, the left edge would be -44, so the result is 16 with a
    // left edge of 24.
    p = placeTip({100, 50}, {40, 500}, 17, kScreen, s);
    EXPECT_EQ(p.direction, 16);

    // A window of 66 hanging below y 990 passes 1000, so direction 0 becomes 16 and the tip sits
    // above the point. At y 10 the tip placed above would start at -56, so 16 becomes 0. The apex
    // is then at the top (16, 0), the body starts 16 down, and the window starts at the point's
    // height.
    p = placeTip({100, 50}, {500, 990}, 0, kScreen, s);
    EXPECT_EQ(p.direction, 16);
    p = placeTip({100, 50}, {500, 10}, 16, kScreen, s);
    EXPECT_EQ(p.direction, 0);
    EXPECT_EQ(p.apex, QPoint(16, 0));
    EXPECT_EQ(p.body.top(), 16);
    EXPECT_EQ(p.window.topLeft(), QPoint(484, 10));

    // For directions 32 and 50 the window is 116 wide (body plus anchor). At x 950 the result is
    // 48, with the apex on the right edge at (116, 16). At x 50 the result is 34, with the body
    // pushed 16 right to make room for the anchor.
    p = placeTip({100, 50}, {950, 500}, 32, kScreen, s);
    EXPECT_EQ(p.direction, 48);
    EXPECT_EQ(p.apex, QPoint(116, 16));
    p = placeTip({100, 50}, {50, 500}, 50, kScreen, s);
    EXPECT_EQ(p.direction, 34);
    EXPECT_EQ(p.body.left(), 16);
    p = placeTip({100, 50}, {500, 990}, 32, kScreen, s);
    EXPECT_EQ(p.direction, 33);

    // The anchor is a three-point polygon. When anchorWidth is 0, no anchor is produced at all.
    EXPECT_EQ(p.anchor.size(), 3);
    s.anchorWidth = 0;
    EXPECT_TRUE(placeTip({100, 50}, {500, 500}, 16, kScreen, s).anchor.isEmpty());
    // The four probes check the body interior, the triangle below the body near the apex, the
    // space below the body away from the anchor, and a corner cut off by the rounding.
    const QPainterPath shape = tipShape(placeTip({100, 50}, {500, 500}, 16, kScreen, TipSizes{}), TipSizes{});
    EXPECT_TRUE(shape.contains(QPointF(50, 25)));
    EXPECT_TRUE(shape.contains(QPointF(20, 55))); // inside the anchor
    EXPECT_FALSE(shape.contains(QPointF(80, 60)));
    EXPECT_FALSE(shape.contains(QPointF(0.5, 0.5))); // the rounded corner
}

TEST(ToolTip, RestingOnAToolShowsAfterTheDelayAndHidesAfterTheAutoPop)
{
    Fixture f;
    f.moveTo({150, 150});
    // Resting arms only the show timer; the window stays hidden until that timer fires.
    EXPECT_TRUE(f.tip.timerActive(CHtmlToolTip::kShow));
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kHidden);
    QSignalSpy spy(&f.tip, &CHtmlToolTip::notify);
    // Firing the show timer shows the tip, arms the auto-pop timer and emits one showing
    // notification. The apex lands exactly on the cursor.
    f.tip.onTimer(CHtmlToolTip::kShow);
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kShown);
    EXPECT_TRUE(f.tip.isVisible());
    EXPECT_TRUE(f.tip.timerActive(CHtmlToolTip::kHide));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toUInt(), CHtmlToolTip::kNotifyShowing);
    EXPECT_EQ(f.tip.displayedTool().id, 7u);
    EXPECT_EQ(f.tip.placement().apex + f.tip.placement().window.topLeft(), QPoint(150, 150));
    f.tip.onTimer(CHtmlToolTip::kHide);
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kHidden);
    EXPECT_FALSE(f.tip.isVisible());

    // The pointer moved before the delay ran out: nothing shows.
    f.moveTo({160, 150});
    // The cursor changes with no event, so when the show timer fires it compares against the
    // cursor source, not the last relayed move.
    f.cursor = {170, 150};
    f.tip.onTimer(CHtmlToolTip::kShow);
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kHidden);

    // Leaving every tool forgets the pending show.
    f.moveTo({150, 160});
    // This point lies outside the locator's rectangle, so no tool is under the pointer.
    f.moveTo({10, 10});
    EXPECT_FALSE(f.tip.timerActive(CHtmlToolTip::kShow));
}

TEST(ToolTip, NoAutoPopAndDefaultsTakenAtShowTime)
{
    Fixture f;
    // These defaults are set after the fixture's tool was added, yet the shown tool carries them.
    // So they are read when the tip shows, not when the tool is added.
    f.tip.SetBehaviour(kTipNoAutoPop);
    f.tip.SetColours(0x0000FF, 0x00FF00, 0xFF0000);
    f.tip.SetEffect(3, 4);
    f.tip.SetDirection(0);
    ToolRecord own;
    own.text = "own";
    // The override mask keeps this tool's own direction (32) against the default direction 0 set
    // above.
    own.mask = kOverrideDirection;
    own.direction = 32;
    QWidget other;
    f.tip.AddTool(&other, own);
    // Points left of x 500 fall on the owner's tool, and all others on the second widget's tool.
    f.tip.setWidgetLocator([&](QPoint p) { return p.x() < 500 ? &f.owner : &other; });
    f.moveTo({150, 150});
    f.tip.onTimer(CHtmlToolTip::kShow);
    EXPECT_FALSE(f.tip.timerActive(CHtmlToolTip::kHide));
    EXPECT_EQ(f.tip.displayedTool().colours[1], 0x00FF00u);
    EXPECT_EQ(f.tip.displayedTool().effect, 3u);
    EXPECT_EQ(f.tip.placement().direction & 0xF0, 0);
    // Another tool: the shown tip hides first, then the new one waits for the delay.
    f.moveTo({600, 150});
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kHidden);
    EXPECT_TRUE(f.tip.timerActive(CHtmlToolTip::kShow));
    f.tip.onTimer(CHtmlToolTip::kShow);
    EXPECT_EQ(f.tip.displayedTool().text, "own");
    EXPECT_EQ(f.tip.placement().direction & 0xF0, 32);
}

TEST(ToolTip, FadesInAndOutInSteps)
{
    Fixture f;
    f.tip.SetDelayTime(2, 70);
    f.tip.SetDelayTime(3, 70);
    // With these settings, a text at a point fades in from fully transparent.
    f.tip.SetTransparency(30);
    f.tip.SetToolText("fading", {300, 300});
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kFadingIn);
    EXPECT_EQ(f.tip.transparency(), 100);
    std::vector<int> steps;
    while (f.tip.timerActive(CHtmlToolTip::kFadeIn)) {
        f.tip.onTimer(CHtmlToolTip::kFadeIn);
        steps.push_back(f.tip.transparency());
    }
    // The transparency drops by 20 per tick and stops at the target 30 instead of overshooting.
    // The fade-out below climbs back from 30 by 20 and stops at 100.
    EXPECT_EQ(steps, (std::vector<int>{80, 60, 40, 30}));
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kShown);
    EXPECT_FALSE(f.tip.timerActive(CHtmlToolTip::kHide)); // a text at a point stays

    // A new text while shown: the old one fades out, then the new one shows.
    f.tip.SetToolText("second", {400, 400});
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kFadingOut);
    steps.clear();
    while (f.tip.timerActive(CHtmlToolTip::kFadeOut)) {
        f.tip.onTimer(CHtmlToolTip::kFadeOut);
        steps.push_back(f.tip.transparency());
    }
    EXPECT_EQ(steps, (std::vector<int>{50, 70, 90, 100}));
    // When the fade-out ends, the queued text takes its place and starts fading in.
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kFadingIn);
    EXPECT_EQ(f.tip.displayedTool().text, "second");
}

TEST(ToolTip, KeysClicksAndTheWheelHideAtOnce)
{
    Fixture f;
    // Even with this delay set, every event below hides the tip at once, without arming the
    // fade-out timer.
    f.tip.SetDelayTime(3, 70);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QMouseEvent right = mouseEvent(QEvent::MouseButtonPress, {1, 1}, Qt::RightButton);
    QMouseEvent up = mouseEvent(QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton);
    // A fresh text at a point is shown before each event, so each hiding event is tested on its
    // own.
    for (QEvent* e : std::initializer_list<QEvent*>{&key, &wheel, &right}) {
        f.tip.SetToolText("x", {300, 300});
        ASSERT_EQ(f.tip.state(), CHtmlToolTip::kShown);
        f.tip.RelayEvent(&f.owner, &up); // changes nothing
        EXPECT_EQ(f.tip.state(), CHtmlToolTip::kShown);
        f.moveTo({150, 150}); // ignored while a text at a point shows
        EXPECT_FALSE(f.tip.timerActive(CHtmlToolTip::kShow));
        f.tip.RelayEvent(&f.owner, e);
        EXPECT_EQ(f.tip.state(), CHtmlToolTip::kHidden);
        EXPECT_FALSE(f.tip.isVisible());
        EXPECT_FALSE(f.tip.timerActive(CHtmlToolTip::kFadeOut));
    }
}

TEST(ToolTip, ClickingALinkFollowsItAndHides)
{
    Fixture f;
    std::vector<QString> opened;
    support::SeamScope seams;
    // The URL seam records the link instead of opening it.
    seams->openUrl = [&](const QString& t) {
        opened.push_back(t);
        return true;
    };
    f.tip.SetToolText("go <a href=\"https://example.org/\">there</a>", {300, 300});
    ASSERT_TRUE(f.tip.isVisible());
    // Link areas are only known after a drawing pass, so one is forced before clicking.
    f.tip.render(0); // a drawing pass records the link areas
    ASSERT_EQ(f.tip.drawer().linkAreas().size(), 1u);
    const LinkArea& a = f.tip.drawer().linkAreas()[0];
    // The centre of the link area is in tip coordinates. It is mapped to global coordinates
    // because relayed events carry global points.
    const QPoint global = f.tip.mapToGlobal(QPoint((a.left + a.right) / 2, (a.top + a.bottom) / 2));
    QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, global, Qt::LeftButton);
    f.tip.RelayEvent(&f.owner, &press);
    EXPECT_EQ(opened, std::vector<QString>{"https://example.org/"});
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kHidden);
}

TEST(ToolTip, HoveringALinkInTheRealWindowRepaintsAndShowsTheHand)
{
    Fixture f;
    f.tip.SetToolText("<a href=x>link</a> and text", {300, 300});
    ASSERT_TRUE(f.tip.isVisible());
    // Until the window is exposed, a repaint may not draw, and then no link areas would be
    // recorded.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.tip));   // so that a repaint draws
    f.tip.repaint();
    ASSERT_FALSE(f.tip.drawer().linkAreas().empty());
    const LinkArea a = f.tip.drawer().linkAreas()[0];
    QSignalSpy painted(&f.tip, &CHtmlToolTip::painted);
    support::mouseMove(&f.tip, QPoint(a.left + 2, a.top + 2));   // a move even where the cursor already is
    // The first link (index 0) becomes the hovered one. The hover switches the window's cursor and
    // triggers a paint, which reports that link.
    EXPECT_EQ(f.tip.drawer().hoveredLink(), 0);
    EXPECT_EQ(f.tip.cursor().shape(), Qt::PointingHandCursor);
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_EQ(painted.front().front().toInt(), 0);
    const QImage shot = f.tip.grab().toImage();
    const QPoint mid = f.tip.placement().body.center();
    // The body's centre must be fully opaque in the real window's capture, not just in an
    // offscreen render.
    EXPECT_EQ(qAlpha(shot.pixel(mid)), 255);
}

TEST(ToolTip, GalleryOfRenderedTips)
{
    // The images are written under the directory named by the output variable, so they can be
    // looked at after the run.
    const QString dir = qEnvironmentVariable("TAVRELO_TEST_OUTPUT") + "/tooltips";
    ASSERT_TRUE(QDir().mkpath(dir));
    QImage icon(24, 24, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setBrush(Qt::darkGreen);
        p.drawEllipse(2, 2, 20, 20);
    }
    struct Shot {
        const char* name;
        QString text;
        unsigned direction;
    };
    const Shot shots[] = {
        {"plain", "<b>Send</b> the programs to the <font color=red>screen</font>.<br>Ctrl+S", 16},
        {"table",
         "<table border=1 cellspacing=2 bgcolor=window><tr><td bgcolor=buttonface>Port</td><td>ttyUSB0</td></tr>"
         "<tr><td bgcolor=buttonface>Speed</td><td align=right>115200</td></tr></table>",
         16},
        {"icons", "<icon handle=1 style=s> Saved <bmp handle=1 style=g> <a href=x>details</a>", 16},
        {"anchor-top-start", "Anchor on the top edge", 0},
        {"anchor-top-end", "Anchor on the top edge, end", 1},
        {"anchor-bottom-centre", "Anchor on the bottom edge, centred", 18},
        {"anchor-left", "Anchor on the left edge", 32},
        {"anchor-right", "Anchor on the right edge", 50},
    };
    for (const Shot& s : shots) {
        Fixture f;
        // Handle 1 is what the icon and bitmap tags in the third shot refer to.
        f.tip.registerHandle(1, icon);
        f.tip.SetDefaultShadow();
        f.tip.SetColours(0xFFFF00, 0x00FFFF, 0x00FF00);
        f.tip.SetEffect(13, 5);
        f.tip.SetBorder(0x008000);
        f.tip.SetDirection(s.direction);
        f.tip.SetToolText(s.text, {500, 500});
        const QImage img = f.tip.render(0);
        ASSERT_FALSE(img.isNull()) << s.name;
        // The anchor's apex touches the target point.
        EXPECT_EQ(f.tip.geometry().topLeft() + f.tip.placement().apex, QPoint(500, 500)) << s.name;
        EXPECT_EQ(qAlpha(img.pixel(f.tip.placement().body.center())), 255) << s.name;
        // The bottom-left pixel lies outside the rounded balloon, so it must stay fully
        // transparent.
        EXPECT_EQ(qAlpha(img.pixel(0, img.height() - 1)), 0) << s.name; // outside the balloon
        EXPECT_TRUE(img.save(dir + "/" + s.name + ".png")) << s.name;
    }
}

TEST(ToolTip, TrackingToolsFollowThePointerAndOthersHideOnAMove)
{
    Fixture f;
    // A tracking tip moves with the pointer instead of hiding.
    f.tip.SetBehaviour(kTipTrack);
    f.moveTo({150, 150});
    f.tip.onTimer(CHtmlToolTip::kShow);
    ASSERT_EQ(f.tip.state(), CHtmlToolTip::kShown);
    const QPoint before = f.tip.pos();
    f.tip.onTimer(CHtmlToolTip::kHide); // the auto-pop runs out
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kHidden);
    f.moveTo({151, 150});
    f.tip.onTimer(CHtmlToolTip::kShow);
    f.moveTo({161, 155});
    // The tip was reshown at (151, 150). A move to (161, 155) shifts the window by the pointer's
    // own offset from (150, 150), and re-arms the auto-pop timer.
    EXPECT_EQ(f.tip.pos(), before + QPoint(11, 5));
    EXPECT_TRUE(f.tip.timerActive(CHtmlToolTip::kHide));
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kShown);

    Fixture g;
    g.moveTo({150, 150});
    g.tip.onTimer(CHtmlToolTip::kShow);
    // With no behaviour bits set, even a 2-pixel move inside the same tool hides the tip.
    g.moveTo({152, 150}); // same tool, no behaviour bits: the tip goes
    EXPECT_EQ(g.tip.state(), CHtmlToolTip::kHidden);

    Fixture r;
    r.tip.SetBehaviour(kTipRearmInTool);
    r.moveTo({150, 150});
    r.tip.onTimer(CHtmlToolTip::kShow);
    // With the rearm bit, the same move keeps the tip shown and restarts its auto-pop timer.
    r.moveTo({152, 150});
    EXPECT_EQ(r.tip.state(), CHtmlToolTip::kShown);
    EXPECT_TRUE(r.tip.timerActive(CHtmlToolTip::kHide));
}

TEST(ToolTip, ToolBarButtonsTakeTheirTipFromTheCommandString)
{
    // The tip shows only the text after the newline in the command string. The action's data gives
    // the tool id.
    platform::setLangString(5301, "Open\nOpens a <b>screen</b>");
    QToolBar bar;
    QAction* a = bar.addAction("Open");
    a->setData(5301u);
    bar.resize(200, 40);
    bar.show();
    Fixture f;
    f.tip.AddToolBar(&bar);
    f.moveTo(bar.mapToGlobal(bar.actionGeometry(a).center()));
    f.tip.onTimer(CHtmlToolTip::kShow);
    EXPECT_EQ(f.tip.displayedTool().id, 5301u);
    EXPECT_EQ(f.tip.displayedTool().text, "Opens a <b>screen</b>");
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kShown);
    // The string is cleared so later tests do not see it.
    platform::setLangString(5301, QString());
}

TEST(ToolTip, DebugInformationDescribesTheWidgetUnderThePointer)
{
    Fixture f;
    f.owner.setWindowTitle("<title> that is much longer than twenty-five characters");
    f.tip.SetDebugInfo(true);
    // The locator always reports the owner, so any pointer position describes it.
    f.tip.setWidgetLocator([&](QPoint) { return &f.owner; });
    f.moveTo({150, 150});
    f.tip.onTimer(CHtmlToolTip::kShow);
    const QString text = f.tip.displayedTool().text;
    EXPECT_TRUE(text.contains("<td width=70 bgcolor=buttonface>Class name</td><td width=130 bgcolor=window>QWidget</td>"));
    // The title's leading '<' appears as '?', so the title cannot open a tag in the tip's markup.
    EXPECT_TRUE(text.contains(">?title> that is much  ...<")); // 21 characters, then " ..."
    // The expected text also contains "N/A" for at least one row.
    EXPECT_TRUE(text.contains("N/A"));
    EXPECT_EQ(f.tip.state(), CHtmlToolTip::kShown);
}
