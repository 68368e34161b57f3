/*
 * Checks how UI messages are named, sorted into categories, matched to handlers, dispatched
 * through a handler list and dumped as text. The handler tests bind handlers to a recorder that
 * logs what reaches it and replies with a preset result or handled flag. A dispatch test therefore
 * sets those fields, sends a message and compares the logs and the returned flag. Matching is
 * asked of the handlers directly, while stopping, vetoing and changes during a dispatch go through
 * a list. The logs build up over a test, so the expected sizes are running totals.
 */
#include "UI/Manager/UIMessage.h"

#include "Platform/Input/InputEvent.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace KestUI;

namespace
{

// Records which handlers saw which message types, and answers as told.
struct Recorder
{
    // Entries are in order of arrival and look like "late:Update".
    std::vector<std::string> seen;
    // Tests fill this struct by position, as in {{}, "first"}, so the log must stay the first
    // member and the name the second.
    std::string name;
    bool setHandled = false;
    // Zero means the result is left as it came.
    int32_t setResult = 0;

    void OnMessage(const UIMessageData& message, int32_t& result, bool& handled)
    {
        // Result and flag must arrive cleared at every handler. When an earlier handler has
        // answered 1, the next one still has to see 0, so the list may not carry a result over
        // within a dispatch.
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(handled);
        seen.push_back(name + ":" + GetMessageTypeName(message.type));
        if (setHandled)
            handled = true;
        if (setResult != 0)
            result = setResult;
    }
};

// Sets nothing but the type. Tests that need a sender hash or a payload add it to the returned
// message.
UIMessageData Message(int32_t type)
{
    UIMessageData message;
    message.type = type;
    return message;
}

// Copies the text into a std::string, because the local buffer behind CStr() ends with this
// function.
std::string Dump(const UIMessagePayload& payload)
{
    Pelvane::AsciiString out;
    payload.Dump(out);
    return out.CStr();
}

} // namespace

// Names and values are not one to one. HandleInput and InputMax both give 7, yet 7 reads back as
// InputMax, while 5 reads back as TouchDown and not as InputMin.
TEST(UIMessageTest, NameTableMapsNamesExactlyAndValuesToTheirLastName)
{
    const struct
    {
        const char* name;
        int32_t value;
    } names[] = {
        {"Invalid", -1}, {"None", 0},          {"Draw", 1},         {"FirstValid", 1},
        {"RealtimeMin", 1}, {"DrawComponent", 2}, {"Update", 3},     {"UpdateComponent", 4},
        {"RealtimeMax", 4}, {"TouchDown", 5},   {"InputMin", 5},     {"TouchUp", 6},
        {"HandleInput", 7}, {"InputMax", 7},    {"AnimationDispatchEvent", 8},
        {"AnimationMin", 8}, {"AnimationMax", 8}, {"Command", 9},
        {"draw", -1},       {"Update ", -1},    {"", -1},
    };
    // The lookup is exact: another case, a trailing space or an empty name misses. A miss gives
    // -1, the same value as the name "Invalid", so the result alone cannot tell the two apart.
    for (const auto& c : names)
        EXPECT_EQ(GetMessageTypeByName(c.name), c.value) << c.name;
    EXPECT_EQ(GetMessageTypeByName(nullptr), -1);

    const struct
    {
        int32_t value;
        const char* name;
    } values[] = {
        {-1, "Invalid"},  {0, "None"},    {1, "Draw"},         {2, "DrawComponent"}, {3, "Update"},
        {4, "RealtimeMax"}, {5, "TouchDown"}, {6, "TouchUp"},  {7, "InputMax"},      {8, "AnimationMax"},
        {9, "Command"},   {10, "Invalid"}, {-7, "Invalid"},
    };
    // Values outside the table, here 10 and -7, read as "Invalid" too. STREQ compares the text and
    // not the pointers.
    for (const auto& c : values)
        EXPECT_STREQ(GetMessageTypeName(c.value), c.name) << c.value;
}

