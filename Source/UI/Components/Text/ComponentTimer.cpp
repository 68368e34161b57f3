/*
 * Shows a remaining time as text and counts it down. The whole seconds in total and the part below
 * one second in fraction are the real count; SplitTotal writes the unit properties from it, and a
 * change to them from outside flows back through ComputeTotal. FormatText builds the display from
 * those properties, the fraction and textTemplate. Two flags, counting and formatting, keep the
 * timer's own writes from being taken for outside changes. Update drives the count through Tick,
 * which reports when it reaches zero.
 */
#include "UI/Components/Text/ComponentTimer.h"

#include "IO/Documents/StringTable.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KestUI
{

using Pelvane::AsciiString;

namespace
{

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerMinute = 60;

std::string Decimal(int32_t value)
{
    return std::to_string(value);
}

// The number, with a leading "0" when pad is set and it is 9 or less.
std::string Padded(int32_t value, bool pad)
{
    return pad && value <= 9 ? "0" + Decimal(value) : Decimal(value);
}

// The entry of the key in the default string table, or null.
const char* FindDefaultEntry(const AsciiString& key)
{
    const Pelvane::StringTable* table = UIManager::GetInstance().GetDefaultStringTable();
    // No table, an empty key and an unknown key all give null, and the callers differ:
    // FormatMedium then shows nothing, while ApplyTemplate uses the template's own words.
    if (table == nullptr || key.IsEmpty())
        return nullptr;
    const Pelvane::StringTableKey* entry = table->FindKey(key.CStr());
    return entry != nullptr ? table->GetText(entry->textIndex) : nullptr;
}

} // namespace

ComponentTimer::ComponentTimer()
{
    SetComponentType(&ComponentTypes::ComponentTimer);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    ComponentPropertyList& ints = GetPropertyList(UIPT_int);
    timeFormatProperty = strings.GetOrAdd<AsciiString>("timeFormat", AsciiString("Short"));
    maxDisplayItemProperty = strings.GetOrAdd<AsciiString>("maxDisplayItem", AsciiString("Weeks"));
    minDisplayItemProperty = strings.GetOrAdd<AsciiString>("minDisplayItem", AsciiString("Seconds"));
    alwaysPadSecondsProperty = bools.GetOrAdd<bool>("alwaysPadSeconds", false);
    alwaysPadMinutesProperty = bools.GetOrAdd<bool>("alwaysPadMinutes", false);
    alwaysPadHoursProperty = bools.GetOrAdd<bool>("alwaysPadHours", false);
    millisecondDigitsProperty = ints.GetOrAdd<int32_t>("millisecondDigitsToDisplay", 0);
    weeksProperty = ints.GetOrAdd<int32_t>("weeks", 0);
    daysProperty = ints.GetOrAdd<int32_t>("days", 0);
    hoursProperty = ints.GetOrAdd<int32_t>("hours", 0);
    minutesProperty = ints.GetOrAdd<int32_t>("minutes", 0);
    secondsProperty = ints.GetOrAdd<int32_t>("seconds", 0);
    selfCountdownProperty = bools.GetOrAdd<bool>("selfCountdown", true);
    AddEvent(AsciiString("OnCountdownFinished"), &onCountdownFinishedEvent);
    onFinishedLoadingEvent.Register({this, &ComponentTimer::OnTimerLoaded});
    onPropertyChangedEvent.Register({this, &ComponentTimer::OnTimerPropertyChanged});
}

ComponentTimer::~ComponentTimer()
{
    onFinishedLoadingEvent.UnRegister({this, &ComponentTimer::OnTimerLoaded});
    onPropertyChangedEvent.UnRegister({this, &ComponentTimer::OnTimerPropertyChanged});
}

// ----- Words -----

uint32_t ComponentTimer::ParseUnit(const AsciiString& word)
{
    const char* text = word.CStr();
    if (std::strcmp(text, "Weeks") == 0)
        return TimerUnitWeeks;
    if (std::strcmp(text, "Days") == 0)
        return TimerUnitDays;
    if (std::strcmp(text, "Hours") == 0)
        return TimerUnitHours;
    if (std::strcmp(text, "Minutes") == 0)
        return TimerUnitMinutes;
    return TimerUnitSeconds;
}

// Leaves format as it was for an unknown word. The callers ignore the result, so the timer keeps
// the format it already had.
bool ComponentTimer::ParseFormat(const AsciiString& word, uint32_t& format)
{
    const char* text = word.CStr();
    if (std::strcmp(text, "Short") == 0)
        format = TimerFormatShort;
    else if (std::strcmp(text, "Medium") == 0)
        format = TimerFormatMedium;
    else if (std::strcmp(text, "Long") == 0)
        format = TimerFormatLong;
    else
        return false;
    return true;
}

// ----- Loading and property changes -----

void ComponentTimer::OnTimerLoaded(Component*, bool&)
{
    // Taken before FormatText replaces the text with the formatted time; afterwards the template
    // could no longer be read from it.
    textTemplate = GetText();
    // The timer looks its template up itself.
    GetLocaliseTextProperty()->SetValue(false);
    ParseFormat(timeFormatProperty->GetValue(), formatIndex);
    smallestUnit = ParseUnit(minDisplayItemProperty->GetValue());
    largestUnit = ParseUnit(maxDisplayItemProperty->GetValue());
    // Computing and then splitting carries large values upwards: 90 minutes become 5400 seconds
    // and then 1 hour and 30 minutes, if the largest unit is hours or above.
    ComputeTotal();
    SplitTotal();
    FormatText();
}

void ComponentTimer::OnTimerPropertyChanged(Component*, ComponentProperty* property, bool& handled)
{
    // SplitTotal writes the units one after another. Without the counting test, the first write
    // could recompute the total from a mix of new and old units.
    if (!IsLoaded() || counting)
        return;
    if (property == GetTextProperty())
    {
        if (!formatting)
        {
            textTemplate = GetText();
            FormatText();
        }
    }
    else if (property == maxDisplayItemProperty)
    {
        largestUnit = ParseUnit(maxDisplayItemProperty->GetValue());
        SplitTotal();
        FormatText();
    }
    else if (property == minDisplayItemProperty)
    {
        smallestUnit = ParseUnit(minDisplayItemProperty->GetValue());
        FormatText();
    }
    else if (property == timeFormatProperty)
    {
        ParseFormat(timeFormatProperty->GetValue(), formatIndex);
        FormatText();
    }
    else if (property == alwaysPadSecondsProperty || property == alwaysPadMinutesProperty ||
             property == alwaysPadHoursProperty || property == millisecondDigitsProperty)
    {
        FormatText();
    }
    else if (property == weeksProperty || property == daysProperty || property == hoursProperty ||
             property == minutesProperty || property == secondsProperty)
    {
        // The units are not split here. With the others at 0, 90 set in minutes shows as "90:00"
        // in the short format until the next SplitTotal carries it into hours.
        ComputeTotal();
        FormatText();
        handled = true;
    }
}

// ----- Counting -----

void ComponentTimer::ComputeTotal()
{
    // Five 32-bit units times their seconds always fit 64 bits.
    const int64_t sum = int64_t{weeksProperty->GetValue()} * kSecondsPerWeek +
                        int64_t{daysProperty->GetValue()} * kSecondsPerDay +
                        int64_t{hoursProperty->GetValue()} * kSecondsPerHour +
                        int64_t{minutesProperty->GetValue()} * kSecondsPerMinute + int64_t{secondsProperty->GetValue()};
    total = std::clamp<int64_t>(sum, 0, kMaxTotal);
}

void ComponentTimer::WriteUnit(IntProperty* property, int64_t value)
{
    property->SetValue(static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)));
}

