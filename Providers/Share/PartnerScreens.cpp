#include "Providers/Share/PartnerScreens.h"

#include "Core/Log.h"
#include "Game/App/GameScreens.h"
#include "Render/Texture.h"
#include "UI/Component.h"
#include "UI/ComponentScreen.h"
#include "UI/ComponentType.h"
#include "UI/Components/ComponentButton.h"
#include "UI/Components/ComponentText.h"
#include "UI/Components/ComponentTexture.h"
#include "UI/UIManager.h"

#include <map>
#include <memory>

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
    ButtonListener(KestUI::ComponentButton* button, int index, const PartnerScreens::Pressed& pressed)
        : button(button), index(index), pressed(pressed)
    {
        button->onButtonPressedEvent.Register(Delegate());
    }
    ~ButtonListener()
    {
        // The screen may be gone already: only a button still in the UI is
        // told.
        if (stillThere)
            button->onButtonPressedEvent.UnRegister(Delegate());
    }
    void Forget() { stillThere = false; }

private:
    KestUI::ButtonPressedEvent::DelegateType Delegate()
    {
        return KestUI::ButtonPressedEvent::DelegateType(this, &ButtonListener::OnPressed);
    }
    void OnPressed(KestUI::ComponentButton*, bool&) { pressed.Call(index); }

    KestUI::ComponentButton* button;
    int index;
    PartnerScreens::Pressed pressed;
    bool stillThere = true;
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
    heard.clear();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        KestUI::Component* found = Find(screen, buttons[i]);
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentButton))
        {
            PELVANE_LOG_ERROR("Partners: %s has no %s button", screen, buttons[i].c_str());
            continue;
        }
        heard.push_back(std::make_unique<ButtonListener>(static_cast<KestUI::ComponentButton*>(found),
                                                         static_cast<int>(i), pressed));
    }
    return true;
}

void PartnerScreens::Remove(const char* screen)
{
    const auto found = listeners.find(screen);
    if (found != listeners.end())
    {
        if (UI().FindScreen(screen) == nullptr)
            for (auto& listener : found->second)
                listener->Forget();
        listeners.erase(found);
    }
    if (UI().FindScreen(screen) != nullptr)
        UI().QueueScreenRemoval(screen);
}

PartnerScreens& GetPartnerScreens()
{
    return *screens;
}

void SetPartnerScreens(PartnerScreens* given)
{
    screens = given != nullptr ? given : &defaultScreens;
}
