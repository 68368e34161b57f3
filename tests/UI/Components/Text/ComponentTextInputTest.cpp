// The text input field and the on-screen keyboard under it: typed text
// arriving as the shell's SDL events, rejected edits, masking, the byte
// limit at whole characters, the caret's blink, the placeholder, filters,
// the keyboard's callback when several fields take turns, and key presses
// the keyboard keeps from the game's bindings.
#include "TextTestSupport.h"
#include "UI/Components/DefinitionCheck.h"

#include "Platform/Input/InputEvent.h"
#include "Platform/Input/KeyboardSDL.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Text/StyledTextLine.h"
#include "Text/TextBlock.h"
#include "Text/TextLayout.h"
#include "UI/Components/Text/ComponentTextInput.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::KeyboardSDL;

namespace
{

// Drives the text field and the shared SDL keyboard from both ends. Type() and Press() hand SDL
// events to the shell, which reach the keyboard and, through its callback, the field. OfferKey()
// and Touch() go through the UI manager's input pass instead. An edit reaches the field at once,
// while text the field has cut or filtered goes back to the keyboard at the next Frame(). The
// keyboard outlives each test, so its text, callback and visibility are reset around every one.
constexpr uint32_t kKeyP = Pelvane::InputControl::KeyA + ('p' - 'a');

class TextInputTest : public TextUITest
{
protected:
    // The reset comes before the test body so that text or a callback left on the shared keyboard
    // by earlier code cannot leak into this test.
    void SetUp() override
    {
        TextUITest::SetUp();
        ResetKeyboard();
        shell = std::make_unique<Pelvane::ApplicationShellSDL>(Pelvane::ShellOptions(), nullptr,
                                                               Pelvane::ShellServices());
    }

    // The keyboard lets go of its callback before the base fixture is torn down, so it does not
    // keep pointing at a component from this test.
    void TearDown() override
    {
        ResetKeyboard();
        TextUITest::TearDown();
        shell.reset();
    }

    // The callback is removed before the text is emptied, so clearing the text has no listener
    // left to reach.
    static void ResetKeyboard()
    {
        KeyboardSDL& keyboard = KeyboardSDL::GetSDLInstance();
        keyboard.Hide();
        keyboard.SetTextChangedCallback({});
        keyboard.SetText("");
        keyboard.EndKeyPresses();
    }

    // A loaded field at (100, 200), 400 x 60, with a "caret" child; the
    // properties are set before loading.
    ComponentTextInput* Field(std::vector<std::pair<const char*, const char*>> properties = {})
    {
        auto* field = Make<ComponentTextInput>("ComponentTextInput");
        field->SetPosition(Pelvane::Vector3{100, 200, 0});
        field->SetSize(400, 60);
        field->SetInputEnabled(true);
        // The last test reads this size back from the layout to show that long text is not shrunk.
        field->FindProperty(AsciiString("fontSize"))->FromString("24");
        auto* caret = Make<ComponentVisual>("ComponentVisual", field);
        caret->SetName(AsciiString("caret"));
        // The height of 10 is a starting value; the caret test expects the field to raise it to
        // the height of a line.
        caret->SetSize(2, 10);
        for (const auto& [name, value] : properties)
        {
            ComponentProperty* property = field->FindProperty(AsciiString(name));
            EXPECT_NE(property, nullptr) << name;
            if (property != nullptr)
                property->FromString(value);
        }
        Load();
        return field;
    }

    // Sends the whole string as one event, so "abcdef" is a single edit and not six. The copy is
    // bounded by the event's fixed array: longer text is cut by bytes, and the zeroed last byte
    // stays as the terminator.
    void Type(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        shell->HandleEvent(event);
    }

    // Sends a key down and its release. No text comes with it: SDL reports characters in a
    // separate event, so a test that needs both calls Type() as well.
    void Press(SDL_Keycode key)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        shell->HandleEvent(event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        shell->HandleEvent(event);
    }