// Divides total from the largest allowed unit down, each unit taking what the one above left;
// units above the largest are written as 0. 100000 seconds give 1 day, 3 hours, 46 minutes and 40
// seconds with weeks as the largest, and 27 hours, 46 minutes and 40 seconds with hours. The
// comparisons need the unit values to rise from seconds to weeks.
void ComponentTimer::SplitTotal()
{
    const bool wasCounting = counting;
    counting = true;
    int64_t rest = total;
    int64_t weeks = 0, days = 0, hours = 0, minutes = 0;
    if (largestUnit == TimerUnitWeeks)
    {
        weeks = rest / kSecondsPerWeek;
        rest -= weeks * kSecondsPerWeek;
    }
    if (largestUnit >= TimerUnitDays)
    {
        days = rest / kSecondsPerDay;
        rest -= days * kSecondsPerDay;
    }
    if (largestUnit >= TimerUnitHours)
    {
        hours = rest / kSecondsPerHour;
        rest -= hours * kSecondsPerHour;
    }
    if (largestUnit >= TimerUnitMinutes)
    {
        minutes = rest / kSecondsPerMinute;
        rest -= minutes * kSecondsPerMinute;
    }
    WriteUnit(weeksProperty, weeks);
    WriteUnit(daysProperty, days);
    WriteUnit(hoursProperty, hours);
    WriteUnit(minutesProperty, minutes);
    WriteUnit(secondsProperty, rest);
    counting = wasCounting;
}

