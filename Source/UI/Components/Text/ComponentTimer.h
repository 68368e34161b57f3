// A text that shows a duration and, by default, counts it down by itself.
//
// The duration is entered in five whole units ("weeks" ... "seconds"); the
// timer keeps the remaining time as whole seconds plus a fraction, writes
// the units back as it counts (split down to "maxDisplayItem"), formats them
// into "text" in the short, medium or long format, optionally through a
// template with numbered placeholders ("{0}" ...), and raises
// "OnCountdownFinished" in the update in which the remaining time reaches 0.
//
// The template is the value of "text" at loading and whenever "text" is set
// from outside; the timer's own writes of "text" leave it alone. A template
// that is a key of the UI manager's default string table is replaced by its
// entry.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Text/ComponentText.h"

#include <cstdint>
#include <string>

namespace KestUI
{

using CountdownFinishedEvent = ComponentEvent<Component*, bool&>;

// Unit indices of "maxDisplayItem" and "minDisplayItem".
enum : uint32_t
{
    TimerUnitSeconds = 0,
    TimerUnitMinutes = 1,
    TimerUnitHours = 2,
    TimerUnitDays = 3,
    TimerUnitWeeks = 4,
};

// Format indices of "timeFormat".
enum : uint32_t
{
    TimerFormatShort = 0,
    TimerFormatMedium = 1,
    TimerFormatLong = 2,
};

class ComponentTimer : public ComponentText
{
public:
    static constexpr int64_t kSecondsPerWeek = 604800;
    // The longest duration kept: whole weeks still fit the "weeks" property.
    static constexpr int64_t kMaxTotal = int64_t{INT32_MAX} * kSecondsPerWeek + (kSecondsPerWeek - 1);

    ComponentTimer();
    ~ComponentTimer() override;

    // Counts down while "selfCountdown" is set and time remains, then the
    // text update.
    void Update(float dt) override;
    // The text clone; the clone takes the format, units, remaining time and
    // template, and shows the template.
    Component* Clone() override;

    // total := the five units in seconds, clamped to 0 .. kMaxTotal.
    void ComputeTotal();
    // Writes the five units from the total, down to the largest unit.
    void SplitTotal();
    // Takes dt seconds off the remaining time, never below 0, and splits.
    void CountDown(float dt);
    // Counts down and formats; true in the step in which the time ran out
    // (raising "OnCountdownFinished" when raise is set).
    bool Tick(float dt, bool raise);
    // Builds the text from the units and writes it to "text".
    void FormatText();

    // The word's unit index: "Weeks" 4 ... anything else 0 (seconds).
    static uint32_t ParseUnit(const Pelvane::AsciiString& word);
    // "Short" 0, "Medium" 1, "Long" 2; false for any other word.
    static bool ParseFormat(const Pelvane::AsciiString& word, uint32_t& format);
    // The format with "{n}" replaced by args[n] for n < count; other
    // placeholders and lone braces are copied as they are.
    static std::string FormatPlaceholders(const char* format, const std::string* args, size_t count);

    int64_t GetTotal() const { return total; }
    float GetFraction() const { return fraction; }
    // Seconds left: total plus fraction.
    double GetRemaining() const { return static_cast<double>(total) + fraction; }
    const Pelvane::AsciiString& GetTemplate() const { return textTemplate; }
    uint32_t GetFormat() const { return formatIndex; }
    uint32_t GetLargestUnit() const { return largestUnit; }
    uint32_t GetSmallestUnit() const { return smallestUnit; }
    void SetFraction(float value) { fraction = value; }

    CountdownFinishedEvent onCountdownFinishedEvent;

private:
    void OnTimerLoaded(Component* component, bool& handled);
    void OnTimerPropertyChanged(Component* component, ComponentProperty* property, bool& handled);
    // The short format's text, before the template step.
    std::string FormatShort() const;
    std::string FormatMedium() const;
    // "{0}" of the template (or its string-table entry) := text.
    std::string ApplyTemplate(const std::string& text) const;
    void WriteUnit(IntProperty* property, int64_t value);

    StringProperty* timeFormatProperty = nullptr;
    StringProperty* maxDisplayItemProperty = nullptr;
    StringProperty* minDisplayItemProperty = nullptr;
    BoolProperty* alwaysPadSecondsProperty = nullptr;
    BoolProperty* alwaysPadMinutesProperty = nullptr;
    BoolProperty* alwaysPadHoursProperty = nullptr;
    IntProperty* millisecondDigitsProperty = nullptr;
    IntProperty* weeksProperty = nullptr;
    IntProperty* daysProperty = nullptr;
    IntProperty* hoursProperty = nullptr;
    IntProperty* minutesProperty = nullptr;
    IntProperty* secondsProperty = nullptr;
    BoolProperty* selfCountdownProperty = nullptr;

    uint32_t formatIndex = TimerFormatShort;
    uint32_t largestUnit = TimerUnitWeeks;
    uint32_t smallestUnit = TimerUnitSeconds;
    int64_t total = 0;
    // 0 <= fraction < 1.
    float fraction = 0.0f;
    Pelvane::AsciiString textTemplate;
    // Set while the timer writes "text" and while it writes its units.
    bool formatting = false;
    bool counting = false;
};

} // namespace KestUI
