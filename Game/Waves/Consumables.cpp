// The consumables and their manager. Sections: 1. the wallet and the game's
// side, 2. the base, 3. the bomb deflect, 4. the berry blast, 5. the time
// peach, 6. the starfruit tracker, 7. the manager, 8. saved state.
#include "Game/Waves/Consumables.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/NumberText.h"
#include "Game/Waves/WaveHooks.h"
#include "Game/Waves/WaveManager.h"
#include "IO/Documents/XmlFile.h"
#include "Services/Store/Wallet.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using Pelvane::Vector3;

// ---------------------------------------------------------------------------
// 1. The wallet and the game's side
// ---------------------------------------------------------------------------

namespace
{

// The four tables are indexed by kind, so their order must follow kBombDeflect to kStarfruit, and
// a new consumable needs an entry in each. The ids do not rise with the index: the berry blast at
// 1 is "40003" and the time peach at 2 is "40002".
constexpr const char* kItemIds[Consumable::kCount] = {"40001", "40003", "40002", "NULL"};
// The starfruit's 0 is also the first character of an empty name; RestoreActive never compares
// against it, because its loop stops before kStarfruit.
constexpr char kSaveLetters[Consumable::kCount] = {'b', 's', 'p', 0};
constexpr const char* kElementNames[Consumable::kCount] = {"bombdeflect", "berryblast", "peachtime", "starfruit"};
// The deflect's null makes TypeOf return -1, and a specialType of -1 lets a consumable hear of
// every fruit instead of one kind.
constexpr const char* kSpecialNames[Consumable::kCount] = {nullptr, "super_strawberry", "power_peach", "starfruit"};

int32_t WalletCount(const char* id)
{
    return Pelvane::Wallet::GetInstance().GetItemCount(id);
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// Adds to a statistic (the game-end record sets the "_this_game" ones back
// to 0).
void AddStatistic(const char* name, int32_t delta, bool notify = false)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->AddValue(name, Hash(name), delta, true, notify);
}

void SetStatistic(const char* name, int32_t value, bool notify = false)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->SetValue(name, value, true, notify);
}

// Without save data the answer is 0, which StarfruitTracker::OnGameEnd treats as no average yet.
int32_t GetStatistic(const char* name)
{
    return game_work.saveData != nullptr ? game_work.saveData->GetValue(name) : 0;
}

void PlayConsumableSound(const char* name)
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, 1.0f, 1.0f);
}

// The slot may be null; callers then leave out the icon and carry on with the rest of the effect.
MissControl* Popup()
{
    return HudPopups::AcquireSlot();
}

// Gives -1 for a null name, and callers take any negative index as a fruit that is not known.
int32_t TypeOf(const char* name)
{
    return name != nullptr ? Fruit::FindInfoIndex(name, 0) : -1;
}

// The push of a blast at from on something at to: the offset, cut to
// kPushLength beyond the near distance; false when out of reach.
bool BlastOffset(const Vector3& from, const Vector3& to, Vector3& d)
{
    // The offset points from the target back to the blast, and Push subtracts it, so things fly
    // outwards. With the blast at x 100 and a fruit at x 160, d.x is -60 and is cut to -20, and
    // Push then adds 1.5 * 20 = 30 to the fruit's x velocity.
    d = Vector3{from.x - to.x, from.y - to.y, from.z - to.z};
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    // The reach is 180 units (180 * 180 = 32400), with exactly 180 already outside. Written as a
    // negated "less than", the test also turns away a distance that is not a number.
    if (!(squared < BerryBlastConsumable::kBlastRadiusSquared))
        return false;
    // Within 20 units the offset keeps its own length, so the push shrinks towards the centre;
    // beyond that it is the same at every distance. The branch also keeps the division away from a
    // zero length.
    if (squared > BerryBlastConsumable::kNearSquared)
    {
        const float scale = BerryBlastConsumable::kPushLength / std::sqrt(squared);
        d = Vector3{d.x * scale, d.y * scale, d.z * scale};
    }
    return true;
}

void Push(Vector3& velocity, const Vector3& d)
{
    velocity.x -= BerryBlastConsumable::kPush * d.x;
    velocity.y -= BerryBlastConsumable::kPush * d.y;
    velocity.z -= BerryBlastConsumable::kPush * d.z;
}

} // namespace

int32_t WalletConsumableCount(int32_t index)
{
    // Out of range counts as none, which covers kNone (4), the index of a fruit that belongs to no
    // consumable.
    if (index < 0 || index >= Consumable::kCount)
        return 0;
    return WalletCount(kItemIds[index]);
}

void AddWalletConsumable(const char* id, int32_t amount)
{
    if (id == nullptr || amount == 0)
        return;
    // The wallet changes before the hook is called, so a listener that reads the count back gets
    // the new one. A zero amount has already returned and tells nobody.
    Pelvane::Wallet::GetInstance().AddItemCount(id, amount);
    GetWaveHooks().consumableChanged(id);
}

