// The fruit types: reading "Config/fruitlist.xml" into the FruitInfo table,
// loading the models and shared textures, and the lookups by type.
//
// Sections, in order:
//   1. Process-wide state
//   2. Reading numbers, colours and flags of the list (locale-free)
//   3. Reading the list (LoadInfo)
//   4. Models and shared resources (LoadModels, UnloadInfo)
//   5. Lookups by index and name
//   6. Random choice of a type (PickRandomType)
//   7. Fruit facts (GetFact)
#include "Game/Session/Objects/Fruit.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ProfileTimer.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/ModelReach.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/PathUtils.h"
#include "Image/TextureManager.h"
#include "Render/Drawing/ParameterTable.h"
#include "Render/Models/Mesh.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

using Pelvane::AsciiString;
using Pelvane::Colour;
using Pelvane::SmartPtr;

// ---------------------------------------------------------------------------
// 1. Process-wide state
// ---------------------------------------------------------------------------

namespace
{

// Holds the module's state in one object, so that UnloadInfo can reset it by assigning a fresh
// one. infos and models are parallel arrays of count entries: the same index means the same type
// in both.
struct FruitTables
{
    std::unique_ptr<FruitInfo[]> infos;
    std::unique_ptr<FruitModelSet[]> models;
    int32_t count = 0;
    bool loaded = false;       // the list was read
    bool modelsLoaded = false; // LoadModels ran
    CriticalSettings critical;
    FruitSharedResources shared;

    // PickRandomType's running sums, built on first use.
    int32_t chanceTotal = 0;
    int32_t critChanceTotal = 0;