void ComponentTimer::CountDown(float dt)
{
    // Time never runs backwards, and a broken step counts as none.
    if (!(dt > 0.0f))
        return;
    const bool wasCounting = counting;
    counting = true;
    // The cap keeps a huge or infinite step within the range of the cast to int64_t, and one
    // second beyond kMaxTotal still ends any count.
    const double step = std::min<double>(dt, static_cast<double>(kMaxTotal) + 1.0);
    const auto whole = static_cast<int64_t>(step);
    const auto part = static_cast<float>(step - static_cast<double>(whole));
    total -= whole;
    fraction -= part;
    // Borrows a second: from 10 and 0.25, a step of 1.5 leaves 9 and -0.25, which becomes 8 and
    // 0.75.
    if (fraction < 0.0f)
    {
        total -= 1;
        fraction += 1.0f;
    }
    // The count ends when nothing at all remains, not with the last whole
    // second.
    if (total < 0 || (total == 0 && fraction <= 0.0f))
    {
        total = 0;
        fraction = 0.0f;
    }
    SplitTotal();
    counting = wasCounting;
}

// Counts one step and returns true on the step that ends the count. Later calls return false at
// the first test, so the finished event is raised once for a count. With raise off, only the
// result reports the end.
bool ComponentTimer::Tick(float dt, bool raise)
{
    if (total < 1 && fraction <= 0.0f)
        return false;
    CountDown(dt);
    FormatText();
    if (total > 0)
        return false;
    // With total at 0 and a fraction left, the last partial second is still running. The text is
    // already up to date when listeners are called.
    if (fraction > 0.0f || !raise)
        return fraction == 0.0f;
    bool handled = false;
    onCountdownFinishedEvent.Raise(this, handled);
    return true;
}

void ComponentTimer::Update(float dt)
{
    if (selfCountdownProperty->GetValue() && (total > 0 || fraction > 0.0f))
        Tick(dt, true);
    ComponentText::Update(dt);
}

// ----- Formatting -----

std::string ComponentTimer::FormatPlaceholders(const char* format, const std::string* args, size_t count)
{
    // Replaces {n} with args[n]: "{0} left" and "5:00" give "5:00 left". A number out of range, as
    // in "{7}" with one argument, and a brace without digits stay as written. Inserted text is not
    // scanned again.
    std::string out;
    if (format == nullptr)
        return out;
    for (const char* at = format; *at != '\0';)
    {
        if (*at == '{')
        {
            const char* digits = at + 1;
            const char* end = digits;
            while (*end >= '0' && *end <= '9')
                ++end;
            if (end > digits && *end == '}')
            {
                // Long digit runs cannot name an argument; they are kept.
                size_t index = count;
                if (end - digits <= 9)
                    index = static_cast<size_t>(std::strtoul(digits, nullptr, 10));
                if (index < count)
                    out += args[index];
                else
                    out.append(at, static_cast<size_t>(end + 1 - at));
                at = end + 1;
                continue;
            }
        }
        out += *at++;
    }
    return out;
}