ConsumableManager* GetConsumableManager()
{
    return game_work.consumables;
}

void ReleaseConsumables()
{
    delete game_work.consumables;
    game_work.consumables = nullptr;
}

void InstallConsumables()
{
    // An existing manager is kept, so a second call only sets the two seams again.
    if (game_work.consumables == nullptr)
        game_work.consumables = new ConsumableManager();
    SaveDocumentSeams& seams = GetSaveDocumentSeams();
    // Neither lambda captures a manager; each looks up game_work.consumables when it runs, because
    // the reader below may have replaced it. LinkEndChild takes ownership of the element, hence
    // the release().
    seams.writeConsumables = [](TiXmlElement& state) {
        if (game_work.consumables != nullptr)
            state.LinkEndChild(game_work.consumables->SaveActive().release());
    };
    seams.readConsumables = [](const TiXmlElement& element) {
        // The new manager's constructor reads the spawn rules again, which RestoreActive needs in
        // order to start them. The old manager is deleted only after the restore, and any pointer
        // or reference into it is invalid from then on, so fetch the manager afresh after a load.
        auto restored = std::make_unique<ConsumableManager>();
        restored->RestoreActive(element);
        delete game_work.consumables;
        game_work.consumables = restored.release();
    };
}

// ---------------------------------------------------------------------------
// 2. The base
// ---------------------------------------------------------------------------

Consumable::Consumable(int32_t kindIndex) : kind(kindIndex) {}

const char* Consumable::GetItemId() const
{
    return kItemIds[kind];
}

char Consumable::GetSaveLetter() const
{
    return kSaveLetters[kind];
}

const char* Consumable::GetSpecialName() const
{
    return kSpecialNames[kind];
}

void Consumable::SetChance(float value)
{
    // With no rule chosen the value is dropped, so Start must run before SetChance, as
    // RestoreActive does.
    if (currentDistribution != nullptr)
        currentDistribution->SetChance(value);
}

float Consumable::GetChance() const
{
    return currentDistribution != nullptr ? currentDistribution->GetChance() : 0.0f;
}

bool Consumable::ModifySpawn(int32_t&, int32_t&)
{
    return false;
}

void Consumable::Start(int32_t activeCount)
{
    // Looked up at every start, for inactive consumables too, and needed by the manager to match
    // fruit to their consumable. It stays -1 for the bomb deflect.
    specialType = TypeOf(GetSpecialName());
    currentDistribution = nullptr;
    // A rule for the current mode wins over one for mode 8, which serves as the fallback whatever
    // the order. In mode 2, rules listed as 8, 2 first choose the fallback and then replace it;
    // listed as 2, 8 they keep the first, as the fallback is taken only while nothing is chosen.
    // Of several exact matches the last one counts.
    for (const std::unique_ptr<ConsumableDistribution>& rule : distributions)
    {
        if (rule->specificMode == game_work.gameMode)
            currentDistribution = rule.get();
        else if (rule->specificMode == 8 && currentDistribution == nullptr)
            currentDistribution = rule.get();
    }
    // The rule gets the number of active consumables and whether this one is among them, so active
    // must be settled before Start is called.
    if (currentDistribution != nullptr)
        currentDistribution->Start(activeCount, active);
}

void Consumable::ReadXml(const TiXmlElement& element)
{
    if (const char* text = element.Attribute("name"))
        name = text;
    NumberText::ReadInt(element, "useAmount", useAmount);
    const char* adjust = element.Attribute("adjustOthers");
    // Only the exact text "false" switches this off; a missing attribute, "False" or "0" all leave
    // it true.
    adjustOthers = adjust == nullptr || std::strcmp(adjust, "false") != 0;
    // Rules are appended, so a second element for the same consumable adds to the first one's. The
    // unique_ptrs keep each rule at its address while the vector grows, which currentDistribution
    // relies on.
    for (const TiXmlElement* child = element.FirstChildElement("distribution"); child != nullptr;
         child = child->NextSiblingElement("distribution"))
        distributions.push_back(std::make_unique<ConsumableDistribution>(*child));
}

void Consumable::OnGameOver()
{
    if (currentDistribution != nullptr)
        currentDistribution->OnGameOver();
}

bool Consumable::CheckRule() const
{
    // The caller must have made sure that currentDistribution is set. Without save data the
    // countdown is given as 0.
    const float countdown = game_work.saveData != nullptr ? game_work.saveData->timer : 0.0f;
    const float thrown = static_cast<float>(WaveManager::GetInstance().fruitThrown);
    return currentDistribution->Check(countdown, thrown);
}

