/*
 * Checks how an event stores its parameters and how the dispatcher delivers events to listeners by
 * name. The parameter tests set or build a value and read it back as text, int and float. The
 * dispatcher tests let small listener objects write to one shared log, so a single vector
 * comparison shows who was called, how often and in what order. A second listener type changes the
 * dispatcher, or dispatches again, from inside its own call, which pins down what a running
 * delivery still reaches. The last test goes through the one shared dispatcher and has to take its
 * listener off again.
 */
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;

namespace
{

// Listeners that write their name into a shared log when called.
struct Listener
{
    Listener(std::vector<std::string>& log, const char* name) : log(log), name(name) {}

    void OnEvent(Event&) { log.push_back(name); }
    // The delegate refers to this object by address, so a listener has to stay in place while it
    // is registered. Tests remove it with a newly made delegate, which works because two delegates
    // of the same object and method match.
    EventDispatcher::Listener AsDelegate() { return EventDispatcher::Listener(this, &Listener::OnEvent); }

    // Held by reference so that several listeners write into one log and their order shows; the
    // log has to outlive them.
    std::vector<std::string>& log;
    std::string name;
};

} // namespace

TEST(Event, ParametersAreKeyedByTheCaseInsensitiveHash)
{
    Event event("OnGameOver");
    event.SetParameter("Score", 42);
    event.SetParameter("mode", "classic");
    event.SetParameter("MODE", AsciiString("arcade")); // the same key
    event.SetParameter("nothing", static_cast<const char*>(nullptr));

    // Four calls leave three parameters: "MODE" overwrites "mode", and the null text still counts
    // as one.
    EXPECT_EQ(event.GetParameters().size(), 3u);
    EXPECT_STREQ(event.GetParameterAsString("SCORE").CStr(), "42");
    EXPECT_STREQ(event.GetParameterAsString("Mode").CStr(), "arcade");
    // A missing parameter reads as empty text too, so only FindParameter can tell missing from
    // empty.
    EXPECT_STREQ(event.GetParameterAsString("missing").CStr(), "");
    // A null text is an empty text, not a missing value.
    const EventParameter* nothing = event.FindParameter("Nothing");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetType(), uint32_t(EventParameter::TypeText));
    EXPECT_STREQ(nothing->GetText().CStr(), "");
    EXPECT_EQ(event.FindParameter("missing"), nullptr);
    // A null name becomes an empty one, so GetName can be used as a C string without a check.
    EXPECT_STREQ(Event(nullptr).GetName(), "");
}