    // One key press through the UI's input pass, as its own input frame;
    // true when the UI consumed it.
    bool OfferKey(uint32_t code)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::BUTTON | Pelvane::InputEvent::PRESSED;
        event.body.button.code = code;
        manager->BeginInputFrame();
        const bool consumed = manager->HandleInputEvent(event);
        manager->EndInputFrame();
        return consumed;
    }

    // The button event carries no coordinates, so the position is set inside the input frame
    // before the event is handled. Returns whether the UI consumed it.
    bool Touch(float x, float y, uint32_t state)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::BUTTON | state;
        event.body.button.code = Pelvane::InputControl::MouseButton1;
        manager->BeginInputFrame();
        manager->SetTouchPosition(x, y);
        const bool consumed = manager->HandleInputEvent(event);
        manager->EndInputFrame();
        return consumed;
    }

    static std::string Shown(ComponentTextInput* field) { return field->GetText().CStr(); }

    // A reference to the one shared keyboard, the same object the fields talk to. The fixture does
    // not own it and can only reset it.
    KeyboardSDL& keyboard = KeyboardSDL::GetSDLInstance();
    std::unique_ptr<Pelvane::ApplicationShellSDL> shell;
};

TEST_F(TextInputTest, IsRegisteredUnderItsTypeRecordAndMatchesItsDefinition)
{
    Component* input = manager->CreateByType("ComponentTextInput");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetComponentType(), &ComponentTypes::ComponentTextInput);
    EXPECT_EQ(ComponentTypes::ComponentTextInput.GetId(), 6u);
    EXPECT_TRUE(IsOfType(input->GetComponentType(), ComponentTypeIdText));
    // The component was made without a parent, so the test has to free it.
    delete input;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentTextInput");
}

// The judge records each offered text and answers with the accept flag, which starts as false. The
// starting text given to Show() stays although the judge refuses it; later edits depend on the
// answer.
TEST_F(TextInputTest, KeyboardOffersEachWholeTextAndKeepsTheOldOneWhenRejected)
{
    std::vector<std::string> offered;
    bool accept = false;
    struct Judge
    {
        std::vector<std::string>* offered;
        bool* accept;
        bool Decide(const char* text)
        {
            offered->push_back(text);
            return *accept;
        }
    } judge{&offered, &accept};
    keyboard.SetTextChangedCallback({&judge, &Judge::Decide});
    keyboard.Show("abc", 100);
    EXPECT_EQ(offered, std::vector<std::string>{"abc"}) << "the callback sees the starting text once";
    EXPECT_TRUE(keyboard.IsEditing());
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(keyboard.GetTextInputRect().y, 100);

    Type("d");
    EXPECT_EQ(offered.back(), "abcd");
    EXPECT_EQ(keyboard.GetText(), "abc") << "a rejected edit keeps the old text";
    // Offering "ab" shows that the edit starts from the kept "abc" and not from the refused
    // "abcd".
    Press(SDLK_BACKSPACE);
    EXPECT_EQ(offered.back(), "ab");
    EXPECT_EQ(keyboard.GetText(), "abc");

    accept = true;
    // Two-byte and three-byte letters: the text grows from 3 to 11 bytes, and the Backspace below
    // must take off the last 3 together.
    Type("é日本");
    EXPECT_EQ(keyboard.GetText(), "abcé日本");
    Press(SDLK_BACKSPACE);
    EXPECT_EQ(keyboard.GetText(), "abcé日") << "Backspace drops one whole character";

    keyboard.SetKeyboardTypePreference(Pelvane::Keyboard::TypeNumberPad);
    Type("5");
    EXPECT_EQ(keyboard.GetText(), "abcé日5") << "the type preference does not filter";

    // Counted before Return, so the later check also proves that Return itself offers no text.
    const size_t before = offered.size();
    Press(SDLK_RETURN);
    EXPECT_FALSE(keyboard.IsEditing());
    EXPECT_FALSE(SDL_IsTextInputActive());
    Type("x");
    EXPECT_EQ(offered.size(), before) << "nothing is typed once hidden";

    SDL_Event composing{};
    composing.type = SDL_TEXTEDITING;
    std::strcpy(composing.edit.text, "k");
    // Return hid the keyboard, so it is shown again; otherwise the composition event would be
    // ignored for being hidden and prove nothing.
    keyboard.Show("", 0);
    shell->HandleEvent(composing);
    EXPECT_EQ(keyboard.GetText(), "") << "composition is not typed";
    Press(SDLK_ESCAPE);
    EXPECT_FALSE(keyboard.IsEditing());
}

