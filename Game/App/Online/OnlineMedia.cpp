#include "Game/App/Online/OnlineMedia.h"

#include "Core/Log.h"
#include "Core/Shell/IconBadgeCounter.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Online/Media/TollamerInterstitials.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerMediaSide.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "Services/Online/TollamerProvider.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIRect.h"

#include <cmath>
#include <string>

using Pelvane::TollamerInterstitials;

namespace
{

// The screen that holds the advert.
constexpr const char* kAdvertHolder = "TLsupport";

struct MediaState
{
    // The badge count the trace last told (a new feed's is 0).
    int32_t tracedUnread = 0;
    // The advert on screen: its media id, and whether this side switched
    // its holding screen on (and so switches it off again).
    bool advertShown = false;
    std::string advertId;
    bool holderSwitchedOn = false;
    // The shown line waits for the UI's next update to lay the advert out:
    // the frame updates still to pass before it is written (-1: written).
    int32_t shownLineWait = -1;
};

MediaState& State()
{
    static MediaState state;
    return state;
}

FeedNewsSource newsSource;

Pelvane::TollamerProvider* Provider()
{
    return Pelvane::TollamerProvider::GetInstance();
}

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

void Trace(const std::string& line)
{
    Pelvane::WriteServicesTrace(line.c_str());
}

void OnMediaReady(Pelvane::TollamerMediaItem* item)
{
    if (item != nullptr)
        Trace(std::string("media ") + item->mediaID.CStr() + " ready");
}

void OnBadgeCount(int32_t count)
{
    MediaState& state = State();
    if (count == state.tracedUnread)
        return;
    state.tracedUnread = count;
    Trace("news " + std::to_string(count));
}

// "L,T,R,B": the component's rectangle in UI units rounded to whole ones,
// as the screens' show lines give them.
std::string RectText(KestUI::Component* component)
{
    KestUI::UIRect r{};
    component->GetAbsoluteBounds(r);
    return std::to_string(std::lround(r.left)) + "," + std::to_string(std::lround(r.top)) + "," +
           std::to_string(std::lround(r.right)) + "," + std::to_string(std::lround(r.bottom));
}

void OnClosePressed(KestUI::ComponentButton*, bool&)
{
    CloseInterstitial();
}

const KestUI::ButtonPressedEvent::DelegateType kCloseHook(&OnClosePressed);

// "interstitial ID shown L,T,R,B" with the close button's rectangle.
void WriteShownLine()
{
    MediaState& state = State();
    state.shownLineWait = -1;
    KestUI::Component* close = UI().FindComponent(TollamerInterstitials::kCloseButton);
    if (close == nullptr)
        PELVANE_LOG_WARNING("Online adverts: the advert has no close button \"%s\"",
                            TollamerInterstitials::kCloseButton);
    Trace("interstitial " + state.advertId + " shown " + (close != nullptr ? RectText(close) : "0,0,0,0"));
}

TollamerInterstitials* Interstitials()
{
    Pelvane::TollamerProvider* provider = Provider();
    return provider != nullptr ? provider->GetInterstitials() : nullptr;
}

} // namespace

// --- The news

FeedNewsItem::FeedNewsItem(Pelvane::TollamerNewsFeed* given) : feed(given) {}

void FeedNewsItem::Release()
{
    delete this;
}

bool FeedNewsItem::HasUnreadContent()
{
    return feed && !feed->AllRead();
}

int32_t FeedNewsSource::GetUnreadCount()
{
    Pelvane::TollamerProvider* provider = Provider();
    const Pelvane::TollamerNewsFeed* feed = provider != nullptr ? provider->GetNewsFeed() : nullptr;
    return feed != nullptr ? feed->GetUnreadCount() : 0;
}

void ListenToOnlineMedia()
{
    State().tracedUnread = 0;
    Pelvane::IconBadgeCounter::SetBadgeHook(&OnBadgeCount);
    if (Pelvane::TollamerProvider* provider = Provider())
        provider->GetMediaSide().SetReadyListener(Pelvane::TollamerMediaSide::ReadyListener(&OnMediaReady));
    game_work.newsSource = &newsSource;
}

void StopListeningToOnlineMedia()
{
    Pelvane::IconBadgeCounter::SetBadgeHook(nullptr);
    if (Pelvane::TollamerProvider* provider = Provider())
        provider->GetMediaSide().SetReadyListener(Pelvane::TollamerMediaSide::ReadyListener());
    if (game_work.newsSource == &newsSource)
        game_work.newsSource = nullptr;
    State() = MediaState();
}

// --- The adverts

bool OfferInterstitial()
{
    TollamerInterstitials* ads = Interstitials();
    if (ads == nullptr || !ads->ShouldShow())
        return false;
    ads->Show();
    KestUI::Component* advert = UI().FindComponent(TollamerInterstitials::kScreen);
    const Pelvane::TollamerMediaItem* chosen = ads->GetChosen();
    // No picture to show, or no screen to show it in.
    if (advert == nullptr || !advert->GetEnabledValue() || chosen == nullptr)
        return false;

    // The press of the close button closes it (hooked once, on the button
    // the screen has now).
    if (auto* close = dynamic_cast<KestUI::ComponentButton*>(UI().FindComponent(TollamerInterstitials::kCloseButton)))
    {
        close->onButtonPressedEvent.UnRegister(kCloseHook);
        close->onButtonPressedEvent.Register(kCloseHook);
    }
    MediaState& state = State();
    KestUI::Component* holder = UI().FindScreen(kAdvertHolder);
    if (holder != nullptr && !holder->GetEnabledValue())
    {
        holder->SetEnabled(true);
        state.holderSwitchedOn = true;
    }
    state.advertShown = true;
    state.advertId = chosen->mediaID.CStr();
    // The UI updates before the tasks: the next frame lays the advert out.
    state.shownLineWait = 1;
    return true;
}

void UpdateOnlineMedia()
{
    MediaState& state = State();
    if (state.shownLineWait < 0 || state.shownLineWait-- > 0)
        return;
    WriteShownLine();
}

bool CloseInterstitial()
{
    MediaState& state = State();
    if (!state.advertShown)
        return false;
    if (TollamerInterstitials* ads = Interstitials())
        ads->Close();
    else if (KestUI::Component* advert = UI().FindComponent(TollamerInterstitials::kScreen))
        advert->SetEnabled(false);
    if (state.holderSwitchedOn)
    {
        if (KestUI::Component* holder = UI().FindScreen(kAdvertHolder))
            holder->SetEnabled(false);
    }
    if (state.shownLineWait >= 0)
        WriteShownLine();
    const std::string id = state.advertId;
    state.advertShown = false;
    state.holderSwitchedOn = false;
    state.advertId.clear();
    Trace("interstitial " + id + " closed");
    return true;
}

bool IsInterstitialShown()
{
    return State().advertShown;
}
