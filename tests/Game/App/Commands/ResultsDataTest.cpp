// The built data holds everything the results screens, the flying coins and
// the store's items name: the particle effects of the coins, stars and
// fireworks and of each blade, the results' and equip sounds and each
// blade's sounds, the menu music, the item icons, locks, trails, heads and
// backgrounds, and each fruit's fact picture.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

// The folder of the built data, given by the build as a macro. Every path in the test starts from
// it.
const std::filesystem::path kData = KIVASTOREL_DATA_DIR;

// Fills a document of the caller's instead of returning one, because the ASSERT macros only work
// in a function that returns void.
void Load(TiXmlDocument& document, const std::filesystem::path& path)
{
    ASSERT_TRUE(document.LoadFile(path.string().c_str())) << path << ": " << document.ErrorDesc();
    ASSERT_NE(document.RootElement(), nullptr) << path;
}

// Used where names differ from the data only in case. The characters go through unsigned char
// because tolower is undefined for negative values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The names of the "sound" children of a blade's sound set, and its loop.
void AddSounds(const TiXmlElement* set, std::vector<std::string>& sounds)
{
    // A blade may lack any of its sound sets, so the result of FirstChildElement can be passed in
    // unchecked.
    if (set == nullptr)
        return;
    if (const char* loop = set->Attribute("loop"))
        sounds.emplace_back(loop);
    for (const TiXmlElement* s = set->FirstChildElement("sound"); s != nullptr; s = s->NextSiblingElement("sound"))
        if (s->GetText() != nullptr)
            sounds.emplace_back(s->GetText());
}

// Collects names first and checks them last. The three lists start with fixed names and grow from
// the item list and the fruit list; the final loops use EXPECT, so one run reports every missing
// name instead of stopping at the first.
TEST(ResultsData, EveryEffectSoundAndPictureTheResultsAndTheItemsNameIsBuilt)
{
    std::vector<std::string> effects = {"coin_fly",    "coin_collect",      "bonus_star_trail", "bonus_star_impact",
                                        "impact_fx",   "bonus_mode_fx_red", "arcade_confetti",  "bonus_starfruit_trail"};
    // Sound names are written in mixed case but looked up in lower case: "Bonus-drum-roll" needs
    // bonus-drum-roll.ogg. Texture names are used exactly as written.
    std::vector<std::string> sounds = {"Bonus-drum-roll", "popup-1",      "achievement",           "equip-new-sword",
                                       "equip-new-wallpaper", "equip-unlock", "Bonus-Firework-Explode"};
    std::vector<std::string> textures = {"locked_premium_content.tex", "locked_stroke.tex"};

    TiXmlDocument items;
    Load(items, kData / "Config/itemList.xml");
    int blades = 0;
    int backgrounds = 0;
    for (const TiXmlElement* item = items.RootElement()->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item"))
    {
        const std::string type = item->Attribute("type") != nullptr ? item->Attribute("type") : "";
        const std::string texture = item->Attribute("texture") != nullptr ? item->Attribute("texture") : "";
        // Adds the item's name to any failure inside this loop, which would otherwise not tell
        // which item was at fault.
        SCOPED_TRACE(item->Attribute("name"));
        ASSERT_FALSE(texture.empty());
        if (type == "BACKGROUND")
        {
            ++backgrounds;
            // A background needs two pictures: for a texture "x", the icon item_x.tex and the
            // background x.tex itself.
            textures.push_back("item_" + texture + ".tex");
            textures.push_back(texture + ".tex");
            continue;
        }
        // Only two item types are known here, so a new type in the list fails until this test
        // learns what it needs.
        ASSERT_EQ(type, "SLASH_MODIFIER");
        ++blades;
        textures.push_back(texture + ".tex");
        const TiXmlElement* look = item->FirstChildElement("slashModInfo");
        // A blade without this element names no effects, trail, head or sounds, so its icon is all
        // that is checked.
        if (look == nullptr)
            continue;
        for (const char* effect : {"particles", "contact_particles", "release_particles"})
            if (const char* name = look->Attribute(effect))
                effects.emplace_back(name);
        if (const char* trail = look->Attribute("texture"))
            textures.push_back(std::string(trail) + ".tex");
        if (const TiXmlElement* head = look->FirstChildElement("head"); head != nullptr && head->Attribute("texture"))
            textures.push_back(std::string(head->Attribute("texture")) + ".tex");
        for (const char* set : {"swipeSounds", "impactSounds", "comboSounds"})
            AddSounds(look->FirstChildElement(set), sounds);
    }
    // Without these minimums an empty list would pass, as there would be nothing to look for.
    EXPECT_GE(blades, 2);
    EXPECT_GE(backgrounds, 2);

    TiXmlDocument fruit;
    Load(fruit, kData / "Config/fruitlist.xml");
    int facts = 0;
    // A stack of elements still to visit, in place of recursion: factTexture is found at any
    // depth, and the order of visits does not matter.
    std::vector<const TiXmlElement*> open{fruit.RootElement()};
    while (!open.empty())
    {
        const TiXmlElement* e = open.back();
        open.pop_back();
        if (const char* picture = e->Attribute("factTexture"))
        {
            textures.emplace_back(picture);
            ++facts;
        }
        for (const TiXmlElement* c = e->FirstChildElement(); c != nullptr; c = c->NextSiblingElement())
            open.push_back(c);
    }
    EXPECT_GT(facts, 0);

    TiXmlDocument particles;
    Load(particles, kData / "particles/particles.xml");
    // Emitter names are lowered here and effect names below, so the two match whatever their case.
    // In a set the count is 0 or 1.
    std::set<std::string> emitters;
    for (const TiXmlElement* e = particles.RootElement()->FirstChildElement("body")->FirstChildElement("emitter");
         e != nullptr; e = e->NextSiblingElement("emitter"))
        emitters.insert(Lower(e->Attribute("name")));

    for (const std::string& effect : effects)
        EXPECT_EQ(emitters.count(Lower(effect)), 1u) << "no particle effect " << effect;
    for (const std::string& sound : sounds)
        EXPECT_TRUE(std::filesystem::exists(kData / "sound" / (Lower(sound) + ".ogg"))) << "no sound " << sound;
    for (const std::string& texture : textures)
        EXPECT_TRUE(std::filesystem::exists(kData / "textures" / texture)) << "no texture " << texture;
    EXPECT_TRUE(std::filesystem::exists(kData / "music/menu.ogg")) << "no menu music";
}

} // namespace
