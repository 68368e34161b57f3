/*
 * Signs the local player in from the device's store and settings, and links that player to
 * friends, achievements, leaderboards, matchmaking and screens. Initialise loads the store and
 * asks for a connection; Connect only sets a flag, and Update does the sign-in, then loads the
 * friends on its next call. Update also stores opponents met and delivers leaderboard completions,
 * while OnPreUpdate drives the matchmaking. One instance pointer lets dialog buttons find the
 * provider. The store is shared by raw pointer or reference with the achievements and
 * leaderboards, so it must outlive their use.
 */
#include "Providers/GameNet/GameCenterProvider.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/HexText.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/App/Text/GameText.h"
#include "IO/Documents/Settings.h"
#include "Platform/Touch/TouchDevice.h"
#include "Platform/Views/DialogManager.h"
#include "Providers/GameNet/GameCenterLeaderboard.h"
#include "Providers/GameNet/GameNetMatchmaking.h"
#include "Providers/GameNet/GameNetScreens.h"
#include "Providers/GameNet/GameNetViews.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Social/SocialNetworkUserList.h"

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>

namespace
{

// Read once, in the provider's constructor, so a factory set later does not reach a provider that
// already exists.
GameNetMatchmakingFactory matchmakingFactory = nullptr;
GameCenterProvider* instance = nullptr;

// Releases the users of a user's friend list and the list.
void ReleaseFriends(Pelvane::SocialNetworkUser& user)
{
    // The flag is raised while the list is fetched and cleared, then put back, so the caller's
    // view of whether the friends are loaded does not change.
    const bool loaded = user.AreFriendsLoaded();
    user.SetFriendsLoaded(true);
    if (Pelvane::SocialNetworkUserList* list = user.GetFriends())
        list->Clear();
    user.SetFriends(nullptr);
    user.SetFriendsLoaded(loaded);
}

// The dialog's buttons: the provider may be gone by the time one is pressed.
void OnDialogSignIn(int)
{
    if (GameCenterProvider* provider = GameCenterProvider::GetInstance())
        provider->Connect();
}

void OnDialogCancel(int) {}

const char* Text(const char* key)
{
    return GameText::Get(key, 0);
}

} // namespace

void SetGameNetMatchmakingFactory(GameNetMatchmakingFactory factory)
{
    matchmakingFactory = factory;
}

GameNetMatchmakingFactory GetGameNetMatchmakingFactory()
{
    return matchmakingFactory;
}

// --- Users

GameCenterUser::GameCenterUser(const std::string& id, const std::string& alias, bool local)
{
    SetId(id.c_str());
    SetDisplayName(alias.c_str());
    SetIsLocal(local);
}

GameCenterUser::GameCenterUser(const Pelvane::SocialNetworkUser& other)
{
    // The friend list is not copied: two users sharing one list would both release it.
    SetId(other.GetId());
    SetDisplayName(other.GetDisplayName());
    SetIsLocal(other.IsLocal());
}

GameCenterUser::~GameCenterUser()
{
    ReleaseFriends(*this);
}

// --- Achievements

GameCenterAchievement::GameCenterAchievement(const char* name, GameNetStore* store) : store(store)
{
    SetId(name);
}

double GameCenterAchievement::PercentOf(int progress, int maxProgress)
{
    // 3 of 4 gives 75, and no progress gives 0. A maximum of 0 never reaches the division:
    // progress 1 is not below it and gives 100.
    if (progress < 1)
        return 0.0;
    if (progress < maxProgress)
        return static_cast<double>(progress) / static_cast<double>(maxProgress) * 100.0;
    return 100.0;
}

void GameCenterAchievement::Submit()
{
    const char* name = GetProviderId()[0] != '\0' ? GetProviderId() : GetId();
    const double percent = PercentOf(GetProgress(), GetMaxProgress());
    // The tests run in order, so the store is saved only after it has accepted the percentage; a
    // missing store, a refusal or a failed save ends in the same log line.
    if (store == nullptr || !store->SetPercent(name, percent) || !store->Save())
        PELVANE_LOG_ERROR("Games network: the achievement '%s' could not be kept", name);
    ClearChanged();
}

// --- The provider

void GameCenterProvider::Start()
{
    // A second start while a provider exists does nothing, so the manager is not given another
    // one.
    if (instance != nullptr)
        return;
    Start(Pelvane::SocialNetworkManager::GetInstance());
}

GameCenterProvider* GameCenterProvider::Start(Pelvane::SocialNetworkManager& manager,
                                              std::unique_ptr<GameNetStore> store)
{
    // A caller may bring its own store; without one the provider gets a default one.
    if (store == nullptr)
        store = std::make_unique<GameNetStore>();
    auto* provider = new GameCenterProvider(manager, std::move(store));
    manager.AddProvider(provider);
    return provider;
}