bool Consumable::Substitute(int32_t& type, int32_t& baseType, const char* base, const char* replacement)
{
    // When the rule fires, the special fruit replaces whatever was about to spawn, not just the
    // base fruit. For the berry blast, an incoming orange becomes super_strawberry and baseType
    // becomes the strawberry's index.
    if (currentDistribution != nullptr && CheckRule())
    {
        const int32_t special = TypeOf(GetSpecialName());
        const int32_t baseIndex = TypeOf(base);
        if (special >= 0)
        {
            type = special;
            baseType = baseIndex;
            return true;
        }
    }
    // Reached when the rule did not fire or the special fruit is unknown. The plain base fruit is
    // swapped for its replacement, such as strawberry for watermelon, so that it is not mistaken
    // for the special one. The result is still false, so the manager goes on to ask the next
    // consumable about the changed type.
    const int32_t ordinary = TypeOf(base);
    if (ordinary >= 0 && type == ordinary)
    {
        const int32_t other = TypeOf(replacement);
        if (other >= 0)
            type = other;
    }
    return false;
}

// ---------------------------------------------------------------------------
// 3. The bomb deflect
// ---------------------------------------------------------------------------

bool BombDeflectConsumable::IsAvailable() const
{
    return WalletCount(GetItemId()) >= 1 && (game_work.gameMode == 0 || game_work.gameMode == 2);
}

bool BombDeflectConsumable::HasStock() const
{
    // Asks the wallet alone, without the game mode; RestoreActive uses it to decide whether a
    // restored deflect is armed.
    return WalletCount(GetItemId()) > 0;
}

void BombDeflectConsumable::SetChance(float value)
{
    // Checked before the cast, since clamp lets a NaN through and converting that to an integer is
    // undefined. Infinities are refused here as well.
    if (!std::isfinite(value))
    {
        PELVANE_LOG_WARNING("Consumables: deflects left is no number; kept at %d", deflectsLeft);
        return;
    }
    // The fraction is cut off and the range held: 1.9 gives 1, 7 gives 3 and -2 gives 0.
    deflectsLeft = static_cast<int32_t>(std::clamp(value, 0.0f, static_cast<float>(kDeflects)));
}

void BombDeflectConsumable::OnActivated()
{
    // OnGameStart calls this on inactive consumables too, so armed alone does not mean the deflect
    // is in play; the manager checks active before it passes a bomb on.
    deflectsLeft = kDeflects;
    armed = true;
}

bool BombDeflectConsumable::OnBombSliced(Bomb* bomb, const Vector3* direction)
{
    if (!armed || bomb == nullptr)
        return false;
    if (game_work.gameMode == 2)
        SetStatistic("arcade_without_bombs", -1);
    // The count is read before the hook takes one away, and the new count is worked out from it
    // rather than read again, so the result does not depend on when the hook's change reaches the
    // wallet.
    const int32_t before = WalletCount(GetItemId());
    GetWaveHooks().addConsumable(GetItemId(), -1);
    const int32_t after = before - 1;
    if (after < 0)
        SetStatistic(GetItemId(), 0);
    --deflectsLeft;
    // What remains is limited by both the deflects of this game and the items owned. With 5 items
    // the first deflect leaves min(2, 4) = 2; with 1 item it leaves min(2, 0) = 0 and the power
    // ends at once.
    const int32_t shown = std::min(deflectsLeft, after);
    if (MissControl* popup = Popup())
    {
        const float pos[3] = {bomb->position.x, bomb->position.y + 20.0f, bomb->position.z};
        popup->ShowDeflectIcon(pos, shown);
    }
    bomb->Deflect(direction);
    // From here on the manager's event loops pass the deflect by and SaveActive leaves it out, so
    // the next bomb is not deflected.
    if (shown <= 0)
        active = false;
    AddStatistic("bomb_deflect_uses", 1);
    AddStatistic("bomb_deflect_uses_this_game", 1);
    return true;
}

void BombDeflectConsumable::OnGameEnd()
{
    AddStatistic("bomb_deflect_games", 1, true);
    armed = false;
}

// ---------------------------------------------------------------------------
// 4. The berry blast
// ---------------------------------------------------------------------------

bool BerryBlastConsumable::IsAvailable() const
{
    return WalletCount(GetItemId()) >= 1 && game_work.gameMode >= 0 && game_work.gameMode <= 3;
}

bool BerryBlastConsumable::HasStock() const
{
    return WalletCount(GetItemId()) > 0;
}

bool BerryBlastConsumable::ModifySpawn(int32_t& type, int32_t& baseType)
{
    return Substitute(type, baseType, "strawberry", "watermelon");
}

