// The records of the fruit types: one FruitInfo per "FruitInfo" element of
// "Config/fruitlist.xml" (the type index is its position in the file), the
// critical-hit settings of the "critical" element, and the models of each
// type. Fruit (Fruit.h) loads and owns them; everything else reads them
// through Fruit's type functions.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/Texture.h"
#include "Render/Models/Model.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{
struct ParameterTableEntry;
}

// One sound a slice may play; the running chance sums pick one.
struct FruitImpactSound
{
    int32_t chance = 10;
    int32_t cumulativeChance = 0;
    Pelvane::AsciiString sound;
};

// One power-up a fruit may carry.
struct FruitPowerChance
{
    uint32_t powerHash = 0;
    int32_t chance = 100;
    int32_t cumulativeChance = 0;
};

struct FruitPowerList
{
    std::vector<FruitPowerChance> powers;

    int32_t GetCount() const { return static_cast<int32_t>(powers.size()); }
};

struct FruitInfo
{
    uint32_t nameHash = 0;
    uint32_t trailEffectHash = 0;    // name + "_trail": follows the flying fruit
    uint32_t slicedEffectHash = 0;   // name + "_sliced": left on the halves
    uint32_t totalStatHash = 0;      // name + "_total"
    uint32_t pointTotalStatHash = 0; // name + "_point_total"
    uint32_t dropsStatHash = 0;      // name + "_drops"
    Pelvane::AsciiString titleSingular;
    Pelvane::AsciiString titlePlural;
    Pelvane::AsciiString name;
    Pelvane::AsciiString dropsStatName;
    Pelvane::AsciiString totalStatName;
    Pelvane::AsciiString modelName; // the name unless "modelName" says otherwise
    Pelvane::AsciiString flySound;  // kept playing while the fruit flies
    Pelvane::Colour colour = Pelvane::Colour::Black; // juice
    float scale = 25.0f;
    float collision = 1.0f;     // added to the collider's radius
    float hitInfluence = 0.75f; // how much the blade's motion steers the halves
    int32_t chance = 0;         // weight of the random choice
    int32_t cumulativeChance = 0;
    int32_t cumulativeCritChance = 0;
    int32_t score = 0;
    uint8_t onSide = 0;
    uint8_t onlySprinkle = 0;
    uint8_t noSplats = 0;
    uint8_t mayCrit = 1;
    uint8_t hasSplatSeeds = 0;
    // Score 0: a super fruit, with no score of its own.
    uint8_t scoreless = 0;
    uint8_t consumableItem = 0;
    Pelvane::AsciiString factTexture;
    // The fact texts, already looked up in the game's text table.
    std::vector<Pelvane::AsciiString> facts;
    Pelvane::Colour factColour = Pelvane::Colour::Black;
    Pelvane::SmartPtr<Pelvane::Texture> zenTexture;
    // Never empty once loaded: a type without sounds gets "Impact-<Name>".
    std::vector<FruitImpactSound> impactSounds;
    // Null when the fruit carries no power-ups.
    FruitPowerList* powers = nullptr;

    FruitInfo() = default;
    ~FruitInfo() { delete powers; }
    FruitInfo(const FruitInfo&) = delete;
    FruitInfo& operator=(const FruitInfo&) = delete;

    int32_t GetFactCount() const { return static_cast<int32_t>(facts.size()); }
    int32_t GetImpactSoundCount() const { return static_cast<int32_t>(impactSounds.size()); }
};

// The "critical" element; the defaults hold for whatever it does not say.
struct CriticalSettings
{
    Pelvane::Colour colour = Pelvane::Colour::Blue; // the critical flash
    int32_t newLifeAt = 100; // score step that gives a miss back
    // Bonus points of a critical hit; a type scoring this much or more
    // cannot crit.
    int32_t score = 5;
    int32_t chance = 5;     // base odds of a critical hit
    int32_t chanceInc = 30; // added to the odds after a critical hit
    int32_t splats = 10;    // juice splats of a critical or special slice
    float scale = 1.5f;     // size factor of the fourth and later splats
    float spread = 1.2f;    // spread factor of the fourth and later splats
};

// The models of one type. The "DiffuseMap" entries belong to the models'
// materials (null when the model is missing); drawing swaps the atlas
// through them.
struct FruitModelSet
{
    enum
    {
        Piece1,
        Piece2,
        Whole,
        Outline,
        Count
    };

    Pelvane::ParameterTableEntry* diffuseMap[Count] = {};
    Pelvane::SmartPtr<Pelvane::Model> models[Count];
    // How far the whole model reaches from its origin (model units), 0
    // without one: the fruit's collider covers at least that times its scale.
    float wholeReach = 0.0f;
};

// The textures and models every fruit shares.
struct FruitSharedResources
{
    static constexpr int OutlineCount = 4; // none, player 1, player 2, none
    static constexpr int SliceFlashKinds = 4;

    Pelvane::SmartPtr<Pelvane::Texture> outlines[OutlineCount];
    Pelvane::SmartPtr<Pelvane::Texture> minus3Red;
    Pelvane::SmartPtr<Pelvane::Texture> plus3Blue;
    Pelvane::SmartPtr<Pelvane::Texture> plus3Red;
    Pelvane::SmartPtr<Pelvane::Texture> shadow;
    // The first type's whole-model texture, and the second player's twin
    // in online versus.
    Pelvane::SmartPtr<Pelvane::Texture> fruitAtlas;
    Pelvane::SmartPtr<Pelvane::Texture> redFruitAtlas;
    Pelvane::SmartPtr<Pelvane::Model> sliceFlashModels[SliceFlashKinds];
    Pelvane::SmartPtr<Pelvane::Texture> sliceFlashTextures[SliceFlashKinds];
};