    // GetFact's variants shown as their plain type, found on first use.
    bool variantsFound = false;
    // The two arrays are paired by position: type variantFrom[i] is shown as variantTo[i]. -1
    // means that the list has no type of that name.
    int32_t variantFrom[3] = {-1, -1, -1};
    int32_t variantTo[3] = {-1, -1, -1};
};

FruitTables g_fruit;

// A fact text that stands for "no fact here".
constexpr const char* kInvalidFact = "Invalid string";
// How often GetFact draws another type when the one drawn has no facts,
// before it takes the first type that has some.
constexpr int kFactTypeDraws = 16;

uint32_t Hash(const AsciiString& text)
{
    return Pelvane::HashString(text.CStr(), text.Length());
}

// ---------------------------------------------------------------------------
// 2. Reading numbers, colours and flags of the list (locale-free)
// ---------------------------------------------------------------------------

bool IsSpace(char c)
{
    // These are the six characters that isspace accepts in the C locale, spelled out so that the
    // process's locale has no say.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* SkipSpace(const char* p)
{
    while (*p != '\0' && IsSpace(*p))
        ++p;
    return p;
}

// A leading integer as atoi reads it (spaces, a sign, digits); 0 when the
// text does not start with one. Values past the i32 range are held at its
// ends.
int32_t ReadInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // from_chars skips no spaces and takes a minus sign but no plus, so both are dealt with before
    // it is called.
    const char* p = SkipSpace(text);
    if (*p == '+')
        ++p;
    long long value = 0;
    const auto result = std::from_chars(p, p + std::strlen(p), value);
    // from_chars leaves value unchanged when the number does not fit, so the sign in the text
    // decides which end of the range is returned.
    if (result.ec == std::errc::result_out_of_range)
        return *p == '-' ? INT32_MIN : INT32_MAX;
    if (result.ec != std::errc())
        return 0;
    // A number that fits 64 bits but not 32 parses without an error and is held here: 3000000000
    // becomes 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// A leading decimal number as atof reads it; 0 when there is none.
float ReadFloat(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    const char* p = SkipSpace(text);
    if (*p == '+')
        ++p;
    float value = 0.0f;
    const auto result = std::from_chars(p, p + std::strlen(p), value);
    // Text after the number is ignored, so "0.5x" gives 0.5.
    return result.ec == std::errc() ? value : 0.0f;
}

// Keeps the low eight bits, so a value outside 0 to 255 wraps and is not clamped: 256 becomes 0
// and -1 becomes 255.
uint8_t ToByte(int32_t value)
{
    return static_cast<uint8_t>(value);
}

// Up to maxComponents comma-separated integers red, green, blue, alpha,
// each ending at a comma or the end of the text; the ones not given are
// 255.
Colour ReadColour(const char* text, int maxComponents)
{
    int32_t components[4] = {255, 255, 255, 255};
    const char* p = text;
    // An empty component is read as 0, while one missing at the end keeps 255: "10,,30" gives 10,
    // 0, 30 and alpha 255, and "10," gives 10 followed by 255s. maxComponents must not exceed 4,
    // the size of the array.
    for (int i = 0; i < maxComponents && p != nullptr && *p != '\0'; ++i)
    {
        components[i] = ReadInt(p);
        p = std::strchr(p, ',');
        if (p != nullptr)
            ++p;
    }
    Colour colour;
    colour.r = ToByte(components[0]);
    colour.g = ToByte(components[1]);
    colour.b = ToByte(components[2]);
    colour.a = maxComponents == 4 ? ToByte(components[3]) : 255;
    return colour;
}

bool IsGiven(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// The match is exact and case-sensitive: "True" and "1" count as false.
bool IsTrue(const char* text)
{
    return text != nullptr && std::strcmp(text, "true") == 0;
}

// An absent attribute leaves value as it was, so whatever the caller put there is the default. An
// attribute that is present but does not start with a number sets it to 0.
void ReadIntAttribute(const TiXmlElement& element, const char* name, int32_t& value)
{
    if (const char* text = element.Attribute(name))
        value = ReadInt(text);
}

void ReadFloatAttribute(const TiXmlElement& element, const char* name, float& value)
{
    if (const char* text = element.Attribute(name))
        value = ReadFloat(text);
}

// ---------------------------------------------------------------------------
// 3. Reading the list (LoadInfo)
// ---------------------------------------------------------------------------

void ReadCritical(const TiXmlElement& element, CriticalSettings& critical)
{
    if (const char* colour = element.Attribute("colour"))
        critical.colour = ReadColour(colour, 4);
    ReadIntAttribute(element, "new_life_at", critical.newLifeAt);
    ReadIntAttribute(element, "score", critical.score);
    ReadIntAttribute(element, "chance", critical.chance);
    ReadIntAttribute(element, "chance_inc", critical.chanceInc);
    ReadIntAttribute(element, "splats", critical.splats);
    ReadFloatAttribute(element, "scale", critical.scale);
    ReadFloatAttribute(element, "spread", critical.spread);
}

// An absent or empty attribute leaves the game's bomb sizes as they are.
void ReadBomb(const TiXmlElement& element)
{
    const char* size = element.Attribute("size");
    // The bomb sizes go straight into game_work and not into the fruit tables, so UnloadInfo does
    // not undo them.
    if (IsGiven(size))
        game_work.bombSize = ReadFloat(size);
    const char* collision = element.Attribute("collision");
    if (IsGiven(collision))
        game_work.bombCollision = ReadFloat(collision);
}

AsciiString WithSuffix(const AsciiString& name, const char* suffix)
{
    AsciiString text(name);
    text.Append(suffix);
    return text;
}

// Derives what is keyed by the name. For "apple" these are the effects "apple_trail" and
// "apple_sliced", the statistics "apple_total", "apple_point_total" and "apple_drops", and the
// texture "zen_apple.tex". Renaming a type in the list therefore changes the names of its
// statistics as well. The model name set here is only a default, which the modelName attribute can
// replace.
void ReadName(FruitInfo& info, const char* name)
{
    info.name = name;
    info.nameHash = Hash(info.name);
    info.trailEffectHash = Hash(WithSuffix(info.name, "_trail"));
    info.slicedEffectHash = Hash(WithSuffix(info.name, "_sliced"));
    info.totalStatName = WithSuffix(info.name, "_total");
    info.totalStatHash = Hash(info.totalStatName);
    info.pointTotalStatHash = Hash(WithSuffix(info.name, "_point_total"));
    info.dropsStatName = WithSuffix(info.name, "_drops");
    info.dropsStatHash = Hash(info.dropsStatName);
    info.modelName = info.name;
    AsciiString zen("zen_");
    zen.Append(info.name);
    zen.Append(".tex");
    LoadGameTexture(info.zenTexture, zen.CStr());
}

// The text of a key of the game's text table 0.
const char* LookUpText(const char* key)
{
    const char* text = GetGameAppServices().GetText(key != nullptr ? key : "", 0);
    // ReadFruitInfo builds a fact directly from this result, so a null from the text table is
    // turned into an empty text.
    return text != nullptr ? text : "";
}

// A title: the fallback when the key is missing or empty.
const char* LookUpTitle(const char* key, const char* fallback)
{
    // The fallback is for a key that is not given. A key that is given goes to the text table, and
    // an empty answer from there is kept.
    return IsGiven(key) ? LookUpText(key) : fallback;
}

// Without a titles element both titles stay as they were; with one, each missing attribute gets
// its own fallback.
void ReadTitles(const TiXmlElement& element, FruitInfo& info)
{
    const TiXmlElement* titles = element.FirstChildElement("titles");
    if (titles == nullptr)
        return;
    info.titlePlural = LookUpTitle(titles->Attribute("plural"), "Untranslated Fruit Plural");
    info.titleSingular = LookUpTitle(titles->Attribute("singular"), "Untranslated Fruit Singular");
}

void ReadColours(const TiXmlElement& element, FruitInfo& info)
{
    const TiXmlElement* colours = element.FirstChildElement("colours");
    if (colours == nullptr)
        return;
    if (const char* colour = colours->Attribute("colour"))
    {
        info.colour = ReadColour(colour, 4);
        // A fully transparent colour such as "255,0,0,0" also rules the type out for criticals,
        // unless noCritical decides otherwise later.
        if (info.colour.a == 0)
            info.mayCrit = 0;
    }
    if (const char* factColour = colours->Attribute("factColour"))
        info.factColour = ReadColour(factColour, 3);
}

// The default sound of a type: "Impact-" and the name with a capital
// initial.
AsciiString DefaultImpactSound(const AsciiString& name)
{
    AsciiString sound("Impact-");
    // An empty name must stop here, because CStr() + 1 below would point past its terminator.
    if (name.IsEmpty())
        return sound;
    const char initial = name.CStr()[0];
    // Subtracting 32 turns an ASCII small letter into its capital, and other initials are kept as
    // they are: "apple" gives "Impact-Apple".
    sound.AppendChar(initial >= 'a' && initial <= 'z' ? static_cast<char>(initial - 32) : initial);
    sound.Append(name.CStr() + 1);
    return sound;
}

void ReadSoundsAndPowers(const TiXmlElement& element, FruitInfo& info)
{
    int32_t sum = 0;
    for (const TiXmlElement* child = element.FirstChildElement("impact_sound"); child != nullptr;
         child = child->NextSiblingElement("impact_sound"))
    {
        FruitImpactSound sound;
        ReadIntAttribute(*child, "chance", sound.chance);
        sum += sound.chance;
        // The sum includes the entry itself, so chances of 50, 30 and 20 are stored as 50, 80 and
        // 100.
        sound.cumulativeChance = sum;
        // GetText is null for an element without text. Such an entry gets an empty sound name but
        // still takes its share of the running sum.
        sound.sound = child->GetText() != nullptr ? child->GetText() : "";
        info.impactSounds.push_back(std::move(sound));
    }
    // This gives every type read at least one sound. The default entry keeps its initial chances,
    // as there is nothing to sum.
    if (info.impactSounds.empty())
    {
        FruitImpactSound sound;
        sound.sound = DefaultImpactSound(info.name);
        info.impactSounds.push_back(std::move(sound));
    }

    // The powers have running sums of their own, so the total of the sounds must not carry over.
    sum = 0;
    for (const TiXmlElement* child = element.FirstChildElement("power"); child != nullptr;
         child = child->NextSiblingElement("power"))
    {
        // The list is created with the first power element, so a type without powers allocates
        // none.
        if (info.powers == nullptr)
            info.powers = new FruitPowerList;
        FruitPowerChance power;
        const char* name = child->Attribute("name");
        // A power without a name gets the hash 0 and still counts towards the sum.
        power.powerHash = name != nullptr ? Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))) : 0;
        ReadIntAttribute(*child, "chance", power.chance);
        sum += power.chance;
        power.cumulativeChance = sum;
        info.powers->powers.push_back(power);
    }
}