bool BerryBlastConsumable::OnSliced(Fruit* fruit, GameObject* slicer)
{
    // Returning false lets the manager offer the fruit to the remaining consumables; true ends the
    // search.
    if (slicer == nullptr || fruit == nullptr)
        return false;
    if (ParticleEffectInstance* effect =
            ParticleManager::GetInstance().SpawnEffect(Hash("super_pomegranate_explode"), nullptr, false))
    {
        // The effect is spawned without a position, which is filled in afterwards, and only if an
        // instance was returned.
        effect->position[0] = fruit->position.x;
        effect->position[1] = fruit->position.y;
        effect->position[2] = fruit->position.z;
    }
    PlayConsumableSound("powerup-strawberry");
    if (game_work.camera != nullptr)
    {
        const Pelvane::Vector2 at{fruit->position.x, fruit->position.y};
        game_work.camera->Shake(&at, 0.5f, 2.0f);
    }
    if (MissControl* popup = Popup())
    {
        const float pos[3] = {fruit->position.x, fruit->position.y, fruit->position.z};
        popup->ShowBerryShockwave(pos, 0);
    }
    AddStatistic("berry_blast_uses", 1);
    AddStatistic("berry_blast_uses_this_game", 1);
    return true;
}

bool BerryBlastConsumable::OnCut(Fruit* berry)
{
    if (berry == nullptr)
        return false;
    WaveManager::GetInstance().SetSpeedRamp(0.6f, 0.1f, 2.0f);
    if (MissControl* popup = Popup())
    {
        const float pos[3] = {berry->position.x, berry->position.y + 10.0f, berry->position.z};
        popup->ShowBerryBlastIcon(pos, 0);
    }

    ObjectManager& objects = ObjectManager::GetInstance();
    // Fruit are cut only when something sliced the berry and its launch delay has run out, because
    // the cuts are made in the name of that slicer. The push on the bombs further down happens
    // either way.
    if (berry->slicer != nullptr && !(berry->launchDelay > 0.0f))
    {
        // The fruit to cut are gathered first: a cut may change the list.
        std::vector<Fruit*> reached;
        ObjectManager::Cursor cursor;
        for (GameObject* object = objects.GetFirstObject(kObjectFruit, cursor); object != nullptr;
             object = objects.GetNextObject(kObjectFruit, cursor))
        {
            auto* fruit = static_cast<Fruit*>(object);
            // Leaves out the berry itself, fruit already sliced or splitting, and fruit off the
            // screen.
            if (fruit == berry || fruit->sliced != 0 || fruit->splitTimer > -1.0f || fruit->IsOffscreen())
                continue;
            reached.push_back(fruit);
        }
        for (Fruit* fruit : reached)
        {
            Vector3 d;
            // Distance is measured here, not while gathering, so each fruit is tested where it
            // stands when its turn comes.
            if (!BlastOffset(berry->position, fruit->position, d))
                continue;
            const FruitInfo* info = fruit->GetInfo();
            if (info == nullptr || info->scoreless)
                continue;
            fruit->OnSlice(berry->slicer, 0, 0, &d);
            // Fruit that belong to a consumable are cut but not pushed. For the others the push
            // comes after the slice and is added to whatever velocities that leaves, with the same
            // amount for both so that the halves move off together.
            if (fruit->consumableSlot == Consumable::kNone)
            {
                Push(fruit->velocity, d);
                Push(fruit->half1Velocity, d);
            }
        }
    }
    ObjectManager::Cursor cursor;
    for (GameObject* object = objects.GetFirstObject(kObjectBomb, cursor); object != nullptr;
         object = objects.GetNextObject(kObjectBomb, cursor))
    {
        auto* bomb = static_cast<Bomb*>(object);
        // Bombs are only pushed, never set off, and those still waiting for their launch are left
        // alone.
        if (bomb->launchDelay > 0.0f)
            continue;
        Vector3 d;
        if (BlastOffset(berry->position, bomb->position, d))
            Push(bomb->velocity, d);
    }
    return true;
}

void BerryBlastConsumable::OnGameEnd()
{
    AddStatistic("berry_blast_games", 1, true);
}

// ---------------------------------------------------------------------------
// 5. The time peach
// ---------------------------------------------------------------------------

bool TimePeachConsumable::IsAvailable() const
{
    return WalletCount(GetItemId()) >= 1 && (game_work.gameMode == 2 || game_work.gameMode == 3);
}

bool TimePeachConsumable::HasStock() const
{
    return WalletCount(GetItemId()) > 0;
}

bool TimePeachConsumable::ModifySpawn(int32_t& type, int32_t& baseType)
{
    return Substitute(type, baseType, "peach", "orange");
}

bool TimePeachConsumable::OnCut(Fruit* fruit)
{
    // A peach that nothing sliced gives no time, no slowdown and no count in the statistics.
    if (fruit == nullptr || fruit->slicer == nullptr)
        return false;
    if (MissControl* popup = Popup())
    {
        const float pos[3] = {fruit->position.x, fruit->position.y, fruit->position.z};
        popup->ShowPeachTimeIcon(pos, 0);
    }
    PlayConsumableSound("powerup-peach");
    StartFlash(fruit->position, Pelvane::Colour{100, 120, 255, 255});
    WaveManager::GetInstance().SetSpeedRamp(0.1f, 0.4f, 2.0f);
    // IsAvailable allows activation only in modes 2 and 3, but RestoreActive sets active without
    // asking it, so the mode is tested here as well.
    if (game_work.gameMode != 0)
        GetWaveHooks().addCountdownTime(kAddedTime);
    AddStatistic("time_peach_uses", 1);
    AddStatistic("time_peach_uses_this_game", 1);
    return true;
}