TEST(UIMessageTest, CategoriesFollowTheTypeRanges)
{
    // Categories are single bits: 1 to 4 give 1, 5 to 7 give 2, 8 gives 4 and 9 gives 8. Type 0
    // has no bit, so no mask can select it. Other values, negative or too large, give the top bit.
    const struct
    {
        int32_t type;
        uint32_t category;
    } cases[] = {
        {-1, 0x80000000u}, {0, 0}, {1, 1}, {4, 1}, {5, 2}, {7, 2}, {8, 4}, {9, 8}, {10, 0x80000000u},
        {-2, 0x80000000u}, {1337, 0x80000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMessageTypeCategory(c.type), c.category) << c.type;
}

TEST(UIMessageTest, HandlersReceiveByFixedTypeElseByMaskAndFilter)
{
    Recorder recorder;
    // A fixed type overrides the mask. This handler takes Update although that is a realtime type,
    // and does not take HandleInput although its mask says Input.
    UIMessageHandler updateOnly("updateOnly", UIMessageDelegate(&recorder, &Recorder::OnMessage),
                                UIMessageSelector{UIMessageCategory::Input, UIMessageType_Update, nullptr});
    UIMessageHandler input("input", UIMessageDelegate(&recorder, &Recorder::OnMessage), UIMessageHandler::Input);
    UIMessageHandler all("all", UIMessageDelegate(&recorder, &Recorder::OnMessage), UIMessageHandler::AllMessages);
    UIMessageHandler invalid("invalid", UIMessageDelegate(&recorder, &Recorder::OnMessage),
                             UIMessageHandler::InvalidOnly);
    // The mask is empty, so only the fixed type can make this handler match.
    UIMessageHandler fixed42("fixed42", UIMessageDelegate(&recorder, &Recorder::OnMessage),
                             UIMessageSelector{0, 42, nullptr});
    // A realtime handler that takes only messages with a sender hash.
    UIMessageHandler filtered("filtered", UIMessageDelegate(&recorder, &Recorder::OnMessage),
                              UIMessageSelector{UIMessageCategory::Realtime, 0,
                                                   [](const UIMessageData& m) { return m.senderNameHash != 0; }});

    // Type 42 belongs to no known range and so carries the invalid bit, which both the "all" and
    // the "invalid" masks include. Draw appears twice to show the filter: hash 0 is turned down,
    // hash 77 is taken.
    const struct
    {
        int32_t type;
        uint32_t senderHash;
        std::vector<const char*> takers;
    } cases[] = {
        {UIMessageType_Update, 0, {"updateOnly", "all"}},
        {UIMessageType_HandleInput, 0, {"input", "all"}},
        {UIMessageType_Draw, 0, {"all"}},
        {UIMessageType_Draw, 77, {"all", "filtered"}},
        {UIMessageType_None, 0, {}},
        {42, 0, {"all", "invalid", "fixed42"}},
        {UIMessageType_Command, 0, {"all"}},
    };
    for (const auto& c : cases)
    {
        UIMessageData message = Message(c.type);
        message.senderNameHash = c.senderHash;
        std::vector<std::string> takers;
        // The expected names must follow the order of this list, since the vectors are compared
        // element by element.
        for (const UIMessageHandler* handler : {&updateOnly, &input, &all, &invalid, &fixed42, &filtered})
        {
            if (handler->Matches(message))
                takers.push_back(handler->name.CStr());
        }
        EXPECT_EQ(takers, std::vector<std::string>(c.takers.begin(), c.takers.end())) << c.type;
    }
}

TEST(UIMessageTest, HandledStopsLaterHandlersAndVetoStopsThePass)
{
    Recorder first{{}, "first"};
    Recorder second{{}, "second"};
    Recorder third{{}, "third"};
    UIMessageHandler a("a", UIMessageDelegate(&first, &Recorder::OnMessage), UIMessageHandler::AllMessages);
    UIMessageHandler b("b", UIMessageDelegate(&second, &Recorder::OnMessage), UIMessageHandler::AllMessages);
    UIMessageHandler c("c", UIMessageDelegate(&third, &Recorder::OnMessage), UIMessageHandler::AllMessages);
    UIMessageHandlerList list;
    ASSERT_TRUE(list.Add(&a));
    ASSERT_TRUE(list.Add(&b));
    ASSERT_TRUE(list.Add(&c));

    // Nobody answers: everyone sees it and the pass goes on.
    EXPECT_TRUE(list.Dispatch(Message(UIMessageType_Update)));
    EXPECT_EQ(third.seen.size(), 1u);

    // Consumed by the second: the third does not see it, the pass goes on.
    second.setHandled = true;
    EXPECT_TRUE(list.Dispatch(Message(UIMessageType_Update)));
    EXPECT_EQ(second.seen.size(), 2u);
    EXPECT_EQ(third.seen.size(), 1u);

    // Vetoed by the first: nobody later sees it and the pass stops.
    first.setResult = 2;
    EXPECT_FALSE(list.Dispatch(Message(UIMessageType_Draw)));
    // This was the third dispatch: the first handler has seen all three, the second only the two
    // before the veto.
    EXPECT_EQ(first.seen.size(), 3u);
    EXPECT_EQ(second.seen.size(), 2u);

    // A result other than 2 neither stops the loop nor vetoes.
    first.setResult = 1;
    // The flag is still set from the case above and would keep the message from the third handler.
    second.setHandled = false;
    EXPECT_TRUE(list.Dispatch(Message(UIMessageType_Draw)));
    // One entry came from the first dispatch and one from this; the two between them ended
    // earlier.
    EXPECT_EQ(third.seen.size(), 2u);

    // A veto by the last handler vetoes too.
    first.setResult = 0;
    third.setResult = 2;
    EXPECT_FALSE(list.Dispatch(Message(UIMessageType_Draw)));
}

TEST(UIMessageTest, HandlersAddedOrRemovedDuringDispatchAreFollowed)
{
    UIMessageHandlerList list;
    Recorder late{{}, "late"};
    Recorder skipped{{}, "skipped"};
    UIMessageHandler lateHandler("late", UIMessageDelegate(&late, &Recorder::OnMessage),
                                 UIMessageHandler::AllMessages);
    UIMessageHandler skippedHandler("skipped", UIMessageDelegate(&skipped, &Recorder::OnMessage),
                                    UIMessageHandler::AllMessages);

    // Changes the list from inside its own callback, while the dispatch loop is still running over
    // it.
    struct Mutator
    {
        UIMessageHandlerList* list;
        UIMessageHandler* self;
        UIMessageHandler* add;
        int calls = 0;
        void OnMessage(const UIMessageData&, int32_t&, bool&)
        {
            ++calls;
            // Removing itself shifts the next handler into its slot, which
            // the dispatch then skips; the added handler is reached.
            list->Remove(self);
            list->Add(add);
        }
    };
    // The handler needs the mutator's address and the mutator needs the handler's, so self starts
    // as null and is filled in before the dispatch.
    Mutator mutator{&list, nullptr, &lateHandler};
    UIMessageHandler mutatorHandler("mutator", UIMessageDelegate(&mutator, &Mutator::OnMessage),
                                    UIMessageHandler::AllMessages);
    mutator.self = &mutatorHandler;
    // The order of adding decides the outcome. With the mutator in slot 0, its removal moves
    // "skipped" from slot 1 to 0 and "late" lands in slot 1, which is where the loop goes next.
    list.Add(&mutatorHandler);
    list.Add(&skippedHandler);

    EXPECT_TRUE(list.Dispatch(Message(UIMessageType_Update)));
    EXPECT_EQ(mutator.calls, 1);
    EXPECT_TRUE(skipped.seen.empty());
    EXPECT_EQ(late.seen, std::vector<std::string>{"late:Update"});
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(0), &skippedHandler);
    EXPECT_EQ(list.GetAt(1), &lateHandler);
}