// Fills one type from its element, and the order of the steps matters. The name comes first
// because the model name and the default sound derive from it, and the score must be read before
// it is compared. mayCrit is decided in three steps, with the later ones winning: a colour with
// alpha 0 clears it, a score at or above critical.score clears it, and a noCritical attribute sets
// it either way.
void ReadFruitInfo(const TiXmlElement& element, const CriticalSettings& critical, FruitInfo& info)
{
    const char* name = element.Attribute("name");
    if (IsGiven(name))
        ReadName(info, name);
    if (const char* flySound = element.Attribute("flySound"))
        info.flySound = flySound;
    ReadTitles(element, info);
    const char* factTexture = element.Attribute("factTexture");
    if (IsGiven(factTexture))
        info.factTexture = factTexture;
    const char* modelName = element.Attribute("modelName");
    if (IsGiven(modelName))
        info.modelName = modelName;
    ReadColours(element, info);

    ReadFloatAttribute(element, "scale", info.scale);
    ReadFloatAttribute(element, "collision", info.collision);
    ReadFloatAttribute(element, "hitInfluence", info.hitInfluence);
    ReadIntAttribute(element, "chance", info.chance);
    ReadIntAttribute(element, "score", info.score);
    info.scoreless = info.score == 0 ? 1 : 0;
    int32_t seeds = 0;
    ReadIntAttribute(element, "hasSplatSeeds", seeds);
    // Just the value 1 turns the seeds on; 2 or -1 counts as off.
    info.hasSplatSeeds = seeds == 1 ? 1 : 0;
    if (info.score >= critical.score)
        info.mayCrit = 0;

    const char* onSide = element.Attribute("onside");
    // Attribute names are case-sensitive in XML, so both spellings are looked up. "onside" wins
    // when it is not empty.
    if (!IsGiven(onSide))
        onSide = element.Attribute("onSide");
    info.onSide = IsTrue(onSide) ? 1 : 0;
    info.onlySprinkle = IsTrue(element.Attribute("onlySprinkle")) ? 1 : 0;
    info.noSplats = IsTrue(element.Attribute("noSplats")) ? 1 : 0;
    info.consumableItem = IsTrue(element.Attribute("consumableItem")) ? 1 : 0;
    const char* noCritical = element.Attribute("noCritical");
    // "true" clears mayCrit and other non-empty text sets it, even for a type that its colour or
    // score had ruled out.
    if (IsGiven(noCritical))
        info.mayCrit = IsTrue(noCritical) ? 0 : 1;

    // Each fact element holds a key of the text table, and the text found for it is what gets
    // stored. An element without text still adds an entry, so fact indexes follow the order of the
    // elements.
    for (const TiXmlElement* fact = element.FirstChildElement("fact"); fact != nullptr;
         fact = fact->NextSiblingElement("fact"))
        info.facts.emplace_back(LookUpText(fact->GetText()));
    ReadSoundsAndPowers(element, info);
}