void TimePeachConsumable::OnGameEnd()
{
    AddStatistic("time_peach_games", 1, true);
}

// ---------------------------------------------------------------------------
// 6. The starfruit tracker
// ---------------------------------------------------------------------------

// The tracker needs no item: its "NULL" is never sold, never checked at
// activation, and with a use amount of 0 never drawn on, so nothing of it
// is written into the player's wallet.
StarfruitTracker::StarfruitTracker() : Consumable(kStarfruit) {}

bool StarfruitTracker::IsAvailable() const
{
    return game_work.gameMode >= 0 && game_work.gameMode <= 3;
}

void StarfruitTracker::ReadXml(const TiXmlElement& element)
{
    // The base reads the name, use amount and distributions; the two child elements below exist
    // only for the starfruit.
    Consumable::ReadXml(element);
    if (const TiXmlElement* tracker = element.FirstChildElement("starfruitTracker"))
    {
        int32_t sliced = 0;
        NumberText::ReadInt(*tracker, "includeSliced", sliced);
        includeSliced = sliced != 0;
        // Read into a local so that a bad value never reaches averageGames, which OnGameEnd
        // divides by and which must stay at 1 or more.
        int32_t games = averageGames;
        NumberText::ReadInt(*tracker, "averageGames", games);
        if (games >= 1)
            averageGames = games;
        else
            PELVANE_LOG_WARNING("Consumables: an average over %d games cannot be kept (line %d); kept over %d",
                                games, tracker->Row(), averageGames);
        for (const TiXmlElement* range = tracker->FirstChildElement("Range"); range != nullptr;
             range = range->NextSiblingElement("Range"))
        {
            StarfruitRange entry;
            NumberText::ReadInt(*range, "min", entry.min);
            NumberText::ReadInt(*range, "max", entry.max);
            int64_t running = 0;
            for (const TiXmlElement* bonus = range->FirstChildElement("bonus"); bonus != nullptr;
                 bonus = bonus->NextSiblingElement("bonus"))
            {
                StarfruitBonus item;
                NumberText::ReadInt(*bonus, "value", item.value);
                NumberText::ReadInt(*bonus, "chance", item.chance);
                // Chances of 50, 30 and 20 become running totals of 50, 80 and 100, which
                // DrawPayout compares its draw with. The sum is made in 64 bits and then held, so
                // large chances stop at INT32_MAX instead of wrapping and a negative one cannot
                // take the total below 0.
                running = std::clamp<int64_t>(running + item.chance, 0, INT32_MAX);
                item.cumulativeChance = static_cast<int32_t>(running);
                entry.bonuses.push_back(item);
            }
            // File order is kept and matters: DrawPayout takes the first range whose max fits, so
            // ranges must be listed by rising max, with an open-ended one (-1) last.
            ranges.push_back(std::move(entry));
        }
    }
    if (const TiXmlElement* control = element.FirstChildElement("spawn_control"))
    {
        // Set to -1 before reading, so limits from an earlier element do not carry over.
        // IsEligible treats a negative delay as no limit.
        minGameDelay = -1;
        minTimeDelay = -1.0f;
        forceGames = -1;
        forceTime = -1.0f;
        NumberText::ReadInt(*control, "min_game_delay", minGameDelay);
        NumberText::ReadFloat(*control, "min_time_delay", minTimeDelay);
        NumberText::ReadInt(*control, "force_games", forceGames);
        NumberText::ReadFloat(*control, "force_time", forceTime);
    }
}

bool StarfruitTracker::IsEligible() const
{
    if (game_work.gameMode > 3)
        return false;
    const SaveData* save = game_work.saveData;
    const int32_t games = save != nullptr ? save->gamesSinceStarfruitSpawn : 0;
    const float time = save != nullptr ? save->timeSinceStarfruitSpawn : 0.0f;
    // With a min_game_delay of 3, a count of 2 is too early and 3 is enough. Without save data
    // both counters are 0, so any limit above 0 blocks the starfruit.
    if (minGameDelay >= 0 && games < minGameDelay)
        return false;
    if (minTimeDelay >= 0.0f && time < minTimeDelay)
        return false;
    return true;
}

