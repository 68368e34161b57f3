/*
 * Keeps a table of texts by id and one callback for the rest of the game, in a single shared
 * instance. The constructor and Release both fill the table with the default texts, and SetText
 * replaces entries in between. The score, achievement, preference and rematch hooks have no
 * effect, and the touch handlers answer from the list's two flags.
 */
#include "Game/Session/Progress/MatchmakingManager.h"

MatchmakingManager& MatchmakingManager::GetInstance()
{
    // Made on the first call, with the default texts already in place.
    static MatchmakingManager instance;
    return instance;
}

MatchmakingManager::MatchmakingManager()
{
    FillDefaultTexts();
}

void MatchmakingManager::FillDefaultTexts()
{
    // Assigning the whole map also drops ids that SetText added and undoes its changes: a replaced
    // slot 0 reads "OK" again.
    m_texts = {
        {kOk, "OK"},
        {kNetworkError, "Network error"},
        {kServersUnreachable, "Unable to communicate with matchmaking servers."},
        {kPleaseChoose, "Please choose"},
        {kGamesNetwork, "Games network"},
        {kOtherNetwork, "Other network"},
        {kWhichNetwork, "Which game network provider would you prefer to use?"},
        {kStillConnecting, "Still Connecting..."},
        {kNotConnectedYet, "A games network connection has not yet been established"},
        {kConnectionFailed, "Connection Failed"},
        {kNeedsConnection, "You must have a wifi or cellular connection to use the games network"},
        {kParentalControls, "Parental controls are blocking this content."},
    };
}

const char* MatchmakingManager::GetText(int32_t id) const
{
    // The pointer returned for a known id belongs to the stored string, so it must not be kept
    // across a SetText of that id or a Release.
    const auto found = m_texts.find(id);
    return found != m_texts.end() ? found->second.c_str() : "";
}

void MatchmakingManager::SetText(int32_t id, const char* text)
{
    // An id not yet in the table gets a new entry. Null is replaced first because a std::string
    // cannot be assigned from it.
    m_texts[id] = text != nullptr ? text : "";
}

void MatchmakingManager::Release()
{
    FillDefaultTexts();
    listShowing = false;
    listActive = false;
}

int32_t MatchmakingManager::RequestScores(const char*, int64_t)
{
    return 0;
}

int32_t MatchmakingManager::OnReportAchievement(const char*)
{
    return 0;
}

void MatchmakingManager::OnLocalScoresChanged()
{
}

void MatchmakingManager::OnNetworkPreferenceChanged(bool)
{
}

void MatchmakingManager::OnRematchRequested()
{
}

void MatchmakingManager::OnRematchOffered()
{
}

bool MatchmakingManager::OnTouch(float, float)
{
    // Both flags start false and are only ever set to false, so the touch is left to others.
    return IsListShowing();
}

bool MatchmakingManager::OnTouchEnded(float, float)
{
    return IsListShowing();
}

void MatchmakingManager::SetNetworkChoiceCallback(const NetworkChoiceCallback& callback)
{
    m_networkChoice = callback;
}