void LoadSharedTextures()
{
    FruitSharedResources& shared = g_fruit.shared;
    LoadGameTexture(shared.outlines[0], "neutral_fruit_outline.tex");
    LoadGameTexture(shared.outlines[1], "outline_blue.tex");
    LoadGameTexture(shared.outlines[2], "outline_red.tex");
    // Slot 3 shares the neutral outline, so this has to come after slot 0 is loaded.
    shared.outlines[3] = shared.outlines[0];
    LoadGameTexture(shared.minus3Red, "minus_3_red.tex");
    LoadGameTexture(shared.plus3Blue, "plus_3_blue.tex");
    LoadGameTexture(shared.plus3Red, "plus_3_red.tex");
    LoadGameTexture(shared.shadow, "fruit_shadow.tex");
}

// Reads the list into a new table; false, logged with the file and line,
// when the file is missing or is not a fruit list.
bool ReadList(std::unique_ptr<FruitInfo[]>& infos, int32_t& count, CriticalSettings& critical)
{
    TiXmlDocument document;
    if (!Pelvane::XmlFile::Load(document, Fruit::kListPath))
    {
        if (document.ErrorRow() > 0)
            PELVANE_LOG_ERROR("Fruit::LoadInfo: %s line %d: %s", Fruit::kListPath, document.ErrorRow(),
                              document.ErrorDesc());
        else
            PELVANE_LOG_ERROR("Fruit::LoadInfo: %s: %s", Fruit::kListPath, document.ErrorDesc());
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "fruitInfoFile") != 0)
    {
        PELVANE_LOG_ERROR("Fruit::LoadInfo: %s line %d: the root element must be <fruitInfoFile>", Fruit::kListPath,
                          root != nullptr ? root->Row() : 1);
        return false;
    }

    // The critical settings are read ahead of the types, wherever they stand in the file, because
    // ReadFruitInfo compares each type's score with critical.score.
    if (const TiXmlElement* element = root->FirstChildElement("critical"))
        ReadCritical(*element, critical);
    if (const TiXmlElement* element = root->FirstChildElement("bomb"))
        ReadBomb(*element);

    // The first pass only counts, so that the table can be allocated once at its final size. A
    // list without types is accepted and gives a count of 0.
    count = 0;
    for (const TiXmlElement* e = root->FirstChildElement("FruitInfo"); e != nullptr;
         e = e->NextSiblingElement("FruitInfo"))
        ++count;
    infos.reset(new FruitInfo[static_cast<size_t>(count)]);
    int32_t index = 0;
    for (const TiXmlElement* e = root->FirstChildElement("FruitInfo"); e != nullptr;
         e = e->NextSiblingElement("FruitInfo"))
        ReadFruitInfo(*e, critical, infos[static_cast<size_t>(index++)]);
    return true;
}

} // namespace

// Returns true just for the call that did the loading: false means either that the list could not
// be read or that it was loaded before. The list is read into locals and handed to g_fruit only on
// success, so after a failure the tables are still empty and a later call can try again.
bool Fruit::LoadInfo()
{
    if (g_fruit.loaded)
        return false;
    ScopedProfileTimer timer("Fruit::LoadInfo");
    LoadSharedTextures();
    std::unique_ptr<FruitInfo[]> infos;
    int32_t count = 0;
    CriticalSettings critical;
    if (!ReadList(infos, count, critical))
        return false;
    g_fruit.infos = std::move(infos);
    g_fruit.count = count;
    g_fruit.critical = critical;
    // LoadModels walks infos and models side by side up to count, so all three must be in place
    // before it is called below.
    g_fruit.models.reset(new FruitModelSet[static_cast<size_t>(count)]);
    g_fruit.loaded = true;
    LoadModels();
    return true;
}

