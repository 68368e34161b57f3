// The timer component: its formats and templates, counting down to the
// end of the last second, the finished event, and durations beyond 32 bits.
#include "TextTestSupport.h"

#include "UI/Components/Text/ComponentTimer.h"
#include "UI/Definitions/ComponentType.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

using Values = std::vector<std::pair<const char*, const char*>>;

// Each test gets a fresh fixture, so finished starts at zero, but within one test it sums the
// events of the timers made by Timer. A test with several timers can therefore check that none of
// them fired, while a test that needs one timer's count must make sure the others stay quiet.
class ComponentTimerTest : public TextUITest
{
protected:
    // A loaded timer of the duration, with the property values given as
    // name, value pairs set before loading.
    ComponentTimer* Timer(int32_t seconds, const Values& values = {}, const char* text = "")
    {
        auto* timer = Make<ComponentTimer>("ComponentTimer");
        timer->SetText(AsciiString(text));
        // Set before the pairs, so a pair such as weeks adds its own unit to these seconds instead
        // of being overwritten by them.
        timer->FindProperty(AsciiString("seconds"))->FromString(std::to_string(seconds).c_str());
        for (const auto& [name, value] : values)
        {
            ComponentProperty* property = timer->FindProperty(AsciiString(name));
            // ASSERT_NE needs a function returning void and this one returns the timer, so the
            // null case is reported here and then skipped by hand.
            EXPECT_NE(property, nullptr) << name;
            if (property != nullptr)
                property->FromString(value);
        }
        Load();
        // Registered after Load, so finished counts what happens while the test runs and not an
        // event raised during loading.
        timer->onCountdownFinishedEvent.Register({this, &ComponentTimerTest::OnFinished});
        return timer;
    }

    // Reads the unit through the property's text, the way a saved value is written, so limits
    // applied in writing show up in the result.
    static int32_t Unit(Component* timer, const char* name)
    {
        AsciiString text;
        timer->FindProperty(AsciiString(name))->ToString(text);
        return std::atoi(text.CStr());
    }

    void OnFinished(Component*, bool&) { ++finished; }

    int finished = 0;
};