TEST(Event, NumbersAreWrittenAndReadWithoutTheLocale)
{
    // Has to be in place before the parameters are set, since writing and reading are both checked
    // under it. A conversion that followed the locale would write 2,750000, or stop reading
    // 2.750000 at the point and give 2.
    PelvaneTest::CommaLocale comma;
    if (!comma.active)
        GTEST_SKIP() << "no decimal-comma locale could be made";

    Event event("OnPurchase");
    event.SetParameter("price", 2.75f);
    event.SetParameter("loss", -2.75f);
    event.SetParameter("count", -7);
    event.SetParameter("huge", 1e30f);
    event.SetParameter("label", "3.5");

    struct Case
    {
        const char* key;
        const char* text;
        int asInt;
        float asFloat;
    };
    // Floats are written with six decimals. The int is cut towards zero, so 2.75 gives 2 and -2.75
    // gives -2, not -3.
    const Case cases[] = {
        {"price", "2.750000", 2, 2.75f},
        {"loss", "-2.750000", -2, -2.75f},
        {"count", "-7", -7, -7.0f},
        // Floats keep every digit; beyond an int, the nearest int.
        {"huge", "1000000015047466219876688855040.000000", INT32_MAX, 1e30f},
        // A text parameter has no number, whatever it reads like.
        {"label", "3.5", 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        const EventParameter* parameter = event.FindParameter(c.key);
        ASSERT_NE(parameter, nullptr) << c.key;
        EXPECT_STREQ(event.GetParameterAsString(c.key).CStr(), c.text) << c.key;
        EXPECT_EQ(parameter->GetInt(), c.asInt) << c.key;
        // Exact comparison is fine here: 2.75 has an exact float form, and 1e30f is written with
        // enough digits to come back as the same float.
        EXPECT_EQ(parameter->GetFloat(), c.asFloat) << c.key;
    }
}

TEST(EventParameter, TextThatHoldsNoNumberReadsAsZero)
{
    struct Case
    {
        uint32_t type;
        const char* text;
        int asInt;
        float asFloat;
    };
    // Building the parameter from a type and raw text allows texts that SetParameter would not
    // write. Leading space and a plus sign are accepted, and ints out of range stop at the nearest
    // limit. -1e400 is beyond a float and reads as minus infinity, whose int is INT32_MIN, while
    // 1e-400 is too small and reads as 0. Without a number type even "5" reads as 0.
    const Case cases[] = {
        {EventParameter::TypeInteger, " +12", 12, 12.0f},
        {EventParameter::TypeInteger, "99999999999", INT32_MAX, float(INT32_MAX)},
        {EventParameter::TypeInteger, "-99999999999", INT32_MIN, float(INT32_MIN)},
        {EventParameter::TypeInteger, "x1", 0, 0.0f},
        {EventParameter::TypeFloat, "", 0, 0.0f},
        {EventParameter::TypeFloat, "-1e400", INT32_MIN, -INFINITY},
        {EventParameter::TypeFloat, "1e-400", 0, 0.0f},
        {EventParameter::TypeNone, "5", 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        const EventParameter parameter(c.type, c.text);
        EXPECT_EQ(parameter.GetInt(), c.asInt) << c.text;
        EXPECT_EQ(parameter.GetFloat(), c.asFloat) << c.text;
    }
    // Kept out of the table because NaN is unequal to itself, so EXPECT_EQ would fail on the right
    // answer. It has no nearest int, hence 0.
    const EventParameter notANumber(EventParameter::TypeFloat, "nan");
    EXPECT_TRUE(std::isnan(notANumber.GetFloat()));
    EXPECT_EQ(notANumber.GetInt(), 0);
}

TEST(EventDispatcher, NamesThatDifferInCaseShareOneList)
{
    EventDispatcher dispatcher;
    std::vector<std::string> log;
    Listener upper(log, "upper");
    Listener lower(log, "lower");
    dispatcher.AddListener("OnMainMenu", upper.AsDelegate());
    dispatcher.AddListener("onmainmenu", lower.AsDelegate());
    // The two registrations, this count and the event below each spell the name differently; all
    // four have to meet in one list, which is called in order of registration.
    EXPECT_EQ(dispatcher.GetListenerCount("ONMAINMENU"), 2);

    Event event("onMainMenu");
    dispatcher.Dispatch(event);
    EXPECT_EQ(log, (std::vector<std::string>{"upper", "lower"}));

    // Nobody listens: nothing happens.
    Event other("OnSomethingElse");
    dispatcher.Dispatch(other);
    EXPECT_EQ(log.size(), 2u);
}

TEST(EventDispatcher, AListenerAddedTwiceIsCalledTwiceAndRemovedAtOnce)
{
    EventDispatcher dispatcher;
    std::vector<std::string> log;
    Listener a(log, "a");
    Listener b(log, "b");
    dispatcher.AddListener("Tick", a.AsDelegate());
    dispatcher.AddListener("Tick", b.AsDelegate());
    dispatcher.AddListener("Tick", a.AsDelegate());
    // Removing under a name that has no list must leave the entries under "Tick" alone.
    dispatcher.RemoveListener("Unknown", a.AsDelegate());
    Event tick("Tick");
    dispatcher.Dispatch(tick);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));

    log.clear();
    // One call takes out both entries of a, so the count drops from three to one.
    dispatcher.RemoveListener("TICK", a.AsDelegate());
    EXPECT_EQ(dispatcher.GetListenerCount("Tick"), 1);
    dispatcher.Dispatch(tick);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

namespace
{

// A listener that changes the dispatcher from inside its call.
struct Meddler
{
    // Logs before doing anything else, so its own entry precedes those of a nested delivery. The
    // dispatch comes last, so the nested delivery already meets the added and removed listeners.
    void OnEvent(Event& event)
    {
        log.push_back("meddler");
        // Each change is made once: a nested call finds nothing left to do.
        Listener* adding = std::exchange(toAdd, nullptr);
        const std::vector<Listener*> removing = std::exchange(toRemove, {});
        if (adding != nullptr)
            dispatcher.AddListener(event.GetName(), adding->AsDelegate());
        for (Listener* listener : removing)
            dispatcher.RemoveListener(event.GetName(), listener->AsDelegate());
        if (std::exchange(removeSelf, false))
            dispatcher.RemoveListener(event.GetName(), AsDelegate());
        if (std::exchange(resend, false))
            dispatcher.Dispatch(event);
    }
    EventDispatcher::Listener AsDelegate() { return EventDispatcher::Listener(this, &Meddler::OnEvent); }

    // The two references come first because the tests build a Meddler as {dispatcher, log}; the
    // fields behind them start out with nothing to do.
    EventDispatcher& dispatcher;
    std::vector<std::string>& log;
    Listener* toAdd = nullptr;
    std::vector<Listener*> toRemove;
    bool removeSelf = false;
    bool resend = false;
};

} // namespace

TEST(EventDispatcher, AListenerAddedDuringADeliveryIsFirstCalledByTheNext)
{
    EventDispatcher dispatcher;
    std::vector<std::string> log;
    Meddler meddler{dispatcher, log};
    Listener late(log, "late");
    dispatcher.AddListener("OnMainMenu", meddler.AsDelegate());
    // The delegate points at the meddler itself, so orders given after registering still take
    // effect.
    meddler.toAdd = &late;

    Event event("OnMainMenu");
    dispatcher.Dispatch(event);
    EXPECT_EQ(log, (std::vector<std::string>{"meddler"}));
    // The new listener counts as registered although the delivery that added it did not call it.
    EXPECT_EQ(dispatcher.GetListenerCount("OnMainMenu"), 2);

    log.clear();
    dispatcher.Dispatch(event);
    EXPECT_EQ(log, (std::vector<std::string>{"meddler", "late"}));
}

TEST(EventDispatcher, ListenersRemovedDuringADeliveryAreNotCalledAgainAndLeaveWhenItEnds)
{
    EventDispatcher dispatcher;
    std::vector<std::string> log;
    Listener first(log, "first");
    Meddler meddler{dispatcher, log};
    Listener next(log, "next");
    Listener last(log, "last");
    dispatcher.AddListener("OnInGameCheck", first.AsDelegate());
    dispatcher.AddListener("OnInGameCheck", meddler.AsDelegate());
    dispatcher.AddListener("OnInGameCheck", next.AsDelegate());
    dispatcher.AddListener("OnInGameCheck", last.AsDelegate());
    // Itself, one already called and one not yet called.
    meddler.removeSelf = true;
    meddler.toRemove = {&first, &next};

    Event event("OnInGameCheck");
    dispatcher.Dispatch(event);
    // "next" was taken off before its turn and is skipped, while "last" still gets its call
    // although entries before it were removed.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "meddler", "last"}));
    EXPECT_EQ(dispatcher.GetListenerCount("OnInGameCheck"), 1);

    log.clear();
    dispatcher.Dispatch(event);
    EXPECT_EQ(log, (std::vector<std::string>{"last"}));
}

TEST(EventDispatcher, ANestedDeliveryCallsTheListenersOfTheOuterOne)
{
    EventDispatcher dispatcher;
    std::vector<std::string> log;
    Listener before(log, "before");
    Meddler meddler{dispatcher, log};
    Listener after(log, "after");
    Listener late(log, "late");
    dispatcher.AddListener("Again", before.AsDelegate());
    dispatcher.AddListener("Again", meddler.AsDelegate());
    dispatcher.AddListener("Again", after.AsDelegate());
    // The listener added by the outer delivery is called by the nested one
    // but not by the rest of the outer one.
    meddler.toAdd = &late;
    meddler.resend = true;

    Event event("Again");
    dispatcher.Dispatch(event);
    // The outer delivery logs before and meddler, which adds late and dispatches again. The nested
    // delivery logs before, meddler, after, late. Then the outer one goes on with after alone.
    EXPECT_EQ(log, (std::vector<std::string>{"before", "meddler", "before", "meddler", "after", "late", "after"}));

    log.clear();
    dispatcher.Dispatch(event);
    // The meddler's orders are used up, so this is one plain walk over four listeners.
    EXPECT_EQ(log, (std::vector<std::string>{"before", "meddler", "after", "late"}));
}

TEST(EventDispatcher, AnEventSentGoesThroughTheProgramsDispatcher)
{
    EventDispatcher& dispatcher = EventDispatcher::GetInstance();
    EXPECT_EQ(&dispatcher, &EventDispatcher::GetInstance());
    std::vector<std::string> log;
    Listener listener(log, "sent");
    // The dispatcher outlives this test, so the event name is the test's own and the local
    // listener must be removed before it goes out of scope.
    dispatcher.AddListener("EventTestSend", listener.AsDelegate());
    // Send has to deliver before it returns: the listener is taken off right after, and a later
    // delivery would leave the log empty.
    Event("EventTestSend").Send();
    dispatcher.RemoveListener("EventTestSend", listener.AsDelegate());
    Event("EventTestSend").Send();
    EXPECT_EQ(log, (std::vector<std::string>{"sent"}));
}