// ---------------------------------------------------------------------------
// 4. Models and shared resources (LoadModels, UnloadInfo)
// ---------------------------------------------------------------------------

namespace
{

// The "DiffuseMap" entry of the model's first material; null without one.
Pelvane::ParameterTableEntry* FindDiffuseMap(const Pelvane::Model* model)
{
    if (model == nullptr)
        return nullptr;
    for (uint32_t p = 0; p < model->GetPartCount(); ++p)
    {
        const SmartPtr<Pelvane::Mesh> part = model->GetPart(p);
        // A part can be null, and is passed over so that a later one can still supply the entry.
        if (!part)
            continue;
        for (const auto& [materialName, material] : part->GetMaterials())
        {
            // The first material with a table settles the search, whatever Find returns: later
            // materials and parts are not tried.
            if (material.table)
                return material.table->Find("DiffuseMap");
        }
    }
    return nullptr;
}

SmartPtr<Pelvane::Model> LoadModel(const AsciiString& path)
{
    SmartPtr<Pelvane::Model> model;
    Pelvane::Model::Load(model, Pelvane::ModelCache::GetInstance(), path.CStr());
    return model;
}

// "models/fruit/<base><suffix>" with the extension, lower-cased as the
// model loader reads it.
AsciiString FruitModelPath(const AsciiString& base, const char* suffix, const char* extension)
{
    // For example, the base "Apple" with "_single" and ".mmd" gives
    // "models/fruit/apple_single.mmd".
    AsciiString path("models/fruit/");
    path.Append(base);
    path.Append(suffix);
    path.Append(extension);
    return path.ToLower();
}

// One model of a type: the ".mmd" when it exists, else the ".binmodel"
// (only when that exists too, for onlyWhenFound). The "DiffuseMap" entry
// is kept when a model resulted (and, for lastPathMustExist, the path
// loaded exists).
void LoadTypeModel(FruitModelSet& set, int slot, const AsciiString& base, const char* suffix, bool onlyWhenFound,
                   bool lastPathMustExist)
{
    AsciiString path = FruitModelPath(base, suffix, ".mmd");
    bool exists = Fruit::ModelFileExists(path.CStr());
    if (!exists)
    {
        path = FruitModelPath(base, suffix, ".binmodel");
        exists = Fruit::ModelFileExists(path.CStr());
        // An optional model ends here with its slot untouched. The others go on to the loader with
        // the ".binmodel" path, even though no such file was found.
        if (onlyWhenFound && !exists)
            return;
    }
    set.models[slot] = LoadModel(path);
    if (set.models[slot] && (exists || !lastPathMustExist))
        set.diffuseMap[slot] = FindDiffuseMap(set.models[slot].Get());
}

void LoadTypeModels(const FruitInfo& info, FruitModelSet& set)
{
    if (info.modelName.IsEmpty())
        return;
    for (int n = 1; n <= 2; ++n)
    {
        // The piece files repeat the initial of the model name: "apple" has "apple_a_piece_1" and
        // "apple_a_piece_2". This is why an empty model name is turned away above.
        AsciiString suffix("_");
        suffix.AppendChar(info.modelName.CStr()[0]);
        suffix.Append("_piece_");
        suffix.AppendInt(n);
        LoadTypeModel(set, n == 1 ? FruitModelSet::Piece1 : FruitModelSet::Piece2, info.modelName, suffix.CStr(),
                      false, false);
    }
    // The whole model is the one optional model of the four; the pieces and the outline are
    // requested from the loader even when neither file exists.
    LoadTypeModel(set, FruitModelSet::Whole, info.modelName, "_single", true, true);
    LoadTypeModel(set, FruitModelSet::Outline, info.modelName, "_outline", false, true);
    // The reach is measured on the whole model, so this must follow its loading. ModelReach is
    // passed null when that slot is empty.
    set.wholeReach = ModelReach(set.models[FruitModelSet::Whole].Get());
}

// The entry only says where the texture is: the block behind it holds the texture under the
// entry's type and index. Without an entry or a block the result is a null pointer.
SmartPtr<Pelvane::Texture> TextureOf(Pelvane::ParameterTableEntry* entry)
{
    SmartPtr<Pelvane::Texture> texture;
    if (entry != nullptr && entry->block != nullptr)
        entry->block->GetTextureParameter(entry->def.type, entry->index, texture);
    return texture;
}

// The two tables are read side by side by kind, so an entry added or moved in one must be added or
// moved in the other. Kinds 0 and 3 use the same model and texture, while kind 2 has its own model
// with the texture of kind 0.
void LoadSliceFlashes(FruitSharedResources& shared)
{
    static constexpr const char* models[FruitSharedResources::SliceFlashKinds] = {
        "models/effects/slice_fx.mmd", "models/effects/slice_fx_crit.mmd", "models/effects/slice_fx_red.mmd",
        "models/effects/slice_fx.mmd"};
    static constexpr const char* textures[FruitSharedResources::SliceFlashKinds] = {
        "models/effects/textures/slash_fx.tex", "models/effects/textures/crit_slash.tex",
        "models/effects/textures/slash_fx.tex", "models/effects/textures/slash_fx.tex"};
    for (int kind = 0; kind < FruitSharedResources::SliceFlashKinds; ++kind)
    {
        shared.sliceFlashModels[kind] = LoadModel(models[kind]);
        shared.sliceFlashTextures[kind] = Pelvane::TextureManager::GetInstance().GetTexture(textures[kind]);
        Pelvane::ParameterTableEntry* entry = FindDiffuseMap(shared.sliceFlashModels[kind].Get());
        // Binds the texture from the table above to the model's diffuse map, replacing whatever
        // was set there.
        if (entry != nullptr && entry->block != nullptr)
            entry->block->SetTextureParameter(entry->def.type, entry->index, shared.sliceFlashTextures[kind]);
    }
}

} // namespace