TEST_F(ComponentTimerTest, IsRegisteredUnderItsTypeRecord)
{
    // Made without a parent, so the test owns it and deletes it at the end.
    Component* timer = manager->CreateByType("ComponentTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetComponentType(), &ComponentTypes::ComponentTimer);
    EXPECT_EQ(ComponentTypes::ComponentTimer.GetId(), 26u);
    EXPECT_TRUE(timer->IsOfType(&ComponentTypes::ComponentText));
    delete timer;
}

TEST_F(ComponentTimerTest, FormatsDurationsInEachFormat)
{
    // The larger values are sums of units: 90061 is 86400 + 3600 + 60 + 1, and 700000 is one week
    // (604800), one day (86400), 2 hours, 26 minutes and 40 seconds. Milliseconds are cut and not
    // rounded, so 0.05 with one digit gives 0, and 5 digits still give the three of 250. A
    // template with an unknown key under Medium gives an empty text, while Long fills {0} with
    // nothing.
    const struct
    {
        int32_t seconds;
        float fraction;
        Values values;
        const char* text;
        const char* shown;
    } cases[] = {
        {5, 0, {}, "", "5"},
        {65, 0, {}, "", "1:05"},
        {3725, 0, {}, "", "1:02:05"},
        {90061, 0, {}, "", "1:01:01:01"},
        {700000, 0, {}, "", "1:1:02:26:40"},
        {5, 0, {{"minDisplayItem", "Minutes"}}, "", "0:05"},
        {5, 0, {{"minDisplayItem", "Weeks"}}, "", "0:0:00:00:05"},
        {5, 0, {{"alwaysPadSeconds", "true"}}, "", "05"},
        {65, 0, {{"alwaysPadMinutes", "true"}}, "", "01:05"},
        {5, 0.25f, {{"millisecondDigitsToDisplay", "2"}}, "", "5:25"},
        {5, 0.25f, {{"millisecondDigitsToDisplay", "5"}}, "", "5:250"},
        {5, 0.05f, {{"millisecondDigitsToDisplay", "1"}}, "", "5:0"},
        {90061, 0, {{"maxDisplayItem", "Hours"}}, "", "25:01:01"},
        {90061, 0, {{"maxDisplayItem", "hours"}}, "", "90061"},
        {3725, 0, {{"timeFormat", "Medium"}}, "", "0:1:2:5"},
        {3725,
         0,
         {{"timeFormat", "Medium"}, {"alwaysPadHours", "true"}, {"alwaysPadMinutes", "true"}, {"alwaysPadSeconds", "true"}},
         "",
         "0:01:02:05"},
        {93725, 0, {{"timeFormat", "Medium"}}, "TIMER_PARTS", "1d 2h 2m 5s"},
        {3725, 0, {{"timeFormat", "Medium"}}, "NOT_A_KEY", ""},
        {65, 0, {{"timeFormat", "Small"}}, "", "1:05"},
        {65, 0, {}, "TIMER_ENDS", "Ends in 1:05"},
        {65, 0, {}, "Left: {0} ({1})", "Left: 1:05 ({1})"},
        {65, 0, {}, "TIMER_ODD", "1:05 and {1} and {x}"},
        {65, 0, {{"timeFormat", "Long"}}, "TIMER_ENDS", "Ends in "},
    };
    for (const auto& c : cases)
    {
        ComponentTimer* timer = Timer(c.seconds, c.values, c.text);
        // The fraction goes in after loading, when the text has already been made, so the text is
        // formatted again before the comparison.
        if (c.fraction != 0)
        {
            timer->SetFraction(c.fraction);
            timer->FormatText();
        }
        EXPECT_EQ(timer->GetText(), AsciiString(c.shown)) << c.seconds << " '" << c.text << "'";
    }
}

// An index is read as a number, so {01} means argument 1. Braces that are empty, unclosed, not
// numeric or beyond the argument count stay in the text as written, including an index too large
// for 32 bits.
TEST_F(ComponentTimerTest, PlaceholdersOnlyReplaceIndicesWithArguments)
{
    const std::string args[2] = {"A", "B"};
    const struct
    {
        const char* format;
        const char* out;
    } cases[] = {
        {"{0}-{1}", "A-B"}, {"{2}{0}", "{2}A"}, {"{}{a}{", "{}{a}{"}, {"{01}", "B"},
        {"{99999999999}", "{99999999999}"}, {"", ""}, {"{0", "{0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComponentTimer::FormatPlaceholders(c.format, args, 2), c.out) << c.format;
}

TEST_F(ComponentTimerTest, TenSecondsRunOutAfterTenSecondsAndFireOnce)
{
    ComponentTimer* timer = Timer(10);
    EXPECT_EQ(timer->GetText(), AsciiString("10"));
    const float step = 1.0f / 60.0f;
    Frame(step);
    // The display shows the whole seconds left.
    EXPECT_EQ(timer->GetText(), AsciiString("9"));
    // Counts the frame already run above, so that frames holds the total number of steps. The
    // limit of 2000 ends the loop if the event never comes.
    int frames = 1;
    while (finished == 0 && frames < 2000)
    {
        Frame(step);
        ++frames;
    }
    ASSERT_EQ(finished, 1);
    // Within one step of ten seconds, not a second early.
    EXPECT_GE(frames, 599);
    // Ten seconds are 600 steps of 1/60; the step is not exact in binary, so one frame either way
    // is accepted.
    EXPECT_LE(frames, 601);
    EXPECT_EQ(timer->GetText(), AsciiString("0"));
    // The last step may reach past the end, yet the remainder is exactly zero and not slightly
    // negative.
    EXPECT_EQ(timer->GetRemaining(), 0.0);
    for (int i = 0; i < 30; ++i)
        Frame(step);
    EXPECT_EQ(finished, 1);

    // A new duration on a finished timer counts again.
    timer->FindProperty(AsciiString("seconds"))->FromString("1");
    // The new duration shows at once, before another frame runs.
    EXPECT_EQ(timer->GetText(), AsciiString("1"));
    // One second takes about 60 frames; 70 leave some slack, and the loop stops at the second
    // event.
    for (int i = 0; i < 70 && finished == 1; ++i)
        Frame(step);
    EXPECT_EQ(finished, 2);
}

TEST_F(ComponentTimerTest, ZeroNegativeOrUncountedTimersNeverFire)
{
    ComponentTimer* zero = Timer(0);
    ComponentTimer* held = Timer(2, {{"selfCountdown", "false"}});
    ComponentTimer* negative = Timer(-5);
    // 200 frames make about 3.3 seconds, longer than the 2 seconds of the held timer, which would
    // have fired had it been counting.
    for (int i = 0; i < 200; ++i)
        Frame(1.0f / 60.0f);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(zero->GetText(), AsciiString("0"));
    EXPECT_EQ(held->GetText(), AsciiString("2"));
    EXPECT_EQ(negative->GetTotal(), 0);

    // Steps that are negative or not a number take no time off.
    ComponentTimer* timer = Timer(3, {{"selfCountdown", "false"}});
    timer->CountDown(-1.0f);
    timer->CountDown(std::nanf(""));
    EXPECT_EQ(timer->GetRemaining(), 3.0);
    // A whole step with a fraction: 3 - 1.25 leaves 1.75.
    EXPECT_FALSE(timer->Tick(1.25f, true));
    EXPECT_NEAR(timer->GetRemaining(), 1.75, 1e-6);
    // Tick returns whether the countdown ended: false above with 1.75 left, true here as 5 exceeds
    // that. It counts although selfCountdown is off.
    EXPECT_TRUE(timer->Tick(5.0f, true));
    EXPECT_EQ(finished, 1);
}

TEST_F(ComponentTimerTest, OutsideTextReplacesTheTemplateButOwnWritesDoNot)
{
    ComponentTimer* timer = Timer(65, {}, "Left {0}");
    EXPECT_EQ(timer->GetText(), AsciiString("Left 1:05"));
    EXPECT_EQ(timer->GetTemplate(), AsciiString("Left {0}"));
    // Had the timer's own "Left 1:05" become the template, no placeholder would be left and the
    // text would stop changing here.
    Frame(1.0f);
    EXPECT_EQ(timer->GetText(), AsciiString("Left 1:04"));
    EXPECT_EQ(timer->GetTemplate(), AsciiString("Left {0}"));

    timer->SetText(AsciiString("Only {0}!"));
    EXPECT_EQ(timer->GetTemplate(), AsciiString("Only {0}!"));
    EXPECT_EQ(timer->GetText(), AsciiString("Only 1:04!"));
}

TEST_F(ComponentTimerTest, SplitsIntoTheUnitsItShowsAndKeepsLongDurations)
{
    ComponentTimer* timer = Timer(90061, {{"maxDisplayItem", "Hours"}});
    EXPECT_EQ(Unit(timer, "days"), 0);
    EXPECT_EQ(Unit(timer, "hours"), 25);
    EXPECT_EQ(Unit(timer, "minutes"), 1);
    EXPECT_EQ(Unit(timer, "seconds"), 1);

    // 4000 weeks overflow 32 bits of seconds.
    ComponentTimer* weeks = Timer(7, {{"weeks", "4000"}, {"selfCountdown", "false"}});
    // That is 2,419,200,007 seconds, above the signed 32-bit limit of 2,147,483,647.
    EXPECT_EQ(weeks->GetTotal(), int64_t{4000} * 604800 + 7);
    EXPECT_EQ(Unit(weeks, "weeks"), 4000);
    EXPECT_EQ(Unit(weeks, "seconds"), 7);
    EXPECT_EQ(weeks->GetText(), AsciiString("4000:0:00:00:07"));

    // The largest duration is kept, the rest clamped to it.
    ComponentTimer* huge = Timer(0, {{"weeks", "2147483647"}, {"days", "6"}, {"hours", "30"}});
    // 6 days and 30 hours make 7 days and 6 hours, one week more than the weeks value can hold, so
    // the total stops at its maximum.
    EXPECT_EQ(huge->GetTotal(), ComponentTimer::kMaxTotal);
    EXPECT_EQ(Unit(huge, "weeks"), 2147483647);
    EXPECT_EQ(Unit(huge, "days"), 6);

    // Seconds as the largest unit cannot hold that many: written clamped.
    huge->FindProperty(AsciiString("maxDisplayItem"))->FromString("Seconds");
    EXPECT_EQ(Unit(huge, "seconds"), 2147483647);
    // Clamping happens in the written text; reading the property leaves the total as it was.
    EXPECT_EQ(huge->GetTotal(), ComponentTimer::kMaxTotal);
}

TEST_F(ComponentTimerTest, CloneShowsTheTemplateAndKeepsTheCount)
{
    ComponentTimer* timer = Timer(65, {{"timeFormat", "Medium"}}, "TIMER_PARTS");
    // 65 - 2.5 leaves 62.5, so the copied fraction is compared with something other than zero.
    Frame(2.5f);
    Component* copy = timer->Clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<ComponentTimer*>(copy);
    EXPECT_EQ(clone->GetText(), AsciiString("TIMER_PARTS"));
    EXPECT_EQ(clone->GetTotal(), timer->GetTotal());
    EXPECT_FLOAT_EQ(clone->GetFraction(), timer->GetFraction());
    EXPECT_EQ(clone->GetFormat(), TimerFormatMedium);
    EXPECT_EQ(clone->GetTemplate(), AsciiString("TIMER_PARTS"));
    delete copy;
}

} // namespace