GameCenterProvider* GameCenterProvider::GetInstance()
{
    return instance;
}

GameCenterProvider::GameCenterProvider(Pelvane::SocialNetworkManager& manager, std::unique_ptr<GameNetStore> store)
    : manager(manager), store(store != nullptr ? std::move(store) : std::make_unique<GameNetStore>())
{
    // Set before the factory runs, so a matchmaker that looks for the instance while being made
    // finds it.
    instance = this;
    if (matchmakingFactory != nullptr)
        matchmaking.reset(matchmakingFactory(this));
}

GameCenterProvider::~GameCenterProvider()
{
    if (listening)
        Pelvane::ApplicationEvents::GetInstance().PreUpdateEvent.UnRegister(
            Pelvane::Event1<float>::DelegateType(this, &GameCenterProvider::OnPreUpdate));
    // This releases the local user, whose destructor releases the friends.
    SetLocalUser(nullptr);
    // The matchmaker goes by hand, ahead of the members, so the store and the queue of opponents
    // still exist if its closing matches call back.
    matchmaking.reset();
    // A provider made later may have taken the pointer over, and that one must stay reachable.
    if (instance == this)
        instance = nullptr;
}

std::string GameCenterProvider::NewPlayerId()
{
    uint8_t bytes[16];
    // A failed or short read gives an empty string, so no id is made from bytes that were never
    // filled.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return std::string();
    return Pelvane::HexLower(bytes, sizeof bytes);
}

std::string GameCenterProvider::DefaultAlias(const std::string& id)
{
    // The first eight hex digits become a number and its last four decimal digits the name:
    // "00002715" is 10005, which gives "Player 0005". The same id gives the same name each time.
    const std::string head = id.substr(0, 8);
    const unsigned long value = std::strtoul(head.c_str(), nullptr, 16);
    char text[16];
    std::snprintf(text, sizeof text, "Player %04lu", value % 10000);
    return text;
}

void GameCenterProvider::Initialise()
{
    PELVANE_LOG_INFO("Games network: initialise");
    for (const int feature : {0, 1, 2, 5, 11, 12})
        SetSupportsFeature(feature, true);

    store->Load();
    // An id is drawn only when the store holds none, and saved at once so that the player stays
    // the same on the next run.
    if (store->GetLocalId().empty())
    {
        if (store->SetLocalId(NewPlayerId()))
            store->Save();
        else
            PELVANE_LOG_ERROR("Games network: no player id could be drawn; nobody signs in");
    }
    if (matchmaking != nullptr)
        matchmaking->Start();
    // Guards against registering twice when Initialise is called again; Shutdown clears the flag,
    // so a later Initialise listens anew.
    if (!listening)
    {
        Pelvane::ApplicationEvents::GetInstance().PreUpdateEvent.Register(
            Pelvane::Event1<float>::DelegateType(this, &GameCenterProvider::OnPreUpdate));
        listening = true;
    }
    Connect();
}

void GameCenterProvider::Shutdown()
{
    if (listening)
    {
        Pelvane::ApplicationEvents::GetInstance().PreUpdateEvent.UnRegister(
            Pelvane::Event1<float>::DelegateType(this, &GameCenterProvider::OnPreUpdate));
        listening = false;
    }
    GameNetScreens& screens = GetGameNetScreens();
    // Only screens this provider has shown are removed.
    if (viewShown)
        screens.Remove(GameNetScreens::kGameNetView);
    if (matchmakerShown)
        screens.Remove(GameNetScreens::kMatchmakerView);
    viewShown = matchmakerShown = false;
    if (matchmaking != nullptr)
        matchmaking->Stop();
    if (Pelvane::SocialNetworkUser* user = GetLocalUser())
        ReleaseFriends(*user);
    ISocialNetworkProvider::Shutdown();
}

void GameCenterProvider::Connect()
{
    connectPending = true;
}

bool GameCenterProvider::IsSignedIn() const
{
    // Both parts are needed: code that sees true here may use the local user without a null test.
    return ISocialNetworkProvider::IsSignedIn() && GetLocalUser() != nullptr;
}

void GameCenterProvider::SetLocalUser(Pelvane::SocialNetworkUser* user)
{
    Pelvane::SocialNetworkUser* previous = GetLocalUser();
    // Setting the same user again must stop here, or the release below would free the user just
    // kept.
    if (previous == user)
        return;
    // The new user is in place before the old one is released, so GetLocalUser does not point at a
    // released user in between.
    ISocialNetworkProvider::SetLocalUser(user);
    if (previous != nullptr)
        previous->Release();
}

void GameCenterProvider::FireChange()
{
    manager.ProviderChanged.Fire(Pelvane::SocialNetworkErrorNone, kProviderId, GetLocalUser());
}

