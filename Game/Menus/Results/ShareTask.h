// Sharing the result of a game from the results screen: the task composes a
// sentence about the game from the game's numbered texts, shows the share
// sheet with it and the product's link (the setting "share_link"), and when
// the share went out plays the share button's tick and counts the share in
// the save ("share%i" by mode, "modes_shared" once per mode).
//
// One share at a time: StartShare makes a task only while no share runs, and
// the task leaves the task list as soon as its result has arrived (or at
// once when no sheet could be shown). A task deleted while its sheet is up
// unbinds the sheet's callback first.
//
// The sentence (ChooseShareSentence) depends only on its inputs and the
// generator, so it can be checked on a seeded one; OnStart gathers the
// inputs from the game. Main thread only.
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A fruit type as the share sentence sees it.
struct ShareFruit
{
    uint32_t nameHash = 0;
    bool scoreless = false; // a "score" of 0 in the fruit list
    bool hasPowers = false; // carries a power-up list
    std::string singular;
    std::string plural;
};

// What the sentence is made of.
struct ShareInputs
{
    int32_t mode = 0;
    int32_t score = 0;  // player 0
    int32_t score1 = 0; // online versus: player 1 (this player) and 2
    int32_t score2 = 0;
    int32_t leader = 0; // 0 level, else the player ahead
    std::string opponent;
    std::string filler; // the text of entry 272
    // The zen hand: fruit count, combination code, its first fruit type.
    int32_t zenCount = 0;
    int32_t zenCode = -1;
    int32_t zenFirstType = -1;
    // Every fruit type, by type number; the last is never named.
    std::vector<ShareFruit> fruit;
    // The slices of a type in this game, by its name hash.
    std::function<int32_t(uint32_t)> sliced;
};

struct ShareSentence
{
    int32_t entry = 0;
    // The text entry passed as an argument (a draw or win word); 0 when none.
    int32_t wordEntry = 0;
    std::vector<std::string> arguments;
};

// The fruit type sliced most in this game and how often, shuffling the
// candidates first so that a tie is decided at random. count and type keep
// the caller's values when no candidate was sliced.
void FindMostSlicedFruit(const ShareInputs& inputs, Pelvane::RandomGenerator& random, int32_t& count,
                         int32_t& type);
// The sentence entry and its arguments; draws the shuffle, then the word.
ShareSentence ChooseShareSentence(const ShareInputs& inputs, Pelvane::RandomGenerator& random);
// The entry's text with "{N}" replaced by argument N; an entry the texts do
// not hold reads "STRING NOT FOUND".
std::string FormatShareSentence(const ShareSentence& sentence);

// Enables the share buttons of the results screens that are loaded
// ("resultsScreen", "multiOnlineEnd") when a share can be posted, and
// disables them when not.
void RefreshShareButtons();

class ShareTask : public Task
{
public:
    static constexpr const char* kHandle = "@Kivastorel";
    static constexpr const char* kLinkSetting = "share_link";
    static constexpr const char* kButtonPath = "resultsScreen.scoreSide.score.socialButton";
    static constexpr const char* kVersusButtonPath = "multiOnlineEnd.leftSide.socialButton";

    // A new share in the game's task list, unless one is running (null).
    static ShareTask* StartShare();
    // The share that is running, or null.
    static ShareTask* GetRunning();

    ShareTask() = default;
    ~ShareTask() override;

    // Composes the sentence and shows the sheet (nothing while busy).
    void OnStart() override;
    // False once the share has its result.
    bool Update(float dt) override;
    bool IsBusy() const { return busy; }
    // The share's result code; -1 until it has one.
    int32_t GetResult() const { return result; }
    const std::string& GetSentence() const { return sentence; }

    // The sheet's outcome.
    void OnShareFinished(int code);

    // The inputs of this game (mode, scores, names, the zen hand, the fruit
    // table and the game's slice counters).
    static ShareInputs GatherInputs();

private:
    bool busy = false;
    bool done = false;
    int32_t result = -1;
    std::string sentence;
};
