/*
 * Puts up a named UI screen, fills its texts and picture by dotted path, and passes button presses
 * on to the caller as an index. Show leaves one listener per button it found in a map under the
 * screen's name; Remove drops those listeners and then queues the screen's removal. A listener
 * hooks itself to its button when made and unhooks when destroyed, so emptying a map entry is all
 * the disconnecting needed.
 */
#include "Providers/Share/PartnerScreens.h"

#include "Core/Log.h"
#include "Game/App/Flow/GameScreens.h"
#include "Render/Device/Texture.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

KestUI::Component* Find(const char* screen, const std::string& path)
{
    return UI().FindComponent((std::string(screen) + "." + path).c_str());
}

// One button's presses, to the screen's delegate with the button's index.
class ButtonListener
{
public:
    ButtonListener(std::string path, KestUI::ComponentButton* button, int index, const PartnerScreens::Pressed& pressed)
        : path(std::move(path)), button(button), index(index), pressed(pressed)
    {
        button->onButtonPressedEvent.Register(Delegate());
    }
    ~ButtonListener()
    {
        // The screen may be gone already (removed by the game, or another
        // made under its name): only the same button, still in the UI, is
        // told.
        if (UI().FindComponent(path.c_str()) == button)
            button->onButtonPressedEvent.UnRegister(Delegate());
    }

private:
    // The delegate holds this listener's address, and building it the same way twice lets
    // UnRegister match what Register was given. The listener must stay where it was made, which is
    // why the map holds unique_ptrs: a growing vector moves the pointers, not the listeners.
    KestUI::ButtonPressedEvent::DelegateType Delegate()
    {
        return KestUI::ButtonPressedEvent::DelegateType(this, &ButtonListener::OnPressed);
    }
    void OnPressed(KestUI::ComponentButton*, bool&)
    {
        // The press may take the screen away, and this listener with it.
        const PartnerScreens::Pressed call = pressed;
        call.Call(index);
    }

    std::string path;
    KestUI::ComponentButton* button;
    int index;
    PartnerScreens::Pressed pressed;
};

std::map<std::string, std::vector<std::unique_ptr<ButtonListener>>> listeners;

PartnerScreens defaultScreens;
PartnerScreens* screens = &defaultScreens;

} // namespace

bool PartnerScreens::Show(const char* screen, const Texts& texts, const char* picturePath,
                          const Pelvane::SmartPtr<Pelvane::Texture>& picture, const std::vector<std::string>& buttons,
                          const Pressed& pressed)
{
    if (ShowScreenWithAnimation(screen) == nullptr)
    {
        PELVANE_LOG_ERROR("Partners: the screen %s cannot be shown", screen);
        return false;
    }
    // A path that is missing or of another type is logged and passed over; Show still returns
    // true.
    for (const auto& [path, text] : texts)
    {
        KestUI::Component* found = Find(screen, path);
        if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentText))
            static_cast<KestUI::ComponentText*>(found)->SetText(Pelvane::AsciiString(text.c_str()));
        else
            PELVANE_LOG_ERROR("Partners: %s has no text %s", screen, path.c_str());
    }
    if (picture && picturePath != nullptr)
    {
        KestUI::Component* found = Find(screen, picturePath);
        if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
            static_cast<KestUI::ComponentTexture*>(found)->SetTexture(picture);
        else
            PELVANE_LOG_ERROR("Partners: %s has no picture %s", screen, picturePath);
    }
    auto& heard = listeners[screen];
    // A screen can be shown again under the same name. Without this the old listeners would stay
    // hooked up and one press would be reported twice.
    heard.clear();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        KestUI::Component* found = Find(screen, buttons[i]);
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentButton))
        {
            PELVANE_LOG_ERROR("Partners: %s has no %s button", screen, buttons[i].c_str());
            continue;
        }
        // The index is the place in the caller's list, so a skipped button shifts nothing: with
        // the first of two missing, the second still reports 1.
        heard.push_back(std::make_unique<ButtonListener>(std::string(screen) + "." + buttons[i],
                                                         static_cast<KestUI::ComponentButton*>(found),
                                                         static_cast<int>(i), pressed));
    }
    return true;
}

void PartnerScreens::Remove(const char* screen)
{
    // Listeners go before the screen does, so their destructors can still find the buttons and
    // unhook.
    listeners.erase(screen);
    if (UI().FindScreen(screen) != nullptr)
        UI().QueueScreenRemoval(screen);
}

PartnerScreens& GetPartnerScreens()
{
    return *screens;
}

void SetPartnerScreens(PartnerScreens* given)
{
    // The given object is not owned; it has to outlive its use here or be replaced first.
    screens = given != nullptr ? given : &defaultScreens;
}
