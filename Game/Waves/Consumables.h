// The consumables: the bomb deflect, the berry blast and the time peach,
// items bought in the store and used up by playing, and the starfruit
// tracker, which needs no item and throws the starfruit that pays coins.
//
// ConsumableManager owns the four (in this order, which is also each one's
// kind and index), reads "Config/Consumables.xml", activates at the start of
// each counted game those the wallet holds and the game mode suits, lets
// their spawn rules turn ordinary fruit into their special fruit, hands them
// the game's fruit and bomb events, and writes and restores the active ones
// in the saved game's "consumables" element. game_work.consumables holds the
// game's one manager. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Waves/ConsumableDistribution.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bomb;
class Fruit;
class GameObject;
class TiXmlElement;
namespace Pelvane
{
struct Vector3;
}

class Consumable
{
public:
    static constexpr int32_t kBombDeflect = 0;
    static constexpr int32_t kBerryBlast = 1;
    static constexpr int32_t kTimePeach = 2;
    static constexpr int32_t kStarfruit = 3;
    static constexpr int32_t kCount = 4;
    // The consumable index of a fruit that belongs to none.
    static constexpr int32_t kNone = 4;

    explicit Consumable(int32_t kind);
    virtual ~Consumable() = default;

    virtual bool IsAvailable() const = 0;
    virtual bool HasStock() const = 0;
    virtual void SetChance(float value);
    virtual float GetChance() const;
    virtual bool ModifySpawn(int32_t& type, int32_t& baseType);
    virtual void OnActivated() {}
    void Start(int32_t activeCount);
    virtual bool OnSliced(Fruit*, GameObject*) { return false; }
    virtual bool OnCut(Fruit*) { return false; }
    virtual void OnRemoved(Fruit*) {}
    virtual bool OnBombSliced(Bomb*, const Pelvane::Vector3*) { return false; }
    virtual void ReadXml(const TiXmlElement& element);
    void OnGameOver();
    virtual void OnGameEnd() {}

    // The store item ("40001", "40003", "40002", "NULL") and the saved
    // state's letter ('b', 's', 'p'; 0 for the starfruit tracker).
    const char* GetItemId() const;
    char GetSaveLetter() const;
    // The special fruit's name, null for the bomb deflect.
    const char* GetSpecialName() const;

    Pelvane::AsciiString name;
    std::vector<std::unique_ptr<ConsumableDistribution>> distributions;
    ConsumableDistribution* currentDistribution = nullptr;
    int32_t kind = 0;
    int32_t specialType = -1;
    int32_t useAmount = -1;
    bool active = false;
    bool adjustOthers = true;

protected:
    // The current distribution's check with the countdown and the fruit
    // thrown this game.
    bool CheckRule() const;
    // Time peach and berry blast: the special fruit when the rule fires,
    // else the ordinary fruit replaced by another.
    bool Substitute(int32_t& type, int32_t& baseType, const char* base, const char* replacement);
};

class BombDeflectConsumable final : public Consumable
{
public:
    static constexpr int32_t kDeflects = 3;

    BombDeflectConsumable() : Consumable(kBombDeflect) { useAmount = 0; }
    bool IsAvailable() const override;
    bool HasStock() const override;
    // The deflects left, held to 0 to 3; a value that is no number is
    // refused and changes nothing.
    void SetChance(float value) override;
    float GetChance() const override { return static_cast<float>(deflectsLeft); }
    bool ModifySpawn(int32_t&, int32_t&) override { return false; }
    void OnActivated() override;
    bool OnBombSliced(Bomb* bomb, const Pelvane::Vector3* direction) override;
    void OnGameEnd() override;

    int32_t deflectsLeft = kDeflects;
    bool armed = false;
};

class BerryBlastConsumable final : public Consumable
{
public:
    // The blast's reach, squared, and the distance beyond which the push
    // is cut to the unit direction times kPushLength.
    static constexpr float kBlastRadiusSquared = 32400.0f;
    static constexpr float kNearSquared = 400.0f;
    static constexpr float kPushLength = 20.0f;
    static constexpr float kPush = 1.5f;

