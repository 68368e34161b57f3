/*
 * Puts the games network's screens up through the UI and routes their button presses back to
 * whoever showed them. Show brings a screen up and hands its button and callback to one shared
 * listener, which keeps the latest callback for each screen name and runs it on a press. Fill
 * finds the screen again by name and writes the content into its named components, so the screen
 * has to be up first. The object that does this work is reached through a replaceable pointer,
 * which falls back to the default one.
 */
#include "Providers/GameNet/GameNetScreens.h"

#include "Core/Log.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/Menus/Lists/MenuComponents.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <map>
#include <string>

namespace
{

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

// The presses of the screens' buttons, to the provider's delegates.
class ButtonListener
{
public:
    // The callback is stored before the button is looked up, and a later call for the same screen
    // replaces it. The delegate carries no callback of its own: Run looks up the one stored at the
    // time of the press.
    void Listen(const char* screen, const char* button, const GameNetScreens::Closed& closed)
    {
        handlers[screen] = closed;
        KestUI::ComponentScreen* shown = UI().FindScreen(screen);
        KestUI::Component* found = shown != nullptr ? shown->FindDescendant(Pelvane::AsciiString(button)) : nullptr;
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentButton))
        {
            PELVANE_LOG_ERROR("Games network: %s has no %s button", screen, button);
            return;
        }
        auto* pressed = static_cast<KestUI::ComponentButton*>(found);
        const KestUI::ButtonPressedEvent::DelegateType delegate(
            this, screen == std::string(GameNetScreens::kMatchmakerView) ? &ButtonListener::OnCancel
                                                                         : &ButtonListener::OnClose);
        // Showing a screen that is already up comes here again with the same button. Taking the
        // equal delegate off first leaves one registration, so one press makes one call.
        pressed->onButtonPressedEvent.UnRegister(delegate);
        pressed->onButtonPressedEvent.Register(delegate);
    }

private:
    void Run(const char* screen)
    {
        const auto found = handlers.find(screen);
        if (found != handlers.end() && !found->second.IsEmpty())
            found->second.Call();
    }
    void OnClose(KestUI::ComponentButton*, bool&) { Run(GameNetScreens::kGameNetView); }
    void OnCancel(KestUI::ComponentButton*, bool&) { Run(GameNetScreens::kMatchmakerView); }

    std::map<std::string, GameNetScreens::Closed> handlers;
};

// A text of the view set to the words given (names and numbers) or to a
// text key; enabled.
void SetText(KestUI::Component* text, const std::string& value, bool isKey)
{
    // A component that the layout lacks arrives from Under as null and is skipped, so the rest of
    // the view is still filled.
    if (text == nullptr)
        return;
    MenuComponents::SetBoolProperty(text, "localiseText", isKey);
    MenuComponents::SetStringProperty(text, "text", value);
    text->SetEnabled(true);
}

KestUI::Component* Under(KestUI::Component* parent, const char* name)
{
    return parent != nullptr ? parent->FindDescendant(Pelvane::AsciiString(name)) : nullptr;
}

void Trace(const std::string& line)
{
    if (GameTrace* trace = GameTrace::Get())
        trace->Write(line);
}

// The registered delegates hold this object's address, so it has to stay in place while buttons
// can be pressed.
ButtonListener listener;
GameNetScreens defaultScreens;
GameNetScreens* screens = &defaultScreens;

} // namespace

bool GameNetScreens::Show(const char* screen, const Closed& closed)
{
    if (ShowScreenWithAnimation(screen) == nullptr)
    {
        PELVANE_LOG_ERROR("Games network: the screen %s cannot be shown", screen);
        return false;
    }
    const bool matchmaker = std::string(screen) == kMatchmakerView;
    // A missing button is logged by Listen but does not change the answer: the screen is up, so
    // Show still returns true.
    listener.Listen(screen, matchmaker ? kCancelButton : kCloseButton, closed);
    return true;
}

void GameNetScreens::Remove(const char* screen)
{
    if (UI().FindScreen(screen) != nullptr)
        UI().QueueScreenRemoval(screen);
}

void GameNetScreens::Fill(const char* screen, const GameNetViewContent& content)
{
    KestUI::ComponentScreen* shown = UI().FindScreen(screen);
    if (shown == nullptr)
        return;
    SetText(Under(shown, "title"), content.titleKey, true);
    if (KestUI::Component* empty = Under(shown, "empty"))
    {
        // With rows present the text is switched off explicitly, because an earlier Fill without
        // rows may have left it enabled.
        if (content.rows.empty() && !content.emptyKey.empty())
            SetText(empty, content.emptyKey, true);
        else
            empty->SetEnabled(false);
    }
    KestUI::Component* found = Under(shown, "list");
    if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentSwipie))
    {
        auto* list = static_cast<KestUI::ComponentSwipie*>(found);
        const auto count = static_cast<int32_t>(content.rows.size());
        // The page count has to match the rows before the loop asks for pages by index.
        list->SetNumPages(count);
        for (int32_t i = 0; i < count; ++i)
        {
            KestUI::Component* page = list->GetPage(i);
            if (page == nullptr)
                continue;
            const GameNetViewRow& row = content.rows[static_cast<size_t>(i)];
            SetText(Under(page, "posText"), row.position, false);
            SetText(Under(page, "nameText"), row.name, false);
            SetText(Under(page, "valueText"), row.value, false);
            // Each row is filled afresh: a page shown before may have been
            // marked.
            if (KestUI::Component* own = Under(page, "ownRow"))
                own->SetEnabled(row.marked);
        }
        list->SetCurrentPage(0, true);
    }
    // A row "1", "Ann", "500" that is marked gives "netrow 1 500 marked Ann". The name goes last
    // because it may contain spaces.
    Trace("netview " + content.titleKey + " " + std::to_string(content.rows.size()));
    for (const GameNetViewRow& row : content.rows)
        Trace("netrow " + (row.position.empty() ? std::string("-") : row.position) + " " + row.value + " " +
              (row.marked ? "marked " : "- ") + row.name);
}

GameNetScreens& GetGameNetScreens()
{
    return *screens;
}

void SetGameNetScreens(GameNetScreens* given)
{
    // The pointer is kept but not owned: the given object must live until another one, or null, is
    // set.
    screens = given != nullptr ? given : &defaultScreens;
}