// The cap counts bytes. With one byte free, a three-byte character is refused whole instead of
// being split, a one-byte letter then fills the cap exactly, and the next letter is refused.
TEST_F(TextInputTest, KeyboardTextStopsAtItsCapOnAWholeCharacter)
{
    keyboard.Show(std::string(KeyboardSDL::MaxTextBytes - 1, 'a').c_str(), 0);
    Type("日");
    EXPECT_EQ(keyboard.GetText().size(), KeyboardSDL::MaxTextBytes - 1) << "a character that would cross the cap";
    Type("b");
    EXPECT_EQ(keyboard.GetText().size(), KeyboardSDL::MaxTextBytes);
    Type("c");
    EXPECT_EQ(keyboard.GetText().size(), KeyboardSDL::MaxTextBytes);
}

// Each row follows one typed string through the field. The limit counts bytes but cuts back to a
// whole character: "日本" has 6 bytes, so a limit of 4 falls inside the second character and leaves
// 3 bytes, and a limit of 2 leaves none. A negative limit acts as zero. The mask counts
// characters, so the 6 bytes of "héllo" show five stars.
TEST_F(TextInputTest, TypedTextIsFilteredCutMaskedAndShown)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> properties;
        const char* typed;
        // What GetInputText() returns: cut to the limit, but not masked.
        const char* stored;
        // What the field displays, with stars in place of characters when masked.
        const char* shown;
        const char* pushedBack; // the keyboard's text after an update
    } cases[] = {
        {"plain", {}, "abc", "abc", "abc", "abc"},
        {"masked, one two-byte letter", {{"maskText", "true"}}, "héllo", "héllo", "*****", "héllo"},
        {"limit 3", {{"charsLimitEnabled", "true"}, {"charsLimit", "3"}}, "abcdef", "abc", "abc", "abc"},
        {"limit 4 inside a character", {{"charsLimitEnabled", "true"}, {"charsLimit", "4"}}, "日本", "日", "日", "日"},
        {"limit 2 before the first character ends", {{"charsLimitEnabled", "true"}, {"charsLimit", "2"}}, "日本", "",
         "", ""},
        {"negative limit", {{"charsLimitEnabled", "true"}, {"charsLimit", "-5"}}, "abc", "", "", ""},
        {"limit switched off", {{"charsLimitEnabled", "false"}, {"charsLimit", "1"}}, "abc", "abc", "abc", "abc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComponentTextInput* field = Field(c.properties);
        // Taking the focus in code starts editing at once; a tap waits for the release, as a later
        // test shows.
        field->RequestFocus();
        ASSERT_TRUE(keyboard.IsEditing());
        Type(c.typed);
        EXPECT_EQ(field->GetInputText(), c.stored);
        EXPECT_EQ(Shown(field), c.shown);
        // The field cuts its own copy while the text is typed. This update writes the cut text
        // back, so the next edit does not start from the longer string, and clears the pending
        // mark.
        Frame();
        EXPECT_EQ(keyboard.GetText(), c.pushedBack);
        EXPECT_FALSE(field->IsEditedPending());
        // The fields of earlier rows stay on the screen, so each gives up the focus and the
        // keyboard before the next one is made.
        field->ReleaseFocus();
        ResetKeyboard();
    }
}