bool StarfruitTracker::ModifySpawn(int32_t& type, int32_t& baseType)
{
    // The order matters: CheckRule needs a current distribution, and the rule is not asked at all
    // while the delays still hold the starfruit back.
    if (!IsEligible() || currentDistribution == nullptr || !CheckRule())
        return false;
    const int32_t starfruit = TypeOf(GetSpecialName());
    if (starfruit < 0)
        return false;
    // Unlike Substitute, this keeps the fruit that was replaced as the base, so it must be copied
    // before type is overwritten.
    baseType = type;
    type = starfruit;
    AddStatistic("starfruit_spawned", 1);
    AddStatistic("total_starfruit_spawned", 1);
    if (game_work.saveData != nullptr)
    {
        game_work.saveData->timeSinceStarfruitSpawn = 0.0f;
        game_work.saveData->gamesSinceStarfruitSpawn = 0;
    }
    // Every rule is marked, not just the current one. ClearSpawned lifts the mark when the
    // starfruit is cut or removed.
    for (const std::unique_ptr<ConsumableDistribution>& rule : distributions)
        rule->SetSpawned(true);
    return true;
}

int32_t StarfruitTracker::DrawPayout()
{
    const int32_t average = GetStatistic("starfruitAvg");
    const StarfruitRange* range = nullptr;
    for (const StarfruitRange& entry : ranges)
    {
        // With ranges of max 10, 50 and -1, an average of 30 takes the second and 51 the third. If
        // none fits, or the one that fits has no bonuses, the result is -1.
        if (entry.max == -1 || entry.max >= average)
        {
            range = &entry;
            break;
        }
    }
    if (range == nullptr || range->bonuses.empty())
        return -1;
    const uint64_t total = static_cast<uint32_t>(range->bonuses.back().cumulativeChance);
    // Scales a 32-bit draw to 0 up to total - 1 without a division. With a total of 100, a draw of
    // half the range gives 50, and running totals of 50, 80 and 100 then pick the second bonus, as
    // the first must be greater than 50. A total of 0 picks nothing.
    const uint64_t r = (static_cast<uint64_t>(Pelvane::RandomGenerator::Global().Next()) * total) >> 32;
    for (const StarfruitBonus& bonus : range->bonuses)
    {
        if (static_cast<uint64_t>(bonus.cumulativeChance) > r)
            return bonus.value;
    }
    return -1;
}

void StarfruitTracker::ClearSpawned()
{
    for (const std::unique_ptr<ConsumableDistribution>& rule : distributions)
        rule->SetSpawned(false);
}

bool StarfruitTracker::OnSliced(Fruit* fruit, GameObject* slicer)
{
    // The starfruit is claimed with true even when nothing is paid, so no other consumable handles
    // it. Only a slash earns coins.
    if (fruit == nullptr || slicer == nullptr || slicer->type != kObjectSlash)
        return true;
    // Done before the payout is drawn, so it holds for a starfruit that pays nothing too.
    for (const std::unique_ptr<ConsumableDistribution>& rule : distributions)
        rule->ClearCurrentGameBit();
    // The cap limits what the table may pay to 350. A -1 from DrawPayout passes through and ends
    // in the branch below.
    const int32_t payout = std::min(DrawPayout(), kMostPayout);
    if (payout <= 0)
    {
        // No bonus for this average: nothing is paid, shown or counted.
        PELVANE_LOG_WARNING("Consumables: the starfruit table has no payout for an average of %d",
                            GetStatistic("starfruitAvg"));
        AddStatistic("starfruit_sliced", 1);
        return true;
    }
    if (MissControl* popup = Popup())
    {
        const float pos[3] = {fruit->position.x, fruit->position.y, fruit->position.z};
        popup->ShowStarfruitBonus(pos, payout);
    }
    if (game_work.coinValue != nullptr)
        game_work.coinValue->AddStarfruitCurrency(payout);
    GetWaveHooks().addSlicedStarfruit(payout);
    AddStatistic("starfruit_sliced", 1);
    AddStatistic("starfruit_currency_earned", payout);
    return true;
}

bool StarfruitTracker::OnCut(Fruit*)
{
    // OnFruitCut passes nothing on once the game is over; OnRemoved clears the same mark, so it is
    // also lifted for a starfruit that leaves without a cut being handled.
    ClearSpawned();
    return true;
}

void StarfruitTracker::OnRemoved(Fruit*)
{
    ClearSpawned();
}

void StarfruitTracker::OnGameEnd()
{
    const int64_t total = GetWaveHooks().getStarfruitTotal();
    const int64_t average = GetStatistic("starfruitAvg");
    int64_t next = total;
    // A running average that weighs the old value as averageGames - 1 games. Over 5 games, an
    // average of 100 and a total of 50 give (50 + 4 * 100) / 5 = 90. With no average yet, this
    // game's total becomes the first one. The sums are 64-bit and are held to the int32 range when
    // stored.
    if (average >= 1)
        next = (total + (averageGames - 1) * average) / averageGames;
    SetStatistic("starfruitAvg", static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)), true);
}