// Joins the units with colons, from the largest one wanted down to the seconds. A unit is wanted
// when it is at least 1, or when smallestUnit is that unit or a larger one, and the units below a
// shown one follow even at 0. So 45 seconds show as "45" with seconds as the smallest unit and as
// "0:00:45" with hours.
std::string ComponentTimer::FormatShort() const
{
    const int32_t w = weeksProperty->GetValue();
    const int32_t d = daysProperty->GetValue();
    const int32_t h = hoursProperty->GetValue();
    const int32_t m = minutesProperty->GetValue();
    const int32_t s = secondsProperty->GetValue();
    const uint32_t smallest = smallestUnit;
    const bool weeksShown = w >= 1 || smallest == TimerUnitWeeks;
    const bool daysShown = d >= 1 || smallest >= TimerUnitDays;
    const bool hoursWanted = h >= 1 || smallest >= TimerUnitHours;
    const bool minutesWanted = m >= 1 || smallest >= TimerUnitMinutes;

    std::string t;
    if (weeksShown)
        t += Decimal(w) + ":" + Decimal(d) + ":";
    else if (daysShown)
        t += Decimal(d) + ":";
    const bool hoursShown = hoursWanted || weeksShown || daysShown;
    // Hours and below are padded behind a larger unit, days are not: 1 week, 2 hours, 3 minutes
    // and 4 seconds give "1:0:02:03:04".
    if (hoursShown)
        t += Padded(h, weeksShown || daysShown || alwaysPadHoursProperty->GetValue()) + ":";
    const bool minutesShown = hoursShown || minutesWanted;
    if (minutesShown)
        t += Padded(m, hoursShown || alwaysPadMinutesProperty->GetValue()) + ":";
    t += Padded(s, minutesShown || alwaysPadSecondsProperty->GetValue());

    const int32_t digits = millisecondDigitsProperty->GetValue();
    if (digits >= 1)
    {
        const int32_t shown = std::min(digits, 3);
        // The fraction is cut, not rounded: 0.0625 gives 62, two digits leave 6, and the zero
        // filled in front makes "06".
        auto value = static_cast<int32_t>(fraction * 1000.0f);
        for (int32_t i = shown; i < 3; ++i)
            value /= 10;
        std::string number = Decimal(value);
        if (number.size() < static_cast<size_t>(shown))
            number.insert(0, static_cast<size_t>(shown) - number.size(), '0');
        t += ":" + number;
    }
    return t;
}

std::string ComponentTimer::FormatMedium() const
{
    const std::string args[4] = {
        Decimal(daysProperty->GetValue()),
        Padded(hoursProperty->GetValue(), alwaysPadHoursProperty->GetValue()),
        Padded(minutesProperty->GetValue(), alwaysPadMinutesProperty->GetValue()),
        Padded(secondsProperty->GetValue(), alwaysPadSecondsProperty->GetValue()),
    };
    if (textTemplate.IsEmpty())
        return args[0] + ":" + args[1] + ":" + args[2] + ":" + args[3];
    const char* format = FindDefaultEntry(textTemplate);
    return format != nullptr ? FormatPlaceholders(format, args, 4) : std::string();
}

std::string ComponentTimer::ApplyTemplate(const std::string& text) const
{
    if (textTemplate.IsEmpty())
        return text;
    // The template may be a key or the format itself: "Ends in {0}" with no entry of that name is
    // filled in directly.
    const char* format = FindDefaultEntry(textTemplate);
    return FormatPlaceholders(format != nullptr ? format : textTemplate.CStr(), &text, 1);
}

void ComponentTimer::FormatText()
{
    std::string text;
    if (formatIndex == TimerFormatMedium)
        text = FormatMedium();
    else if (formatIndex == TimerFormatLong)
        text = ApplyTemplate(std::string());
    else
        text = ApplyTemplate(FormatShort());
    const bool wasFormatting = formatting;
    formatting = true;
    SetText(AsciiString(text.c_str()));
    formatting = wasFormatting;
}

// ----- Cloning -----

Component* ComponentTimer::Clone()
{
    Component* copy = ComponentText::Clone();
    if (copy != nullptr && copy->IsOfType(&ComponentTypes::ComponentTimer))
    {
        auto* timer = static_cast<ComponentTimer*>(copy);
        timer->formatIndex = formatIndex;
        timer->largestUnit = largestUnit;
        timer->smallestUnit = smallestUnit;
        timer->fraction = fraction;
        timer->total = total;
        timer->textTemplate = textTemplate;
        // The copy gets the template as its text, not the formatted time, so that its load or
        // change handler finds the template when it reads the text. This comes last because the
        // change handler may format at once from the fields copied above.
        timer->SetText(textTemplate);
    }
    return copy;
}

} // namespace KestUI