// Runs once until UnloadInfo clears the flag. LoadInfo calls it after filling the tables, and that
// order matters: a call made before the list is read would set the flag with a count of 0, and the
// later call from LoadInfo would then load nothing.
void Fruit::LoadModels()
{
    if (g_fruit.modelsLoaded)
        return;
    g_fruit.modelsLoaded = true;
    for (int32_t i = 0; i < g_fruit.count; ++i)
        LoadTypeModels(g_fruit.infos[static_cast<size_t>(i)], g_fruit.models[static_cast<size_t>(i)]);

    FruitSharedResources& shared = g_fruit.shared;
    // The shared atlas comes from the whole model of the first type, so the order of the list
    // decides which texture it is.
    if (g_fruit.count > 0)
        shared.fruitAtlas = TextureOf(g_fruit.models[0].diffuseMap[FruitModelSet::Whole]);
    LoadGameTexture(shared.redFruitAtlas, "red_fruit_atlas.tex");
    LoadSliceFlashes(shared);
}

// The assignment frees both tables, lets go of the shared resources and clears the flags, running
// sums and fact variants, so that LoadInfo can start afresh. Pointers got earlier from
// GetInfoByIndex and GetModelSet, and texts got from GetFact, must not be used after this.
void Fruit::UnloadInfo()
{
    g_fruit = FruitTables{};
}

bool Fruit::ModelFileExists(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // The two hashes are static, so they are computed on the first call that gets this far and
    // then reused.
    static const uint32_t content = Pelvane::HashString("content", 7);
    static const uint32_t retina = Pelvane::HashString("retina", 6);
    const AsciiString normal = Pelvane::NormalisePath(AsciiString(path)).ToLower();
    const Pelvane::FileSystemRegistry& files = Pelvane::FileSystemRegistry::GetInstance();
    // One of the two is enough, and "retina" is asked only when "content" does not have the file.
    return files.Exists(normal.CStr(), content) || files.Exists(normal.CStr(), retina);
}

// Until LoadInfo has succeeded, and again after UnloadInfo, this gives the defaults of
// CriticalSettings.
const CriticalSettings& Fruit::GetCriticalSettings()
{
    return g_fruit.critical;
}

const FruitModelSet* Fruit::GetModelSet(int32_t i)
{
    if (i < 0 || i >= g_fruit.count)
        return nullptr;
    return &g_fruit.models[static_cast<size_t>(i)];
}

const FruitSharedResources& Fruit::GetSharedResources()
{
    return g_fruit.shared;
}

// ---------------------------------------------------------------------------
// 5. Lookups by index and name
// ---------------------------------------------------------------------------

namespace
{

// A random index below count - 1 from the wave generator: every type but
// the last (the super fruit). One type gives 0 and none -1; the draw is
// made either way, so the generator's sequence does not depend on the
// count.
int32_t RandomTypeBelowLast()
{
    const int32_t count = g_fruit.count;
    // With five types this is Below(4), which gives 0 to 3, so index 4 does not come up.
    const uint32_t draw = GetWaveService().GetGenerator().Below(count >= 2 ? static_cast<uint32_t>(count - 1) : 0u);
    if (count < 2)
        return count - 1;
    return static_cast<int32_t>(draw);
}

} // namespace