// ---------------------------------------------------------------------------
// 7. The manager
// ---------------------------------------------------------------------------

ConsumableManager::ConsumableManager(const char* path)
{
    // Each position must equal the object's kind, because GetBombDeflect and GetStarfruitTracker
    // cast elements 0 and 3 without a check.
    consumables[0] = std::make_unique<BombDeflectConsumable>();
    consumables[1] = std::make_unique<BerryBlastConsumable>();
    consumables[2] = std::make_unique<TimePeachConsumable>();
    consumables[3] = std::make_unique<StarfruitTracker>();
    if (path == nullptr)
        return;
    TiXmlDocument document;
    // A file that fails to load, or has the wrong root, leaves all four consumables in place
    // without rules, so the game still runs and the bomb deflect, which needs none, still works.
    if (!Pelvane::XmlFile::Load(document, path))
    {
        PELVANE_LOG_WARNING("Consumables %s, line %d: %s; no spawn rules", path, document.ErrorRow(),
                            document.Error() ? document.ErrorDesc() : "cannot be read");
        return;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "consumables") != 0)
    {
        PELVANE_LOG_WARNING("Consumables %s: the root element is not \"consumables\"; no spawn rules", path);
        return;
    }
    for (const TiXmlElement* element = root->FirstChildElement("consumable"); element != nullptr;
         element = element->NextSiblingElement("consumable"))
    {
        const char* name = element->Attribute("name");
        if (name == nullptr)
            continue;
        for (int32_t i = 0; i < Consumable::kCount; ++i)
        {
            if (std::strcmp(name, kElementNames[i]) == 0)
                consumables[static_cast<size_t>(i)]->ReadXml(*element);
        }
    }
    for (const std::unique_ptr<Consumable>& consumable : consumables)
        consumable->active = false;
}

void ConsumableManager::OnGameStart()
{
    // One more game since the last starfruit (its spawn sets it back to 0).
    if (game_work.saveData != nullptr)
        ++game_work.saveData->gamesSinceStarfruitSpawn;
    for (const std::unique_ptr<Consumable>& consumable : consumables)
        consumable->active = false;
    for (int32_t i = 0; i < Consumable::kCount; ++i)
    {
        Consumable& consumable = Get(i);
        // The starfruit skips the stock check because it has no item to count; its game mode is
        // still checked below.
        if (i != Consumable::kStarfruit && GetWaveHooks().getConsumableCount(i) <= 0)
            continue;
        if (!consumable.IsAvailable())
            continue;
        GetWaveHooks().consumableChanged(consumable.GetItemId());
        // useAmount is the change in stock. The default of -1 uses up one item at the start of the
        // game, while the deflect's own default of 0 takes nothing here and pays for each bomb in
        // OnBombSliced.
        GetWaveHooks().addConsumable(consumable.GetItemId(), consumable.useAmount);
        consumable.active = true;
    }
    // Must follow the whole activation loop, since the rules are started with the final number of
    // active consumables.
    StartRules();
    for (const std::unique_ptr<Consumable>& consumable : consumables)
        consumable->OnActivated();
    // The items just used are written with the game: a game cut short gives
    // none of them back.
    GameTask::SaveGame(1);
}

void ConsumableManager::StartRules()
{
    int32_t withRules = 0;
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        // With the deflect, berry blast and time peach active and rules only for the last two, the
        // count is 2. Start then runs on all four, which also sets the special type of the
        // inactive ones.
        if (consumable->active && !consumable->distributions.empty())
            ++withRules;
    }
    for (const std::unique_ptr<Consumable>& consumable : consumables)
        consumable->Start(withRules);
}

bool ConsumableManager::ModifySpawn(int32_t& type, int32_t& baseType)
{
    const FruitInfo* info = Fruit::GetInfoByIndex(type);
    // A fruit that already carries powers is never replaced.
    if (info != nullptr && info->powers != nullptr)
        return false;
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        // The first consumable to return true wins, in index order. One that returns false may
        // still have changed type, and the next sees the change: a strawberry can turn into a
        // watermelon for the berry blast and then into power_peach when the time peach's rule
        // fires.
        if (consumable->active && consumable->ModifySpawn(type, baseType))
            return true;
    }
    return false;
}

int32_t ConsumableManager::FindBySpecialType(int32_t type) const
{
    for (int32_t i = 0; i < Consumable::kCount; ++i)
    {
        // Pass a real fruit index: -1 would match the bomb deflect, whose special type is -1, and
        // before the first Start it would match any of them.
        if (Get(i).specialType == type)
            return i;
    }
    return Consumable::kNone;
}

bool ConsumableManager::OnFruitSliced(Fruit* fruit, GameObject* slicer)
{
    if (fruit == nullptr)
        return false;
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        if (!consumable->active || (consumable->specialType != -1 && consumable->specialType != fruit->typeIndex))
            continue;
        if (consumable->OnSliced(fruit, slicer))
            return true;
    }
    return false;
}