    BerryBlastConsumable() : Consumable(kBerryBlast) {}
    bool IsAvailable() const override;
    bool HasStock() const override;
    bool ModifySpawn(int32_t& type, int32_t& baseType) override;
    bool OnSliced(Fruit* fruit, GameObject* slicer) override;
    bool OnCut(Fruit* berry) override;
    void OnGameEnd() override;
};

class TimePeachConsumable final : public Consumable
{
public:
    static constexpr float kAddedTime = 2.0f;

    TimePeachConsumable() : Consumable(kTimePeach) {}
    bool IsAvailable() const override;
    bool HasStock() const override;
    bool ModifySpawn(int32_t& type, int32_t& baseType) override;
    bool OnCut(Fruit* fruit) override;
    void OnGameEnd() override;
};

struct StarfruitBonus
{
    int32_t value = 0;
    int32_t chance = 0;
    int32_t cumulativeChance = 0;
};

struct StarfruitRange
{
    int32_t min = 0;
    int32_t max = 0;
    std::vector<StarfruitBonus> bonuses;
};

class StarfruitTracker final : public Consumable
{
public:
    static constexpr int32_t kMostPayout = 350;

    StarfruitTracker();
    bool IsAvailable() const override;
    bool HasStock() const override { return true; }
    bool ModifySpawn(int32_t& type, int32_t& baseType) override;
    bool OnSliced(Fruit* fruit, GameObject* slicer) override;
    bool OnCut(Fruit* fruit) override;
    void OnRemoved(Fruit* fruit) override;
    // Also refuses (logged) an averageGames of 0 or less: it is kept at 1.
    void ReadXml(const TiXmlElement& element) override;
    void OnGameEnd() override;

    bool IsEligible() const;
    // The payout of a sliced starfruit by the running average; -1 when the
    // table has none for it.
    int32_t DrawPayout();

    std::vector<StarfruitRange> ranges;
    int32_t minGameDelay = -1;
    float minTimeDelay = -1.0f;
    int32_t forceGames = -1;
    float forceTime = -1.0f;
    int32_t averageGames = 1;
    bool includeSliced = false;

private:
    void ClearSpawned();
};

class ConsumableManager
{
public:
    static constexpr const char* kFileName = "Config/Consumables.xml";

    // Creates the four and reads path (none when null).
    explicit ConsumableManager(const char* path = kFileName);

    void OnGameStart();
    void StartRules();
    bool ModifySpawn(int32_t& type, int32_t& baseType);
    int32_t FindBySpecialType(int32_t type) const;
    bool OnFruitSliced(Fruit* fruit, GameObject* slicer);
    bool OnFruitCut(Fruit* fruit);
    void OnFruitRemoved(Fruit* fruit);
    bool OnBombSliced(Bomb* bomb, const Pelvane::Vector3* direction);
    void Update(float dt);
    void OnGameOver();
    void OnGameEnd();

    // The "consumables" element of the saved game state (to be linked by the
    // caller), and its restore.
    std::unique_ptr<TiXmlElement> SaveActive() const;
    void RestoreActive(const TiXmlElement& element);

    Consumable& Get(int32_t index) { return *consumables[static_cast<size_t>(index)]; }
    const Consumable& Get(int32_t index) const { return *consumables[static_cast<size_t>(index)]; }
    BombDeflectConsumable& GetBombDeflect() { return static_cast<BombDeflectConsumable&>(Get(0)); }
    StarfruitTracker& GetStarfruitTracker() { return static_cast<StarfruitTracker&>(Get(3)); }

private:
    std::array<std::unique_ptr<Consumable>, Consumable::kCount> consumables;
};

// The game's manager (game_work.consumables), or null.
ConsumableManager* GetConsumableManager();

// Makes the game's manager when there is none, and installs the save
// document's "consumables" writer and reader: the writer adds the active
// consumables of the game's manager; the reader puts a new manager with the
// restored ones in place of the game's.
void InstallConsumables();
// Deletes the game's manager (at shutdown).
void ReleaseConsumables();

// The store items of the consumables over the wallet alone: index 0 to 3 as
// the manager orders them; a change is told to the results' counters
// (consumableChanged). The wave hooks' defaults until the item manager is
// installed.
int32_t WalletConsumableCount(int32_t index);
void AddWalletConsumable(const char* id, int32_t amount);