// Compares hashes only, and the first match in list order wins. A null or empty name is treated
// like an unknown one. Only the value 1 of randomIfMissing asks for a random type, and that
// advances the wave generator, so such a lookup affects what is drawn from it afterwards.
int32_t Fruit::FindInfoIndex(const char* name, int32_t randomIfMissing)
{
    if (IsGiven(name))
    {
        const uint32_t hash = Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
        for (int32_t i = 0; i < g_fruit.count; ++i)
        {
            if (g_fruit.infos[static_cast<size_t>(i)].nameHash == hash)
                return i;
        }
    }
    return randomIfMissing == 1 ? RandomTypeBelowLast() : -1;
}

FruitInfo* Fruit::GetInfoByIndex(int32_t i)
{
    if (i < 0 || i >= g_fruit.count)
        return nullptr;
    return &g_fruit.infos[static_cast<size_t>(i)];
}

int32_t Fruit::GetInfoCount()
{
    return g_fruit.count;
}

uint32_t Fruit::GetNameHash(int32_t i)
{
    const FruitInfo* info = GetInfoByIndex(i);
    return info != nullptr ? info->nameHash : 0;
}

const char* Fruit::GetFactTexture(int32_t i)
{
    const FruitInfo* info = GetInfoByIndex(i);
    return info != nullptr ? info->factTexture.CStr() : "";
}

Colour Fruit::GetColour(int32_t i)
{
    // One past the last type is a valid index here and means the critical colour: with five types,
    // 0 to 4 are types and 5 is the critical.
    if (i == g_fruit.count)
        return g_fruit.critical.colour;
    const FruitInfo* info = GetInfoByIndex(i);
    return info != nullptr ? info->colour : Colour::Black;
}

Colour Fruit::GetFactColour(int32_t i)
{
    const FruitInfo* info = GetInfoByIndex(i);
    return info != nullptr ? info->factColour : Colour::Black;
}

// ---------------------------------------------------------------------------
// 6. Random choice of a type (PickRandomType)
// ---------------------------------------------------------------------------

namespace
{

// Stores with each type the sum of the chances up to and including it, once over all types and
// once over those that may crit. Chances 10, 5 and 20, where the second type may not crit, give
// 10, 15, 35 and 10, 10, 30. A chance changed later through GetInfoByIndex does not update these
// sums.
void BuildRunningSums()
{
    int32_t total = 0;
    int32_t critTotal = 0;
    for (int32_t i = 0; i < g_fruit.count; ++i)
    {
        FruitInfo& info = g_fruit.infos[static_cast<size_t>(i)];
        total += info.chance;
        info.cumulativeChance = total;
        if (info.mayCrit)
            critTotal += info.chance;
        info.cumulativeCritChance = critTotal;
    }
    g_fruit.chanceTotal = total;
    g_fruit.critChanceTotal = critTotal;
}

// The first type (may-crit only, for critOnly) whose running sum exceeds
// r; -1 when none does. walk sums the chances afresh instead of reading
// the stored sums.
int32_t FirstAbove(uint32_t r, bool critOnly, bool walk)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < g_fruit.count; ++i)
    {
        const FruitInfo& info = g_fruit.infos[static_cast<size_t>(i)];
        // A type that may not crit merely repeats the crit sum of the types before it, so it is
        // skipped as a candidate.
        if (critOnly && !info.mayCrit)
            continue;
        sum += info.chance;
        const int64_t running = walk ? sum : (critOnly ? info.cumulativeCritChance : info.cumulativeChance);
        // With the sums 10, 15 and 35, a draw of 12 passes the first type and picks the second.
        // The comparison is strict because draws start at 0: the first type then owns exactly the
        // ten values 0 to 9, and a type with chance 0 owns none.
        if (running > static_cast<int64_t>(r))
            return i;
    }
    return -1;
}

} // namespace

int32_t Fruit::PickRandomType(int32_t mode)
{
    // A total below 1 doubles as the mark for sums not built yet, so a list whose chances add up
    // to 0 is summed again on each call.
    if (g_fruit.chanceTotal < 1)
        BuildRunningSums();
    WaveService& waves = GetWaveService();
    const bool critOnly = waves.CriticalChanceExceedsHalf();
    const int32_t total = critOnly ? g_fruit.critChanceTotal : g_fruit.chanceTotal;
    if (total >= 1)
    {
        const uint32_t r = waves.GetGenerator().Below(static_cast<uint32_t>(total));
        // Mode 0 adds up the chances as they are now, and other modes use the stored sums. The
        // draw itself is made below the stored total in both cases.
        const int32_t type = FirstAbove(r, critOnly, mode == 0);
        if (type >= 0)
            return type;
    }
    // Reached when the total is below 1, or when the sums no longer rise above the draw, for
    // instance in mode 0 after a chance was lowered; the generator is then drawn from a second
    // time. Unlike the weighted pick, this ignores the chances and mayCrit, and leaves out the
    // last type.
    return RandomTypeBelowLast();
}