void GameCenterProvider::CompleteSignIn()
{
    // There are three outcomes: switched off or without an id, the player is signed out; the same
    // player only reloads the friends; a new player replaces the old one. ProviderChanged fires
    // only when a player leaves or a new one comes.
    Pelvane::SocialNetworkUser* previous = GetLocalUser();
    const Pelvane::Settings& settings = Pelvane::Settings::GetInstance();
    const bool enabled = settings.GetInt(kEnabledSetting, 1) != 0;
    const std::string& id = store->GetLocalId();
    if (!enabled || id.empty())
    {
        if (!enabled)
            PELVANE_LOG_INFO("Games network: switched off (%s = 0); nobody signs in", kEnabledSetting);
        SetSignedIn(false);
        friendsPending = false;
        if (previous != nullptr)
        {
            // This releases the user that previous points to, so previous must not be used after
            // it.
            SetLocalUser(nullptr);
            FireChange();
        }
        return;
    }

    // An alias with nothing left after cleaning falls back to the name made from the id.
    std::string alias = GameNetStore::CleanAlias(settings.GetString(kAliasSetting).CStr());
    if (alias.empty())
        alias = DefaultAlias(id);
    const std::string* kept = store->FindAlias(id);
    // The store is written only when the alias is new or differs, not at every sign-in.
    if ((kept == nullptr || *kept != alias) && store->SetAlias(id, alias))
        store->Save();

    SetSignedIn(true);
    if (previous != nullptr && id == previous->GetId())
    {
        // The same player: nothing to tell anyone; the friends load again.
        previous->SetFriendsLoaded(false);
        friendsPending = true;
        return;
    }
    SetLocalUser(new GameCenterUser(id, alias, true));
    friendsPending = true;
    FireChange();
}

void GameCenterProvider::LoadFriends()
{
    Pelvane::SocialNetworkUser* user = GetLocalUser();
    if (user == nullptr || !IsSignedIn())
        return;
    // The old list goes first, because SetFriends below puts a fresh one in its place.
    ReleaseFriends(*user);
    auto* list = new Pelvane::SocialNetworkUserList();
    for (const std::string& id : store->GetFriends())
    {
        const std::string* alias = store->FindAlias(id);
        // A friend without a kept alias is still listed, with an empty name.
        list->Add(new GameCenterUser(id, alias != nullptr ? *alias : std::string(), false));
    }
    user->SetFriends(list);
    user->SetFriendsLoaded(true);
}

void GameCenterProvider::OnOpponentMet(const char* id, const char* alias)
{
    if (id == nullptr)
        return;
    // The opponent is only queued here, under the lock; Update does the work on the store and the
    // friend list.
    const std::lock_guard<std::mutex> lock(metLock);
    // A flood of them waits for no more than the friends the store keeps.
    if (met.size() < GameNetStore::kMaxFriends)
        met.emplace_back(id, alias != nullptr ? alias : "");
}

void GameCenterProvider::Update()
{
    // Tested before the connection, so friends requested by a sign-in in this call load in the
    // next one, after ProviderChanged has been heard.
    if (friendsPending)
    {
        friendsPending = false;
        LoadFriends();
    }
    if (connectPending)
    {
        connectPending = false;
        CompleteSignIn();
    }

    std::vector<std::pair<std::string, std::string>> arrived;
    {
        // The lock covers just the swap, so a caller of OnOpponentMet does not wait while the
        // store is saved.
        const std::lock_guard<std::mutex> lock(metLock);
        arrived.swap(met);
    }
    bool changed = false;
    for (const auto& [id, alias] : arrived)
    {
        // The id comes from another player's side, so a malformed one, or the local player's own,
        // is not stored.
        if (!GameNetStore::IsValidId(id) || id == store->GetLocalId())
        {
            PELVANE_LOG_ERROR("Games network: an opponent's id is not one; not kept");
            continue;
        }
        // The alias goes first, and a friend is added only if it was kept. Meeting an old friend
        // may thus renew the alias without setting changed.
        const bool aliasKept = store->SetAlias(id, alias);
        if (aliasKept && store->AddFriend(id))
            changed = true;
    }
    if (changed)
    {
        store->Save();
        // A list not yet loaded is left alone, since its own load will read the new friends from
        // the store.
        if (Pelvane::SocialNetworkUser* user = GetLocalUser(); user != nullptr && user->AreFriendsLoaded())
            LoadFriends();
    }

    for (const auto& [name, leaderboard] : GetLeaderboards())
        if (auto* board = dynamic_cast<GameCenterLeaderboard*>(leaderboard))
            board->DeliverPending();
}

