// The status texts of the progress callbacks, from tables.
#include "app/spine/CoreRelay.h"
#include "app/shell/StatusTexts.h"
#include "core/api/Callbacks.h"
#include "core/api/Core.h"
#include "platform/LangPack.h"

#include <gtest/gtest.h>

using namespace shell;

using shell::StatusText;
using spine::CoreEvent;

namespace {

// Every string reads "<id>" or "<id>:%1", so a row names the string it shows.
class NumberedStrings {
public:
    // The constructor fills the language pack so that each looked-up string reads as its own id. A
    // row that picks the wrong string then fails with a different number in the message, not with
    // two equal translated texts.
    NumberedStrings()
    {
        // These ids get plain strings with no placeholder, so rows that use them expect just the
        // id, e.g. command 0 at progress 100 expects "44018".
        for (unsigned id : {44000u, 44001u, 44002u, 44003u, 44004u, 44005u, 44007u, 44008u, 44009u, 44011u, 44012u,
                            44013u, 44014u, 44017u, 44018u, 44019u, 44022u, 44026u, 44027u, 44501u, 44502u, 44503u, 44504u,
                            44506u, 63341u, 63344u})
            platform::setLangString(id, QString::number(id));
        // These ids carry a "%1" placeholder, so the expected text also shows which argument was
        // filled in. For example, 44006 with value 2 gives "44006:2", and 44010 with the event
        // text gives "44010:/dev/ttyUSB0".
        for (unsigned id : {44006u, 44010u, 44015u, 44016u, 44023u, 44028u, 44500u, 63031u, 63340u, 63342u, 63343u})
            platform::setLangString(id, QString::number(id) + QStringLiteral(":%1"));
    }
    // Clearing on destruction keeps these strings out of later tests, above all the one that
    // relies on an empty pack.
    ~NumberedStrings() { platform::clearLangPack(); }
};

// Builds an event from the four fields the status functions read. Value and text default to 0 and
// an empty string, so most rows only need to name a command and an event.
CoreEvent ev(unsigned cmd, unsigned event, std::uintptr_t value = 0, const QString& text = {})
{
    CoreEvent e;
    e.cmd = cmd;
    e.event = event;
    e.value = value;
    e.text = text;
    return e;
}

// One table row holds the event's inputs, then the pane and text expected back. Pane 0 with an
// empty text means the event shows nothing.
struct CommRow {
    unsigned cmd, event;
    std::uintptr_t value;
    QString text;
    int pane;
    QString shown;
};

} // namespace