// ---------------------------------------------------------------------------
// 7. Fruit facts (GetFact)
// ---------------------------------------------------------------------------

namespace
{

// The variants whose facts are their plain type's.
void FindFactVariants()
{
    if (g_fruit.variantsFound)
        return;
    g_fruit.variantsFound = true;
    static constexpr const char* pairs[3][2] = {
        {"power_peach", "peach"}, {"super_strawberry", "strawberry"}, {"apple_red", "apple"}};
    for (int i = 0; i < 3; ++i)
    {
        // The 0 makes a missing name give -1 instead of a random type, and keeps the lookup from
        // drawing on the wave generator.
        g_fruit.variantFrom[i] = Fruit::FindInfoIndex(pairs[i][0], 0);
        g_fruit.variantTo[i] = Fruit::FindInfoIndex(pairs[i][1], 0);
    }
}

// A random or given type, held to every type but the last, shown as its
// plain type.
int32_t FactType(int32_t type)
{
    const int32_t count = g_fruit.count;
    if (type < 0)
        type = static_cast<int32_t>(Pelvane::RandomGenerator::Global().Below(static_cast<uint32_t>(count)));
    // The count must be at least 2, or the upper end would lie below the lower one; GetFact checks
    // this before it calls. With five types a draw or argument of 4 becomes 3.
    type = std::clamp(type, 0, count - 2);
    for (int i = 0; i < 3; ++i)
    {
        // When the plain type is not in the list, the variant is shown as itself.
        if (type == g_fruit.variantFrom[i] && g_fruit.variantTo[i] >= 0)
            return g_fruit.variantTo[i];
    }
    return type;
}

// The first type below the last, as FactType shows it, that has facts;
// -1 when none has.
int32_t FirstTypeWithFacts()
{
    for (int32_t i = 0; i < g_fruit.count - 1; ++i)
    {
        const int32_t type = FactType(i);
        if (g_fruit.infos[static_cast<size_t>(type)].GetFactCount() > 0)
            return type;
    }
    return -1;
}

} // namespace

// A negative type asks for a random one, and a negative factIndex asks for the type's next fact in
// turn. Only in the latter case is another type tried when the first has no facts; with a given
// index the answer is then an empty text, and both out values stay -1. The returned text belongs
// to the fruit table and lasts no longer than it does.
const char* Fruit::GetFact(int32_t& outType, int32_t& outFactIndex, int32_t type, int32_t factIndex)
{
    outType = -1;
    outFactIndex = -1;
    // The last type is never shown: with fewer than two there is nothing.
    if (g_fruit.count < 2)
        return "";
    FindFactVariants();

    type = FactType(type);
    if (factIndex < 0)
    {
        // A type without facts: another random one, a few times, then the
        // first that has facts.
        for (int draw = 0; draw < kFactTypeDraws && g_fruit.infos[static_cast<size_t>(type)].GetFactCount() == 0;
             ++draw)
            type = FactType(-1);
        // The draws can all miss, so a scan in list order settles it. Its -1 has to be caught
        // before type is used as an index below.
        if (g_fruit.infos[static_cast<size_t>(type)].GetFactCount() == 0)
            type = FirstTypeWithFacts();
        if (type < 0)
            return "";
    }
    const FruitInfo& info = g_fruit.infos[static_cast<size_t>(type)];
    const int32_t factCount = info.GetFactCount();
    if (factCount == 0)
        return "";
    outType = type;

    if (factIndex < 0)
    {
        const AsciiString counter = WithSuffix(info.name, "_facts");
        AddSaveCounter("facts", 1);
        AddSaveCounter(counter.CStr(), 1);
        // The counter is raised before it is read, so the number of earlier showings is one less.
        // With three facts, counter values 1, 2, 3 and 4 give the indexes 0, 1, 2 and 0 again.
        const int64_t shown = static_cast<int64_t>(ReadSaveCounter(counter.CStr())) - 1;
        // The % operator keeps the sign of its left side, so the count is added and the remainder
        // taken again: a shown of -1 with three facts gives 2, not -1.
        factIndex = static_cast<int32_t>((shown % factCount + factCount) % factCount);
    }
    // A given index past the end is held at the last fact instead of wrapping round.
    factIndex = std::clamp(factIndex, 0, factCount - 1);
    outFactIndex = factIndex;

    // Entries marked as no fact are passed over, wrapping at the end: starting from 2 with three
    // facts, the order is 2, 0, 1. Each entry is looked at once, so the loop ends even when none
    // qualifies.
    for (int32_t step = 0; step < factCount; ++step)
    {
        const AsciiString& fact = info.facts[static_cast<size_t>((factIndex + step) % factCount)];
        if (std::strcmp(fact.CStr(), kInvalidFact) != 0)
            return fact.CStr();
    }
    return "";
}