// The steps add up to 0.05, 0.07, 0.09, 0.49, 0.59 and 1.09 s after the key. The caret must
// therefore come on between 0.07 and 0.09, go off between 0.49 and 0.59, and be on again by 1.09.
TEST_F(TextInputTest, CaretIsOffForTheFirstHundredthsAfterAKeyThenBlinks)
{
    ComponentTextInput* field = Field();
    ComponentVisual* caret = field->GetCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->GetEnabledValue()) << "hidden at loading";
    field->RequestFocus();
    // Lets half a second pass with the focus held, so the times below hold only if the key
    // restarts the blink.
    Frame(0.5f);
    Type("ab");
    // Checked with no frame in between: the key itself hides the caret, without waiting for an
    // update.
    EXPECT_FALSE(caret->GetEnabledValue()) << "a key hides the caret";
    const struct
    {
        float dt;
        bool on;
    } steps[] = {{0.05f, false}, {0.02f, false}, {0.02f, true}, {0.4f, true}, {0.1f, false}, {0.5f, true}};
    float elapsed = 0.0f;
    for (const auto& step : steps)
    {
        Frame(step.dt);
        elapsed += step.dt;
        EXPECT_EQ(caret->GetEnabledValue(), step.on) << elapsed << " s after the key";
    }
    // Placed after the text, on its line.
    const float x = caret->GetPosition().x;
    EXPECT_GT(x, 0.0f);
    Type("cdef");
    // The caret's place is read after an update has followed the longer text.
    Frame(0.1f);
    EXPECT_GT(caret->GetPosition().x, x) << "a longer text moves the caret right";
    EXPECT_GT(caret->GetHeight(), 10.0f) << "as tall as a line";
    field->ReleaseFocus();
    // Long enough for a focused caret to change its state, so a blink that kept running would have
    // a chance to show.
    Frame(0.6f);
    EXPECT_FALSE(caret->GetEnabledValue()) << "no caret without the focus";
}

// The placeholder lives in the displayed text alone; the input text stays empty while it shows.
TEST_F(TextInputTest, PlaceholderShowsWhileEmpty)
{
    ComponentTextInput* field = Field({{"defaultText", "e-mail"}});
    EXPECT_EQ(Shown(field), "e-mail");
    EXPECT_EQ(field->GetInputText(), "");
    field->RequestFocus();
    EXPECT_EQ(Shown(field), "") << "editing clears the placeholder";
    field->ReleaseFocus();
    EXPECT_EQ(Shown(field), "e-mail") << "ending with nothing typed shows it again";
    field->RequestFocus();
    // Types the very words of the placeholder. A field that recognised its placeholder by
    // comparing strings would throw this input away on release.
    Type("e-mail");
    field->ReleaseFocus();
    EXPECT_EQ(field->GetInputText(), "e-mail") << "typed text equal to the placeholder stays";
    field->RequestFocus();
    // Editing again hands the stored text to the keyboard, so typing continues from it.
    EXPECT_EQ(keyboard.GetText(), "e-mail");
    EXPECT_EQ(Shown(field), "e-mail");
}

// The limit is given but not switched on, so all four letters are stored at first. Switching it
// on, and later lowering it, cuts the stored text straight away without waiting for a key or a
// frame.
TEST_F(TextInputTest, SwitchingTheLimitOnCutsAtOnceAndRaisesEdited)
{
    ComponentTextInput* field = Field({{"charsLimit", "2"}});
    std::vector<Component*> edited;
    struct Record
    {
        std::vector<Component*>* into;
        void Add(Component* c) { into->push_back(c); }
    } record{&edited};
    field->onTextInputEditedEvent.Register({&record, &Record::Add});
    // The same recorder listens in two places, so one edit adds the field twice.
    manager->textInputEdited.Register({&record, &Record::Add});
    field->SetInputText("abcd");
    EXPECT_EQ(field->GetInputText(), "abcd");
    field->FindProperty(AsciiString("charsLimitEnabled"))->FromString("true");
    EXPECT_EQ(field->GetInputText(), "ab");
    EXPECT_EQ(Shown(field), "ab");
    // Exactly two entries also show that the earlier SetInputText() raised neither event.
    EXPECT_EQ(edited, (std::vector<Component*>{field, field})) << "the manager's list, then the event";
    field->FindProperty(AsciiString("charsLimit"))->FromString("1");
    EXPECT_EQ(field->GetInputText(), "a");
    // The recorder is a local object and the manager outlives this body, so the registration must
    // be removed before it goes out of scope.
    manager->textInputEdited.UnRegister({&record, &Record::Add});
}