TEST(UIMessageTest, ListRefusesDuplicatesClosesGapsAndGrowsByHalf)
{
    Recorder recorder;
    // The vector owns the handlers and the list gets plain pointers, so the vector is declared
    // first and outlives the list.
    std::vector<std::unique_ptr<UIMessageHandler>> handlers;
    // Twenty-six is the smallest number that forces two growths: the 17th handler exceeds 16 slots
    // and the 26th exceeds 25.
    for (int i = 0; i < 26; ++i)
        handlers.push_back(std::make_unique<UIMessageHandler>(
            "h", UIMessageDelegate(&recorder, &Recorder::OnMessage), UIMessageHandler::AllMessages));

    UIMessageHandlerList list;
    EXPECT_EQ(list.GetCapacity(), 16u);
    EXPECT_FALSE(list.Add(nullptr));
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(list.Add(handlers[i].get()));
    EXPECT_EQ(list.GetCapacity(), 16u);
    EXPECT_FALSE(list.Add(handlers[3].get()));
    // Only the sixteen successful adds count as changes; the refused null and the duplicate do
    // not.
    EXPECT_EQ(list.GetChangeCount(), 16u);

    ASSERT_TRUE(list.Add(handlers[16].get()));
    EXPECT_EQ(list.GetCapacity(), 25u);
    for (int i = 17; i < 26; ++i)
        ASSERT_TRUE(list.Add(handlers[i].get()));
    // Both steps fit n + n/2 + 1 in whole numbers: 16 + 8 + 1 = 25 and 25 + 12 + 1 = 38.
    EXPECT_EQ(list.GetCapacity(), 38u);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(list.GetAt(i), handlers[i].get());

    EXPECT_TRUE(list.Remove(handlers[0].get()));
    EXPECT_FALSE(list.Remove(handlers[0].get()));
    EXPECT_EQ(list.GetCount(), 25u);
    EXPECT_EQ(list.GetAt(0), handlers[1].get());
    // Later handlers moved down one slot with their order kept. Index 25 is now past the end and
    // gives null.
    EXPECT_EQ(list.GetAt(24), handlers[25].get());
    EXPECT_EQ(list.GetAt(25), nullptr);
    // Twenty-six adds and one removal make 27; the failed second removal adds nothing.
    EXPECT_EQ(list.GetChangeCount(), 27u);
}