TEST(StatusTexts, CommunicationProgressFollowsTheTableRowByRow)
{
    NumberedStrings strings;
    // Rows that share an event but differ in command, value or text show that the choice depends
    // on all of them. Command 18 at progress 100 shows 44002 but at 50 shows nothing. Command 16
    // with no reply shows 44008 without a text and 63340 with a port name.
    const CommRow rows[] = {
        // Done texts at progress 100, per command, in pane 1.
        {0, CBE_PROGRESS, 100, {}, 1, "44018"},
        {1, CBE_PROGRESS, 100, {}, 1, "44000"},
        {16, CBE_PROGRESS, 100, {}, 1, "44001"},
        {18, CBE_PROGRESS, 100, {}, 1, "44002"},
        {19, CBE_PROGRESS, 100, {}, 1, "44003"},
        {20, CBE_PROGRESS, 100, {}, 1, "44013"},
        {18, CBE_PROGRESS, 50, {}, 0, ""},
        {21, CBE_PROGRESS, 100, {}, 0, ""},
        // Result texts, in pane 2.
        {0, CBE_DONE, 0, {}, 2, "44017"},
        {1, CBE_DONE, 0, {}, 2, "44019"},
        {16, CBE_DONE, 0, {}, 0, ""},
        {19, CBE_DONE, 0, {}, 2, "44004"},
        {20, CBE_DONE, 0, {}, 2, "44005"},
        {21, CBE_DONE, 7, {}, 2, "44015:7"},
        {224, CBE_DONE, 0, {}, 2, "44012"},
        {225, CBE_DONE, 0, {}, 0, ""},
        // Start shows only for the firmware stream.
        {224, CBE_START, 0, {}, 2, "44011"},
        {1, CBE_START, 0, {}, 0, ""},
        // Link events in pane 1.
        {1, CBE_OPEN_FAILED, 0, QStringLiteral("/dev/ttyUSB0"), 1, "44010:/dev/ttyUSB0"},
        {1, CBE_RETRY, 2, {}, 1, "44006:2"},
        {1, CBE_RESEND_FAILED, 0, {}, 1, "44007"},
        {1, CBE_REFUSED, 0, {}, 1, "44009"},
        {1, CBE_LINK_LOST, 0, {}, 1, "44026"},
        {1, CBE_PORT_LOST, 0, QStringLiteral("/dev/ttyUSB0"), 1, "44028:/dev/ttyUSB0"},
        {17, CBE_ANSWER_REFUSED, 0, {}, 1, "44027"},
        {16, CBE_NO_REPLY, 0, {}, 1, "44008"},
        {16, CBE_NO_REPLY, 0, QStringLiteral("/dev/ttyS0"), 1, "63340:/dev/ttyS0"},
        {4, CBE_NO_LINK, 0, {}, 1, "63341"},
        {CBC_FIRMWARE_IMAGE, CBE_BAD_IMAGE, 0, QStringLiteral("/x/fw.hex"), 1, "63342:/x/fw.hex"},
        {CBC_FIRMWARE_IMAGE, CBE_UNREADABLE_IMAGE, 0, QStringLiteral("/x/fw"), 1, "63343:/x/fw"},
        {1, CBE_NO_REPLY, 0, {}, 0, ""},
        {21, CBE_NO_REPLY, 9, {}, 1, "44016:9"},
        {225, CBE_NO_REPLY, 0, {}, 1, "44014"},
        {1, CBE_SOCKET_FAILED, 0, {}, 1, "44022"},
        {1, CBE_HOST_FAILED, 0, QStringLiteral("example.invalid"), 1, "44023:example.invalid"},
        // Events without a text.
        {1, CBE_CANCELLED, 0, {}, 0, ""},
        {1, CBE_SEARCH_PHASE, 0, {}, 0, ""},
        {1, CBE_DEVICE_ERROR, 0, {}, 0, ""},
    };
    for (const CommRow& r : rows) {
        const StatusText got = shell::commStatusText(ev(r.cmd, r.event, r.value, r.text));
        // Each row is checked on its own. The streamed command and event name the failing row,
        // since rows have no names.
        EXPECT_EQ(got.pane, r.pane) << "cmd " << r.cmd << " event " << r.event;
        EXPECT_EQ(got.text, r.shown) << "cmd " << r.cmd << " event " << r.event;
    }
}

TEST(StatusTexts, FileProgressFollowsTheTableAndAnEmptyPathShowsNothing)
{
    NumberedStrings strings;
    // Command 227, event 1 shows 44500 only with a non-empty path; the same event with an empty
    // text expects no pane at all. Event 11 shows 44504 for commands 226 and 1 but nothing for
    // 227, while event 8 shows for 227 and not for 226.
    const CommRow rows[] = {
        {227, 1, 0, QStringLiteral("/tmp/a.pl"), 2, "44500:/tmp/a.pl"},
        {227, 1, 0, {}, 0, ""},
        {227, 2, 0, {}, 2, "44501"},
        {227, 3, 1, {}, 2, "44506"},
        {227, 4, 0, {}, 2, "44502"},
        {227, 8, 0, {}, 2, "44503"},
        {226, 8, 0, {}, 0, ""},
        {226, 11, 0, {}, 2, "44504"},
        {1, 11, 0, {}, 2, "44504"},
        {227, 11, 0, {}, 0, ""},
        {1, 10, 0, {}, 0, ""},
        {1, 13, 0, {}, 0, ""},
        {1, 14, 0, {}, 0, ""},
        // The USB export's own refusals: the picture that cannot be drawn, a compile that failed.
        {CBC_PICTURE_FILE, 1, 0, QStringLiteral("photo"), 2, "63031:photo"},
        {4, 15, 0, {}, 2, "63344"},
    };
    for (const CommRow& r : rows) {
        const StatusText got = shell::fileStatusText(ev(r.cmd, r.event, r.value, r.text));
        EXPECT_EQ(got.pane, r.pane) << "cmd " << r.cmd << " event " << r.event;
        EXPECT_EQ(got.text, r.shown) << "cmd " << r.cmd << " event " << r.event;
    }
}

// No NumberedStrings here, so every lookup finds no string. The result must then equal a default
// StatusText, not the bare id and not an empty text in some pane.
TEST(StatusTexts, AMissingStringShowsNothingRatherThanItsId)
{
    // Clearing first guards against strings left by an earlier test in the same process.
    platform::clearLangPack();
    EXPECT_EQ(shell::commStatusText(ev(18, CBE_PROGRESS, 100)), StatusText{});
    // Covers a placeholder string too: with the string missing, the value 3 must not produce any
    // text.
    EXPECT_EQ(shell::commStatusText(ev(1, CBE_RETRY, 3)), StatusText{});
}