void GameCenterProvider::OnPreUpdate(float)
{
    // Our screens are drawn by the game: its update goes on under them.
    if (matchmaking == nullptr)
        return;
    // Counted before Service, which may add a match: 0 before and 1 after means the search
    // succeeded, while 0 and 0 means it failed.
    const int matchesBefore = matchmaking->GetMatchCount();
    matchmaking->Service();
    if (matchmakerShown && !matchmaking->IsMatchmaking())
    {
        // Cleared at once, so the screen is removed and the end announced a single time.
        matchmakerShown = false;
        GetGameNetScreens().Remove(GameNetScreens::kMatchmakerView);
        // Ended without a new match: the lobby failed, or the peer it gave
        // could not be reached.
        if (matchmaking->GetMatchCount() <= matchesBefore)
            Pelvane::MultiplayerDefaultDelegates::GetInstance().NotifyMatchmakingEnded(
                Pelvane::MultiplayerDefaultDelegates::kMatchmakingFailed);
    }
}

int GameCenterProvider::ShowView(int kind, const char* argument)
{
    if (Pelvane::TouchDevice* touches = Pelvane::TouchDevice::GetInstance())
        touches->ClearTouches();

    if (!IsSignedIn())
    {
        // The sign-in button only asks for a connection, so the view does not open by itself
        // afterwards; the caller must ask again.
        Pelvane::DialogManager::GetInstance().CreateDialog2(
            Text(kDisabledTitle), Text(kDisabledMessage), Text(kCancelText),
            Pelvane::DialogManager::Callback(&OnDialogCancel), Text(kSignInText),
            Pelvane::DialogManager::Callback(&OnDialogSignIn), 1);
        return 0;
    }

    GameNetScreens& screens = GetGameNetScreens();
    if (kind == kMatchmakerView)
    {
        // No matchmaker is shown without a matchmaking under way: the
        // caller hears 0 and tells the player.
        if (matchmaking == nullptr)
        {
            PELVANE_LOG_INFO("Games network: no matchmaking in this build");
            return 0;
        }
        if (!matchmaking->BeginMatchmaking())
            return 0;
        // Show is tried first, then the old flag counts, so a matchmaker already on screen still
        // counts as shown when Show answers false.
        matchmakerShown =
            screens.Show(GameNetScreens::kMatchmakerView,
                         GameNetScreens::Closed(this, &GameCenterProvider::OnMatchmakerCancelled)) ||
            matchmakerShown;
        if (!matchmakerShown)
        {
            // Without its screen the player could not cancel the search, so it is ended here.
            matchmaking->CancelMatchmaking();
            return 0;
        }
        return 1;
    }
    const bool shown =
        screens.Show(GameNetScreens::kGameNetView, GameNetScreens::Closed(this, &GameCenterProvider::OnViewClosed));
    // The content is made only for a screen that Show has just accepted.
    if (shown)
        screens.Fill(GameNetScreens::kGameNetView, GameNetViews::MakeForKind(*this, kind, argument));
    viewShown = shown || viewShown;
    return 1;
}

void GameCenterProvider::OnViewClosed()
{
    viewShown = false;
    GetGameNetScreens().Remove(GameNetScreens::kGameNetView);
}

void GameCenterProvider::OnMatchmakerCancelled()
{
    // Cleared before the cancel, so OnPreUpdate does not take the ended search for a failure and
    // announce it a second time.
    matchmakerShown = false;
    if (matchmaking != nullptr)
        matchmaking->CancelMatchmaking();
    GetGameNetScreens().Remove(GameNetScreens::kMatchmakerView);
    Pelvane::MultiplayerDefaultDelegates::GetInstance().NotifyMatchmakingEnded(
        Pelvane::MultiplayerDefaultDelegates::kMatchmakingCancelled);
}

bool GameCenterProvider::IsShowingView() const
{
    // Only a view the game does not draw itself would hold the game's update
    // and drawing back; the network's screens are the game's own.
    return false;
}

Pelvane::MultiplayerService* GameCenterProvider::GetMultiplayerService() const
{
    // Null when no factory was installed before the provider was made.
    return matchmaking.get();
}

Pelvane::SocialAchievement* GameCenterProvider::CreateAchievement(const char* id)
{
    // The achievement borrows the store and must not be submitted after the provider is gone.
    return new GameCenterAchievement(id, store.get());
}

Pelvane::SocialLeaderboard* GameCenterProvider::CreateLeaderboard(const char* id)
{
    // The leaderboard keeps a plain pointer to this provider and reaches the store through it.
    auto* leaderboard = new GameCenterLeaderboard(this);
    leaderboard->SetId(id);
    return leaderboard;
}

void InstallGameNetProvider()
{
    // Only the start function is handed over here; the provider itself is made when that function
    // is called.
    SetGameNetStart([] { GameCenterProvider::Start(); });
}
