/*
 * Runs one timed full-screen ad from display to outcome. Show validates the request, fills the
 * screen's parts and starts listening to the pre-update event; each step then goes through Update,
 * which adds up time and refreshes the countdown. Close and the end of the time both lead to
 * Finish, which clears the state, removes the screen and reports to the owner. The showing flag
 * guards each of these paths.
 */
#include "Providers/Ads/AdScreen.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Game/App/Flow/GameScreens.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cmath>
#include <string>
#include <utility>

namespace Pelvane
{

namespace
{

// Frame steps add up with rounding: this close to the end is the end.
constexpr float kEndSlack = 1e-4f;

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

// Looks the part up afresh on each call, so no component pointer is kept after the screen goes.
// Null means that the screen or the part is absent; callers also check the type before they cast.
KestUI::Component* Part(const char* name)
{
    KestUI::ComponentScreen* screen = UI().FindScreen(AdScreen::kScreen);
    return screen != nullptr ? screen->FindDescendant(AsciiString(name)) : nullptr;
}

void OnClosePressed(KestUI::ComponentButton*, bool& handled)
{
    handled = true;
    AdScreen::Get().Close();
}

const KestUI::ButtonPressedEvent::DelegateType kCloseHook(&OnClosePressed);

} // namespace

AdScreen& AdScreen::Get()
{
    static AdScreen screen;
    return screen;
}

bool AdScreen::Show(const SmartPtr<Texture>& creative, float seconds, Closed closed)
{
    if (showing)
    {
        PELVANE_LOG_INFO("Ads: an ad is up already; the next one waits its turn");
        return false;
    }
    if (!creative || !std::isfinite(seconds) || seconds <= 0.0f || seconds > kMaxSeconds)
    {
        PELVANE_LOG_WARNING("Ads: an ad needs a picture and 0 to %g seconds", static_cast<double>(kMaxSeconds));
        return false;
    }
    // The checks that can refuse come before any member is changed, so a false return leaves no
    // handler stored.
    if (ShowScreenWithAnimation(kScreen) == nullptr)
    {
        PELVANE_LOG_ERROR("Ads: the screen %s cannot be shown", kScreen);
        return false;
    }
    KestUI::Component* creativePart = Part(kCreative);
    if (creativePart != nullptr && creativePart->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
        static_cast<KestUI::ComponentTexture*>(creativePart)->SetTexture(creative);
    else
        PELVANE_LOG_WARNING("Ads: %s has no %s picture", kScreen, kCreative);
    KestUI::Component* close = Part(kCloseButton);
    if (close != nullptr && close->IsOfType(&KestUI::ComponentTypes::ComponentButton))
    {
        auto* button = static_cast<KestUI::ComponentButton*>(close);
        // Taken off before it is put on, so a button that still carries the hook from an earlier
        // ad does not gain a second one.
        button->onButtonPressedEvent.UnRegister(kCloseHook);
        button->onButtonPressedEvent.Register(kCloseHook);
    }
    picture = creative;
    handler = std::move(closed);
    total = seconds;
    elapsed = 0.0f;
    // The countdown is never negative, so -1 makes the first ShowCountdown write its text.
    shownSeconds = -1;
    showing = true;
    ShowCountdown();
    Listen(true);
    return true;
}

void AdScreen::Close()
{
    if (showing)
        Finish(elapsed >= total - kEndSlack);
}

void AdScreen::Update(float dt)
{
    if (!showing)
        return;
    // A step of 2 seconds counts as 0.04, so a 30-second ad takes about 750 steps at the least.
    // Zero, negative and non-finite steps add nothing.
    if (std::isfinite(dt) && dt > 0.0f)
        elapsed += dt < kLongestStep ? dt : kLongestStep;
    if (elapsed >= total - kEndSlack)
    {
        elapsed = total;
        Finish(true);
        return;
    }
    ShowCountdown();
}

// The handler is moved to a local and showing is cleared before the call, so a handler that calls
// Show is not refused and its new handler is not overwritten.
void AdScreen::Finish(bool watched)
{
    Outcome outcome;
    outcome.watched = watched;
    outcome.secondsShown = elapsed < total ? elapsed : total;
    Closed closed = std::move(handler);
    handler = nullptr;
    showing = false;
    // When time runs out this happens while the pre-update event is firing, so the event must bear
    // a listener that leaves, or rejoins through the handler, in the middle of its dispatch.
    Listen(false);
    if (KestUI::Component* creativePart = Part(kCreative))
    {
        if (creativePart->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
            static_cast<KestUI::ComponentTexture*>(creativePart)->SetTexture(SmartPtr<Texture>());
    }
    picture = SmartPtr<Texture>();
    if (UI().FindScreen(kScreen) != nullptr)
        UI().QueueScreenRemoval(kScreen);
    // Last: the handler may show the next ad.
    if (closed)
        closed(outcome);
}

void AdScreen::ShowCountdown()
{
    // Rounds up, so a 5-second ad starts at 5 and turns to 4 after one second. The slack keeps an
    // elapsed time of 0.99999 from still reading 5.
    const int left = static_cast<int>(std::ceil(total - elapsed - kEndSlack));
    if (left == shownSeconds)
        return;
    shownSeconds = left;
    KestUI::Component* countdown = Part(kCountdown);
    if (countdown != nullptr && countdown->IsOfType(&KestUI::ComponentTypes::ComponentText))
        static_cast<KestUI::ComponentText*>(countdown)->SetText(AsciiString(std::to_string(left).c_str()));
}

void AdScreen::Listen(bool on)
{
    Event1<float>& event = ApplicationEvents::GetInstance().PreUpdateEvent;
    const Delegate1<void, float> delegate(this, &AdScreen::OnPreUpdate);
    // Removal uses a freshly built delegate, so it relies on delegates of the same object and
    // method comparing equal. Doing it first also keeps Listen(true) to one registration.
    event.UnRegister(delegate);
    if (on)
        event.Register(delegate);
}

} // namespace Pelvane
