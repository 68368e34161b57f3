/*
 * Turns the finished game into a sentence, puts it on the share sheet and books the outcome.
 * OnStart gathers the inputs, picks a text entry by mode, fills its placeholders, binds the
 * callback and shows the sheet. The outcome arrives in OnShareFinished, after which Update lets
 * the task leave the list. The static pointer running marks the share that holds the sheet's
 * callback, so it is set before the sheet is shown and cleared when the share ends or its task is
 * deleted.
 */
#include "Game/Menus/Results/ShareTask.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Menus/Results/ShareSheet.h"
#include "Game/Menus/Results/ZenFruitPokerTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/Settings.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <cstring>

namespace
{

constexpr int32_t kFillerEntry = 272;
constexpr int32_t kArcadeMode = 2;
constexpr int32_t kZenMode = 3;
constexpr int32_t kVersusMode = 6;
constexpr const char* kNotFound = "STRING NOT FOUND";

// The share whose callback is bound to the sheet, or null; it does not own the task. OnStart sets
// it, and OnShareFinished and the destructor clear it after checking that it still names their own
// task.
ShareTask* running = nullptr;

std::string Text(int32_t entry)
{
    const char* text = GetListDataSourceHost().GetTextByNumber(entry);
    return text != nullptr ? text : kNotFound;
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// One of two, from the top bit of the next value.
int32_t OneOfTwo(Pelvane::RandomGenerator& random)
{
    return static_cast<int32_t>(random.Next() >> 31);
}

const ShareFruit* FruitOf(const ShareInputs& inputs, int32_t type)
{
    if (type < 0 || static_cast<size_t>(type) >= inputs.fruit.size())
        return nullptr;
    return &inputs.fruit[static_cast<size_t>(type)];
}

std::string Singular(const ShareInputs& inputs, int32_t type)
{
    const ShareFruit* fruit = FruitOf(inputs, type);
    return fruit != nullptr ? fruit->singular : std::string();
}

std::string Plural(const ShareInputs& inputs, int32_t type)
{
    const ShareFruit* fruit = FruitOf(inputs, type);
    return fruit != nullptr ? fruit->plural : std::string();
}

// The word goes last in a level game and first in a win, so the order of the arguments has to
// match the placeholders of each entry.
ShareSentence VersusSentence(const ShareInputs& inputs, Pelvane::RandomGenerator& random)
{
    ShareSentence out;
    const std::string s1 = std::to_string(inputs.score1);
    const std::string s2 = std::to_string(inputs.score2);
    if (inputs.leader == 0)
    {
        out.entry = 1225;
        out.wordEntry = 1222 + static_cast<int32_t>(random.Below(3));
        out.arguments = {inputs.opponent, s1, s2, Text(out.wordEntry)};
        return out;
    }
    if (inputs.leader == 2)
    {
        out.entry = 1226;
        out.arguments = {inputs.opponent, s1, s2};
        return out;
    }
    // Subtracted in 64 bits so that extreme scores cannot overflow. A win by 40 to 30 has a margin
    // of 10 and draws entry 1231 or 1232; from 16 up it is 1228 to 1230, below 5 it is 1233 or
    // 1234.
    const int64_t margin = static_cast<int64_t>(inputs.score1) - inputs.score2;
    if (margin >= 16)
        out.wordEntry = 1228 + static_cast<int32_t>(random.Below(3));
    else if (margin >= 5)
        out.wordEntry = 1231 + OneOfTwo(random);
    else
        out.wordEntry = 1233 + OneOfTwo(random);
    out.entry = 1227;
    out.arguments = {Text(out.wordEntry), inputs.opponent, s1, s2};
    return out;
}

} // namespace

void FindMostSlicedFruit(const ShareInputs& inputs, Pelvane::RandomGenerator& random, int32_t& count,
                         int32_t& type)
{
    std::vector<int32_t> candidates;
    const int32_t last = static_cast<int32_t>(inputs.fruit.size()) - 1;
    for (int32_t t = 0; t < last; ++t)
    {
        const ShareFruit& fruit = inputs.fruit[static_cast<size_t>(t)];
        if (fruit.scoreless)
            continue;
        if (inputs.mode == kArcadeMode && !fruit.hasPowers)
            continue;
        candidates.push_back(t);
    }
    std::vector<int32_t> shuffled;
    shuffled.reserve(candidates.size());
    while (!candidates.empty())
    {
        const uint32_t pick = random.Below(static_cast<uint32_t>(candidates.size()));
        shuffled.push_back(candidates[pick]);
        candidates.erase(candidates.begin() + pick);
    }
    int32_t best = 0;
    int32_t bestType = -1;
    for (int32_t t : shuffled)
    {
        const int32_t v = inputs.sliced ? inputs.sliced(inputs.fruit[static_cast<size_t>(t)].nameHash) : 0;
        // Strictly greater, so among equal counts the first in shuffled order stays: with slices
        // of 4, 7 and 7, whichever seven was shuffled forward wins. A count of 0 never beats the
        // starting value.
        if (v > best)
        {
            best = v;
            bestType = t;
        }
    }
    if (best >= 1)
    {
        count = best;
        type = bestType;
    }
}

ShareSentence ChooseShareSentence(const ShareInputs& inputs, Pelvane::RandomGenerator& random)
{
    int32_t count = 0;
    int32_t type = 0;
    // Runs before the mode is looked at, so the shuffle uses up its draws even in versus and zen,
    // where its result is not used. Moving it into the branches would change the versus word that
    // a seeded generator yields.
    FindMostSlicedFruit(inputs, random, count, type);

    const std::string score = std::to_string(inputs.score);
    ShareSentence out;
    if (inputs.mode == kVersusMode)
        return VersusSentence(inputs, random);
    if (inputs.mode == kZenMode)
    {
        // Fewer than three fruit take 1243 whatever the code. With three or more, codes 6 to 19
        // name the count and the first fruit through 1242, and a code outside that range takes
        // 1241.
        if (inputs.zenCount < 3)
            out = {1243, 0, {score, ShareTask::kHandle, inputs.filler}};
        else if (inputs.zenCode < 6 || inputs.zenCode > 19)
            out = {1241, 0, {score, ShareTask::kHandle, inputs.filler}};
        else
            out = {1242, 0,
                   {score, ShareTask::kHandle, std::to_string(inputs.zenCount), Singular(inputs, inputs.zenFirstType)}};
        return out;
    }
    if (inputs.mode == kArcadeMode)
    {
        if (count >= 2)
            out = {1216, 0, {score, ShareTask::kHandle, std::to_string(count), Plural(inputs, type)}};
        else if (count == 1)
            out = {1217, 0, {score, ShareTask::kHandle, Singular(inputs, type)}};
        else
            out = {1218, 0, {score, ShareTask::kHandle, inputs.filler}};
        return out;
    }
    // A score up to 10 takes 1221 and names no fruit. Above that, a fruit is named from two slices
    // up: score 45 with 12 slices gives 1220 with 45, the handle, 12 and the plural.
    if (inputs.score <= 10)
        out = {1221, 0, {score, ShareTask::kHandle}};
    else if (count < 2)
        out = {1219, 0, {score, ShareTask::kHandle, inputs.filler}};
    else
        out = {1220, 0, {score, ShareTask::kHandle, std::to_string(count), Plural(inputs, type)}};
    return out;
}

std::string FormatShareSentence(const ShareSentence& sentence)
{
    const std::string pattern = Text(sentence.entry);
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '{')
        {
            size_t end = i + 1;
            size_t index = 0;
            // Reads at most three digits after the brace. Anything that is not a closed number
            // with a matching argument, such as {} or {7} with four arguments, is copied as it
            // stands.
            while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9' && end - i <= 3)
                index = index * 10 + static_cast<size_t>(pattern[end++] - '0');
            if (end > i + 1 && end < pattern.size() && pattern[end] == '}' && index < sentence.arguments.size())
            {
                out += sentence.arguments[index];
                // Jumps to the closing brace, which the loop then steps past. The inserted
                // argument is not scanned again, so braces in a player's name stay plain text.
                i = end;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

void RefreshShareButtons()
{
    const bool canPost = CanPostShares();
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    for (const char* path : {ShareTask::kButtonPath, ShareTask::kVersusButtonPath})
        if (KestUI::Component* button = ui.FindComponent(path))
            button->SetEnabled(canPost);
}

// ---- The task ------------------------------------------------------------------

ShareTask* ShareTask::StartShare()
{
    // running is set in OnStart and not here, so OnStart repeats this test for a task that was
    // added before another one started.
    if (running != nullptr)
    {
        PELVANE_LOG_INFO("Share: one is running already; this press does nothing");
        return nullptr;
    }
    return TaskList::GetInstance().Add(new ShareTask());
}

ShareTask* ShareTask::GetRunning()
{
    return running;
}

ShareTask::~ShareTask()
{
    // A finished task has already given up running and a refused one never had it; both skip this,
    // so a newer share keeps its callback.
    if (running == this)
    {
        // The sheet must not call a task that is gone.
        SetShareResultCallback(ShareResultCallback());
        running = nullptr;
    }
}

ShareInputs ShareTask::GatherInputs()
{
    ShareInputs inputs;
    ResultsHost& host = GetResultsHost();
    inputs.mode = game_work.gameMode;
    inputs.score = host.GetScore(0);
    inputs.score1 = host.GetScore(1);
    inputs.score2 = host.GetScore(2);
    inputs.leader = host.GetLeader();
    inputs.opponent = game_work.versusPlayerNames[1];
    inputs.filler = Text(kFillerEntry);
    const ZenHand& hand = GetZenHand();
    inputs.zenCount = hand.count;
    inputs.zenCode = hand.code;
    inputs.zenFirstType = hand.count > 0 ? hand.types[0] : -1;
    const int32_t types = Fruit::GetInfoCount();
    for (int32_t t = 0; t < types; ++t)
    {
        const FruitInfo* info = Fruit::GetInfoByIndex(t);
        ShareFruit fruit;
        if (info != nullptr)
        {
            fruit.nameHash = info->nameHash;
            fruit.scoreless = info->scoreless != 0;
            fruit.hasPowers = info->powers != nullptr;
            fruit.singular = info->titleSingular.CStr();
            fruit.plural = info->titlePlural.CStr();
        }
        // Pushed even without info, as a default entry, because the index in this vector is the
        // type number.
        inputs.fruit.push_back(std::move(fruit));
    }
    inputs.sliced = [](uint32_t hash) {
        return game_work.saveData != nullptr ? game_work.saveData->GetValueByHash(hash) : 0;
    };
    return inputs;
}

void ShareTask::OnStart()
{
    if (busy || done)
        return;
    const ShareSheetBackend* sheet = GetShareSheetBackend();
    if ((sheet != nullptr && sheet->IsShowing()) || (running != nullptr && running != this))
    {
        // Another share holds the sheet: this one leaves without a result
        // and without touching the other's callback.
        done = true;
        return;
    }
    // The state and the callback have to be in place before ShowShareSheet: when no sheet can be
    // shown, it calls OnShareFinished before it returns. Setting busy or running afterwards would
    // leave a finished share marked as active.
    busy = true;
    running = this;
    sentence = FormatShareSentence(ChooseShareSentence(GatherInputs(), Pelvane::RandomGenerator::Global()));
    const std::string link = Pelvane::Settings::GetInstance().GetString(kLinkSetting).CStr();
    SetShareResultCallback(ShareResultCallback(this, &ShareTask::OnShareFinished));
    ShowShareSheet(sentence.c_str(), link.c_str());
}

bool ShareTask::Update(float)
{
    return !done;
}

void ShareTask::OnShareFinished(int code)
{
    busy = false;
    done = true;
    result = code;
    if (running == this)
        running = nullptr;
    WriteMenusTrace("share " + std::to_string(code));
    if (code != ShareResult::kSent)
        return;

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    KestUI::Component* button = ui.FindComponent(kButtonPath);
    if (button == nullptr || game_work.gameMode == kVersusMode)
        button = ui.FindComponent(kVersusButtonPath);
    if (button != nullptr)
        button->PlayAnimation(Pelvane::AsciiString("activateTick"), true);

    SaveData* save = game_work.saveData;
    if (save == nullptr)
        return;
    const std::string name = "share" + std::to_string(game_work.gameMode);
    const uint32_t hash = Hash(name.c_str());
    // Tested before this mode's own counter goes up, since afterwards it would no longer be 0. The
    // first share in mode 2 raises modes_shared and share2; the next one raises share2 alone.
    if (save->GetValueByHash(hash) == 0)
        save->AddValue("modes_shared", Hash("modes_shared"), 1, true, true);
    save->AddValue(name.c_str(), hash, 1, true, false);
}