bool ConsumableManager::OnFruitCut(Fruit* fruit)
{
    if (fruit == nullptr || game_work.gameOver != 0)
        return false;
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        if (!consumable->active || (consumable->specialType != -1 && consumable->specialType != fruit->typeIndex))
            continue;
        if (consumable->OnCut(fruit))
            return true;
    }
    return false;
}

void ConsumableManager::OnFruitRemoved(Fruit* fruit)
{
    if (fruit == nullptr)
        return;
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        // Unlike the sliced and cut events, this one does not stop at the first taker and still
        // goes out after the game is over.
        if (consumable->active && (consumable->specialType == -1 || consumable->specialType == fruit->typeIndex))
            consumable->OnRemoved(fruit);
    }
}

bool ConsumableManager::OnBombSliced(Bomb* bomb, const Vector3* direction)
{
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        if (consumable->active && consumable->OnBombSliced(bomb, direction))
            return true;
    }
    return false;
}

void ConsumableManager::Update(float dt)
{
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        // Goes by the chosen rule, not by active, so the rules of inactive consumables are ticked
        // too.
        if (consumable->currentDistribution != nullptr)
            consumable->currentDistribution->Tick(dt);
    }
}

void ConsumableManager::OnGameOver()
{
    for (const std::unique_ptr<Consumable>& consumable : consumables)
        consumable->OnGameOver();
}

void ConsumableManager::OnGameEnd()
{
    for (const std::unique_ptr<Consumable>& consumable : consumables)
    {
        // Only consumables still active are told, unlike OnGameOver above, which reaches all four.
        if (consumable->active)
            consumable->OnGameEnd();
    }
}

// ---------------------------------------------------------------------------
// 8. Saved state
// ---------------------------------------------------------------------------

std::unique_ptr<TiXmlElement> ConsumableManager::SaveActive() const
{
    auto element = std::make_unique<TiXmlElement>("consumables");
    int32_t written = 0;
    // Stops before the starfruit tracker, which has no save letter.
    for (int32_t i = 0; i < Consumable::kStarfruit; ++i)
    {
        const Consumable& consumable = Get(i);
        if (!consumable.active)
            continue;
        TiXmlElement child("active");
        const char letter[2] = {consumable.GetSaveLetter(), 0};
        child.SetAttribute("name", letter);
        // For the deflect this is the number of deflects left; for the others it is the chance of
        // their current rule, or 0 without one.
        child.SetAttribute("amt", NumberText::FormatFixed(consumable.GetChance()).c_str());
        // InsertEndChild adds a copy, so the local element may go out of scope.
        element->InsertEndChild(child);
        ++written;
    }
    element->SetAttribute("active_count", std::to_string(written).c_str());
    return element;
}

void ConsumableManager::RestoreActive(const TiXmlElement& element)
{
    // The children that name a consumable and carry a number; their count
    // is the one the rules start with, whatever "active_count" says.
    struct Restored
    {
        int32_t index;
        float amount;
    };
    // Collected first and applied in a second pass, because each Start needs the total count.
    std::vector<Restored> restored;
    for (const TiXmlElement* child = element.FirstChildElement("active"); child != nullptr;
         child = child->NextSiblingElement("active"))
    {
        const char* name = child->Attribute("name");
        if (name == nullptr)
            continue;
        float amount = 0.0f;
        NumberText::ReadFloat(*child, "amt", amount);
        if (!std::isfinite(amount))
        {
            PELVANE_LOG_WARNING("Consumables: the saved amount of \"%s\" is no number; not restored", name);
            continue;
        }
        for (int32_t i = 0; i < Consumable::kStarfruit; ++i)
        {
            // Only the first character is compared, and letters that match nothing are skipped.
            if (Get(i).GetSaveLetter() == name[0])
            {
                restored.push_back({i, amount});
                break;
            }
        }
    }
    const int32_t count = static_cast<int32_t>(restored.size());
    for (const Restored& entry : restored)
    {
        Consumable& consumable = Get(entry.index);
        // The order is fixed: Start hands active to the rule and chooses the distribution that
        // SetChance writes to, and the saved amount has to come last to replace what Start set up.
        // Neither OnActivated nor addConsumable is called, so a restored game does not use up
        // another item.
        consumable.active = true;
        consumable.Start(count);
        consumable.SetChance(entry.amount);
    }
    // A restored deflect guards the rest of its game while deflects remain
    // and the wallet still holds the item.
    BombDeflectConsumable& deflect = GetBombDeflect();
    // Set here because OnActivated does not run on a restore. Two saved deflects with an item in
    // the wallet arm it; none left, or an empty wallet, does not.
    deflect.armed = deflect.active && deflect.deflectsLeft > 0 && deflect.HasStock();
}
