/*
 * Turns what the provider and its store hold into rows of finished text for the screen.
 * MakeForKind picks a builder by view kind, and each builder fills a fresh content object and
 * returns it, so a score recorded later shows only once the content is built again. View titles go
 * out as text keys, while achievement titles are looked up here.
 */
#include "Providers/GameNet/GameNetViews.h"

#include "Game/App/Text/GameText.h"
#include "Game/Session/Progress/Leaderboards.h"
#include "Providers/GameNet/GameCenterLeaderboard.h"
#include "Providers/GameNet/GameCenterProvider.h"
#include "Services/Social/SocialAchievement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr const char* kTitle = "UI_GAMENET_TITLE";
constexpr const char* kLeaderboardsTitle = "UI_GAMENET_LEADERBOARDS";
constexpr const char* kAchievementsTitle = "UI_GAMENET_ACHIEVEMENTS";
constexpr const char* kNoScores = "UI_GAMENET_NO_SCORES";
constexpr const char* kFallbackBoard = "CLASSIC_SCORES";

struct BoardTitle
{
    const char* board;
    const char* key;
};

// A board with no entry here keeps the general leaderboards title.
constexpr BoardTitle kBoardTitles[] = {
    {"CLASSIC_SCORES", "UI_CLASSIC"},
    {"ARCADE_SCORES", "UI_ARCADE"},
    {"ZEN_SCORES", "UI_ZEN"},
};

// Null for a missing or empty id, and when the provider's answer is null or of another class, so
// the caller can chain its fallbacks with plain null tests.
const GameCenterLeaderboard* FindBoard(const GameCenterProvider& provider, const char* id)
{
    if (id == nullptr || id[0] == '\0')
        return nullptr;
    return dynamic_cast<const GameCenterLeaderboard*>(provider.GetLeaderboard(id));
}

std::string PercentText(double percent)
{
    // Rounded down, so 99.9 reads "99%" and "100%" appears only on an earned row. Clamping first
    // keeps the cast to int in range.
    const double shown = std::floor(std::clamp(percent, 0.0, 100.0));
    return std::to_string(static_cast<int>(shown)) + "%";
}

} // namespace

namespace GameNetViews
{

GameNetViewContent MakeLeaderboard(const GameCenterProvider& provider, const char* board)
{
    GameNetViewContent content;
    content.titleKey = kLeaderboardsTitle;
    content.emptyKey = kNoScores;
    const GameCenterLeaderboard* shown = FindBoard(provider, board);
    // A name that finds no board falls through just as a missing name does.
    if (shown == nullptr)
        shown = FindBoard(provider, GetCurrentLeaderboardName());
    if (shown == nullptr)
        shown = FindBoard(provider, kFallbackBoard);
    // With no board found the view still has its general title and the no-scores text.
    if (shown == nullptr)
        return content;
    for (const BoardTitle& title : kBoardTitles)
    {
        if (std::strcmp(title.board, shown->GetId()) == 0)
            content.titleKey = title.key;
    }

    const GameNetStore& store = provider.GetStore();
    const std::vector<GameNetStore::Score> scores = store.GetScores(shown->GetBoardName());
    // Ranks are plain positions, so two players tied for the lead read 1 and 2. The store can hold
    // more scores than the view shows: a local player at place 150 gets no row.
    for (size_t i = 0; i < scores.size() && i < kMaxRows; ++i)
    {
        const GameNetStore::Score& score = scores[i];
        const std::string* alias = store.FindAlias(score.playerId);
        GameNetViewRow row;
        row.position = std::to_string(i + 1);
        row.name = alias != nullptr ? *alias : std::string("?");
        row.value = std::to_string(score.score);
        // Compared by id, since two players may share an alias.
        row.marked = score.playerId == store.GetLocalId();
        content.rows.push_back(std::move(row));
    }
    return content;
}

GameNetViewContent MakeAchievements(const GameCenterProvider& provider)
{
    GameNetViewContent content;
    content.titleKey = kAchievementsTitle;
    std::vector<const Pelvane::SocialAchievement*> known;
    for (const auto& [id, achievement] : provider.GetAchievements())
    {
        // Null entries have to go before the sort, whose comparison dereferences both sides.
        if (achievement != nullptr)
            known.push_back(achievement);
    }
    // Sorted by text key rather than by translated title, so the order is the same in every
    // language; equal keys stay in the provider's order.
    std::stable_sort(known.begin(), known.end(),
                     [](const Pelvane::SocialAchievement* a, const Pelvane::SocialAchievement* b) {
                         return std::strcmp(a->GetName(), b->GetName()) < 0;
                     });
    const GameNetStore& store = provider.GetStore();
    for (const Pelvane::SocialAchievement* achievement : known)
    {
        if (content.rows.size() >= kMaxRows)
            break;
        // Kept under its network name, as Submit keeps it.
        const char* name = achievement->GetProviderId()[0] != '\0' ? achievement->GetProviderId()
                                                                    : achievement->GetId();
        // The result is not checked: with nothing kept, the row shows this zero.
        double percent = 0.0;
        store.GetPercent(name, percent);
        // The title in the player's language; the id when the game's texts
        // have none.
        const int32_t table = GameText::FindTable(achievement->GetName());
        const char* title = table >= 0 ? GameText::Get(achievement->GetName(), table) : nullptr;
        GameNetViewRow row;
        row.name = title != nullptr && title[0] != '\0' ? title : achievement->GetId();
        row.value = PercentText(percent);
        // Tests the exact percent, not the rounded text.
        row.marked = percent >= 100.0;
        content.rows.push_back(std::move(row));
    }
    return content;
}

GameNetViewContent MakeTitleOnly()
{
    GameNetViewContent content;
    content.titleKey = kTitle;
    return content;
}

GameNetViewContent MakeForKind(const GameCenterProvider& provider, int kind, const char* argument)
{
    if (kind == GameCenterProvider::kLeaderboardView)
        return MakeLeaderboard(provider, argument);
    if (kind == GameCenterProvider::kAccountView || kind == GameCenterProvider::kFriendsView)
        return MakeTitleOnly();
    // Any kind not handled above ends here, so the caller must deal with the matchmaker's kind
    // itself.
    return MakeAchievements(provider);
}

} // namespace GameNetViews