// The filter receives the whole typed text and writes its replacement into the last argument. The
// field stores the replacement at once, while the keyboard still holds "ab1" until the next
// update; the pending mark covers that gap.
TEST_F(TextInputTest, FilterRewritesWhatIsStoredAndMarksItForTheKeyboard)
{
    ComponentTextInput* field = Field();
    struct Upper
    {
        void Filter(ComponentTextInput*, const std::string& typed, std::string& edit)
        {
            // The loop appends, so whatever the argument held on entry has to go first.
            edit.clear();
            for (char c : typed)
                edit += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    } upper;
    field->textFilter.Register({&upper, &Upper::Filter});
    field->RequestFocus();
    Type("ab1");
    EXPECT_EQ(field->GetInputText(), "AB1");
    EXPECT_TRUE(field->IsEditedPending());
    Frame();
    EXPECT_EQ(keyboard.GetText(), "AB1");
}

// The keyboard has room for one callback. A field that ends editing may remove it only while it is
// its own; otherwise it would cut off the field that has taken over.
TEST_F(TextInputTest, EndingLeavesAnotherFieldsCallbackInPlace)
{
    ComponentTextInput* first = Field();
    ComponentTextInput* second = Field();
    first->RequestFocus();
    EXPECT_EQ(keyboard.GetTextChangedCallback(), first->GetKeyboardCallback());
    // Gives the keyboard to the second field without moving the focus, so the first still believes
    // it is editing when it is released.
    keyboard.SetTextChangedCallback(second->GetKeyboardCallback());
    first->ReleaseFocus();
    EXPECT_EQ(keyboard.GetTextChangedCallback(), second->GetKeyboardCallback());
    keyboard.Show("", 0);
    Type("z");
    EXPECT_EQ(second->GetInputText(), "z");
    EXPECT_EQ(first->GetInputText(), "");

    // Focus moving from one field to the other hands the keyboard over.
    first->RequestFocus();
    EXPECT_EQ(keyboard.GetTextChangedCallback(), first->GetKeyboardCallback());
    // The first field loses the focus here, and its ending must not hide the keyboard or drop the
    // callback the second has just set.
    second->RequestFocus();
    EXPECT_EQ(keyboard.GetTextChangedCallback(), second->GetKeyboardCallback());
    EXPECT_TRUE(keyboard.IsEditing());
    // The keyboard takes up the second field's stored text, the "z" typed earlier.
    EXPECT_EQ(keyboard.GetText(), "z");
}

// The press gives the focus and the release opens the keyboard, so the two phases are checked
// apart. The point (150, 220) lies inside the field's box, which spans 100 to 500 across and 200
// to 260 down.
TEST_F(TextInputTest, TapBeginsEditingOnReleaseWithTheFieldsKeyboardType)
{
    ComponentTextInput* field = Field({{"KeyboardTypePreference", "EmailAddress"}, {"scrollOffset", "7"}});
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_TRUE(Touch(150, 220, Pelvane::InputEvent::PRESSED));
    EXPECT_TRUE(field->HasFocus());
    EXPECT_FALSE(keyboard.IsEditing()) << "not before the release";
    EXPECT_TRUE(Touch(150, 220, Pelvane::InputEvent::RELEASED));
    EXPECT_TRUE(keyboard.IsEditing());
    EXPECT_EQ(keyboard.GetKeyboardTypePreference(), Pelvane::Keyboard::TypeEmailAddress);
    // 200 + 7 = 207.
    EXPECT_EQ(keyboard.GetTextInputRect().y, 207) << "the field's y plus its scroll offset";

    // Letter case does not matter, but the whole word must match: "number" is not taken for
    // "numberpad" and falls back to 0, as the empty word does.
    const struct
    {
        const char* word;
        int32_t type;
    } words[] = {{"url", 3}, {"URL", 3}, {"emailaddress", 2}, {"numberpad", 1}, {"number", 0}, {"", 0}};
    for (const auto& w : words)
        EXPECT_EQ(ComponentTextInput::ParseKeyboardType(w.word), w.type) << w.word;
}

TEST_F(TextInputTest, KeyPressesTakenByTheKeyboardNeverReachTheBindings)
{
    ComponentTextInput* field = Field();
    field->RequestFocus();
    // A real P key produces a key press and a text event, so both are sent; the input pass then
    // sees the same press through OfferKey().
    Press(SDLK_p);
    Type("p");
    EXPECT_TRUE(OfferKey(kKeyP)) << "typing P does not pause";
    // Backspace removes the typed "p" and Return hides the keyboard. The shell handles both before
    // the input pass sees either.
    Press(SDLK_BACKSPACE);
    Press(SDLK_RETURN);
    EXPECT_FALSE(keyboard.IsEditing());
    // Both presses reach the pass after the keyboard hid: both are its own.
    manager->BeginInputFrame();
    Pelvane::InputEvent event;
    event.eventType = Pelvane::InputEvent::BUTTON | Pelvane::InputEvent::PRESSED;
    event.body.button.code = Pelvane::InputControl::KeyBackspace;
    // The keyboard is already hidden, so asking whether it is editing would let these two through.
    // It must remember which presses it took: Return would otherwise trigger a game binding as
    // well as end the editing.
    EXPECT_TRUE(manager->HandleInputEvent(event));
    event.body.button.code = Pelvane::InputControl::KeyReturn;
    EXPECT_TRUE(manager->HandleInputEvent(event));
    manager->EndInputFrame();
    // The text is empty because of the Backspace sent through the shell; the same press in the
    // input pass does not edit again.
    EXPECT_EQ(field->GetInputText(), "");
    // The P taken earlier does not stay claimed: a new press in a later frame passes through.
    EXPECT_FALSE(OfferKey(kKeyP)) << "with the keyboard hidden, keys are the game's again";
    EXPECT_FALSE(OfferKey(Pelvane::InputControl::KeyEscape));
}

// The keyboard's callback points at the field, so the field has to remove it and hide the keyboard
// as it is destroyed. A callback left behind would make the next typed letter call into freed
// memory.
TEST_F(TextInputTest, FieldGoneWhileEditingTakesTheKeyboardDown)
{
    ComponentTextInput* field = Field();
    field->RequestFocus();
    ASSERT_TRUE(keyboard.IsEditing());
    delete field;
    EXPECT_FALSE(keyboard.IsEditing());
    EXPECT_TRUE(keyboard.GetTextChangedCallback().IsEmpty());
    Type("x"); // nothing left to call
    // With no field editing, keys are no longer held back from the bindings.
    EXPECT_FALSE(OfferKey(kKeyP));
}

} // namespace

// An address longer than the field stays on one line at the field's size,
// its end in view and what does not fit cut at the box: never wrapped onto
// a second line nor shrunk. A short one keeps its place.
TEST_F(TextInputTest, ALongAddressStaysOnOneLineAtItsSize)
{
    ComponentTextInput* field = Field({});
    field->RequestFocus();
    ASSERT_TRUE(keyboard.IsEditing());
    Type("a.very.long.name.of.someone@an.even.longer.example.domain.test");
    Frame();
    // Builds the layout now, so the lines read below belong to the text just typed.
    field->RebuildTextNow();
    const Pelvane::TextLayout* layout = field->GetTextLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->GetLines().size(), 1u);
    EXPECT_EQ(layout->GetEffectiveFontSizeExact(), 24.0f);
    const Pelvane::StyledTextLine& line = *layout->GetLines()[0];
    // A negative start means the beginning of the line hangs out past the left edge of the box.
    EXPECT_LT(line.x, 0.0f);
    EXPECT_EQ(line.x + static_cast<float>(line.GetFill()->GetRight() - line.GetFill()->GetLeft()), 400.0f);
    field->ReleaseFocus();
    ResetKeyboard();
}