TEST(UIMessageTest, PayloadDumpsAreFixedAndLocaleFree)
{
    // Lives until the end of the test, so the dumps below run under it and must still print a
    // decimal point.
    PelvaneTest::CommaLocale comma;
    EXPECT_EQ(Dump(UIMessageDataDraw(3)), "UIMessageDataDraw {layer = 3; }");
    EXPECT_EQ(Dump(UIMessageDataDraw(1337)), "UIMessageDataDraw {layer = 1337; }");
    EXPECT_EQ(Dump(UIMessageDataUpdate(0.5f)), "UIMessageDataUpdate {dt = 0.500000; }");
    // Six decimals round the value to zero, but the minus sign stays.
    EXPECT_EQ(Dump(UIMessageDataUpdate(-0.0000001f)), "UIMessageDataUpdate {dt = -0.000000; }");

    Pelvane::InputEvent event;
    event.eventType = Pelvane::InputEvent::BUTTON | Pelvane::InputEvent::PRESSED;
    event.timeStamp = 12;
    // The event's text is nested with two more spaces, and the last brace has a single space
    // before it. The comparison is exact, so this spacing is part of the format.
    EXPECT_EQ(Dump(UIMessageDataHandleInput(&event)), "UIMessageDataHandleInput\n{\n"
                                                      "  inputEvent = \n"
                                                      "  InputEvent\n"
                                                      "  {\n"
                                                      "    eventType = { value=65537, PRESSED, BUTTON };\n"
                                                      "    timeStamp = 12;\n"
                                                      "  };\n"
                                                      " }");

    // A payload of game code without a dump function names its address.
    UIMessagePayload plain;
    // The look of %p differs between C libraries, so the expected text is built at run time.
    char expected[64];
    std::snprintf(expected, sizeof(expected), "UIMessageData(%p)", static_cast<const void*>(&plain));
    EXPECT_EQ(Dump(plain), expected);

    // The message forwards to its payload; without one it writes nothing.
    UIMessageDataDraw draw(5);
    UIMessageData message = Message(UIMessageType_Draw);
    // The same string serves both dumps. The first leaves it empty, so the second check sees the
    // payload's text alone.
    Pelvane::AsciiString out;
    message.Dump(out);
    EXPECT_STREQ(out.CStr(), "");
    message.payload = &draw;
    message.Dump(out);
    EXPECT_STREQ(out.CStr(), "UIMessageDataDraw {layer = 5; }");
}
