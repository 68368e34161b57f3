// The Config files the start-up reads, as the game's data folder holds
// them: each parses, has its root element and the attributes its readers
// need, names no real address (empty or this machine) and holds no key.
// They are read through the engine's files, as the game reads them, so the
// combo checker's path with its backslash is found too.
#include "Game/App/Startup/GameStartup.h"
#include "Game/App/Startup/StartupServices.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

class ConfigData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* data = new NativeFileSystem();
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(data, HashString("data", 4), 0);
    }
    void TearDown() override { FileSystemRegistry::GetInstance().UnmountAll(); }

    // The file's text through the mounted file systems; empty when missing.
    static std::string Read(const char* path)
    {
        File file(path);
        if (!file.Load())
            return std::string();
        return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    }

    // The parsed document of a Config file, checked for its root.
    static void Parse(const char* path, const char* root, TiXmlDocument& document)
    {
        const std::string text = Read(path);
        ASSERT_FALSE(text.empty()) << path << " is missing or empty";
        document.Parse(text.c_str());
        ASSERT_FALSE(document.Error()) << path << ": " << document.ErrorDesc();
        ASSERT_NE(document.RootElement(), nullptr) << path;
        ASSERT_STREQ(document.RootElement()->Value(), root) << path;
    }
};

// Every element under root (itself included), depth first.
void Walk(const TiXmlElement* element, const std::function<void(const TiXmlElement&)>& visit)
{
    visit(*element);
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        Walk(child, visit);
}

// Whether an attribute's name says it holds an address or a secret.
bool IsAddress(const std::string& name)
{
    return name == "uri" || name == "url";
}

bool IsSecretName(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("key") != std::string::npos || name.find("secret") != std::string::npos ||
           name == "appid" || name == "app_id";
}

// No address outside this machine and no key or secret in the document.
void ExpectNothingPrivate(const char* path, const TiXmlDocument& document)
{
    Walk(document.RootElement(), [path](const TiXmlElement& e) {
        const std::string element = e.Value();
        // A key mapping's keys are numbers of the push payload, not secrets;
        // the ad networks' app keys (custom data of the ad mediation) name
        // the game to the networks, as a store's application id does.
        if (element == "keyMapping" || element == "customData")
            return;
        for (const TiXmlAttribute* a = e.FirstAttribute(); a != nullptr; a = a->Next())
        {
            const std::string name = a->Name();
            const std::string value = a->Value();
            // An analytic parameter's "key" is the parameter's name.
            if (element == "param" && name == "key")
                continue;
            // A named setting ("providerSetting" id, value) or an element
            // whose only job is a value ("app_key" value) counts by its name.
            const std::string what = name == "value" ? (e.Attribute("id") != nullptr ? e.Attribute("id") : element)
                                                     : name;
            if (IsAddress(name) || (name == "value" && element == "url"))
            {
                EXPECT_TRUE(value.empty() || value.rfind("http://127.0.0.1", 0) == 0)
                    << path << ": <" << element << " " << name << "=\"" << value << "\">";
            }
            // The prize network's product key names the game to it, as a
            // product id does; its product secret is a key-store item.
            if (IsSecretName(what) && name != "id" && what != "PRODUCT_KEY")
            {
                EXPECT_TRUE(value.empty()) << path << ": <" << element << " " << name << "=\"" << value << "\">";
            }
        }
    });
}

TEST_F(ConfigData, DebugSettingsHoldOnlyCommentedKeys)
{
    const std::string text = Read("Config/debugSettings.cfg");
    ASSERT_FALSE(text.empty());
    std::istringstream lines(text);
    int keys = 0;
    for (std::string line; std::getline(lines, line);)
    {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos)
            continue;
        EXPECT_EQ(line.compare(start, 2, "//"), 0) << "a line that sets a key: " << line;
        if (line.find('=') != std::string::npos)
            ++keys;
    }
    EXPECT_GT(keys, 0) << "no commented key to switch on";
}

// Each setting is given once: a second line of the same key would silently
// win over the first, whose comment then tells of the wrong value.
TEST_F(ConfigData, SettingsGiveEachKeyOnce)
{
    const std::string text = Read("Config/settings.cfg");
    ASSERT_FALSE(text.empty());
    std::istringstream lines(text);
    std::set<std::string> keys;
    for (std::string line; std::getline(lines, line);)
    {
        const size_t start = line.find_first_not_of(" \t\r");
        const size_t equals = line.find('=');
        if (start == std::string::npos || line.compare(start, 2, "//") == 0 || equals == std::string::npos)
            continue;
        std::string key = line.substr(start, equals - start);
        key.erase(key.find_last_not_of(" \t") + 1);
        EXPECT_TRUE(keys.insert(key).second) << key << " is set twice";
    }
    EXPECT_GT(keys.size(), 20u);
}

TEST_F(ConfigData, SocialNetworkSettingsNameProvidersAndHoldNoSecret)
{
    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(Parse("Config/socialnetworks.xml", "socialNetworkProviderSettings", document));
    const TiXmlElement* providers = document.RootElement()->FirstChildElement("providers");
    ASSERT_NE(providers, nullptr);
    int count = 0;
    for (const TiXmlElement* p = providers->FirstChildElement("provider"); p != nullptr;
         p = p->NextSiblingElement("provider"), ++count)
    {
        EXPECT_NE(p->Attribute("id"), nullptr);
        for (const TiXmlElement* block = p->FirstChildElement("providerSettings"); block != nullptr;
             block = block->NextSiblingElement("providerSettings"))
            for (const TiXmlElement* s = block->FirstChildElement("providerSetting"); s != nullptr;
                 s = s->NextSiblingElement("providerSetting"))
            {
                EXPECT_NE(s->Attribute("id"), nullptr);
                EXPECT_NE(s->Attribute("value"), nullptr);
            }
    }
    EXPECT_GT(count, 0);
    ExpectNothingPrivate("Config/socialnetworks.xml", document);
}

TEST_F(ConfigData, EveryProviderBuilderHasItsServiceFile)
{
    TiXmlDocument manager;
    ASSERT_NO_FATAL_FAILURE(Parse("Config/Services/ServiceManager.xml", "serviceManager", manager));
    for (const TiXmlElement* d = manager.RootElement()->FirstChildElement("filterDefine"); d != nullptr;
         d = d->NextSiblingElement("filterDefine"))
    {
        EXPECT_NE(d->Attribute("name"), nullptr);
        EXPECT_NE(d->Attribute("value"), nullptr);
    }
    // The builders the start-up registers on a device that has them all.
    struct NameRecorder : ServiceManagerSetup
    {
        void RegisterProvider(const char* builderName) override { names.push_back(builderName); }
        std::vector<std::string> names;
    };
    NameRecorder recorder;
    SetServiceManagerSetup(&recorder);
    RegisterProviderBuilders("iPad 2");
    SetServiceManagerSetup(nullptr);
    ASSERT_EQ(recorder.names.size(), 9u);
    for (const std::string& name : recorder.names)
    {
        const std::string path = "Config/Services/" + name + ".xml";
        TiXmlDocument document;
        ASSERT_NO_FATAL_FAILURE(Parse(path.c_str(), "provider", document));
        ExpectNothingPrivate(path.c_str(), document);
    }
}

TEST_F(ConfigData, PowerUpListNamesEveryPowerAndEffect)
{
    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(Parse("Config/poweruplist.xml", "powerInfoFile", document));
    int powers = 0;
    for (const TiXmlElement* p = document.RootElement()->FirstChildElement("power"); p != nullptr;
         p = p->NextSiblingElement("power"), ++powers)
        EXPECT_NE(p->Attribute("name"), nullptr);
    EXPECT_GT(powers, 0);
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement("effect"); e != nullptr;
         e = e->NextSiblingElement("effect"))
        EXPECT_NE(e->Attribute("name"), nullptr) << "a top-level effect without a name is never used";
}

TEST_F(ConfigData, ComboCheckerIsFoundByItsBackslashPathAndNamesEveryCode)
{
    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(Parse("Config\\comboChecker.xml", "combo_checker", document));
    const std::set<std::string> codes = {
        "3_FRUIT",        "4_FRUIT",       "5_FRUIT",       "6_FRUIT",         "ALL_DIFFERENT", "7_FRUIT_PLUS",
        "ALL_APPLES",     "ALL_ORANGES",   "ALL_PINEAPPLES", "ALL_WATERMELONS", "ALL_KIWIS",     "ALL_MANGOES",
        "ALL_STRAWBERRIES", "ALL_PEARS",   "ALL_BANANAS",   "ALL_LIMES",       "ALL_LEMONS",    "ALL_COCONUTS",
        "ALL_PEACHES",    "ALL_PASSIONFRUITS", "ALPHABETICAL", "FULLHOUSE",     "2_PAIR",        "3_OF_A_KIND",
        "4_OF_A_KIND",    "PATTERN"};
    std::set<std::string> seen;
    for (const TiXmlElement* c = document.RootElement()->FirstChildElement("combo"); c != nullptr;
         c = c->NextSiblingElement("combo"))
    {
        const char* name = c->Attribute("name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(codes.count(name), 1u) << name << " is no combination code";
        int reward = 0;
        EXPECT_EQ(c->QueryIntAttribute("reward", &reward), TIXML_SUCCESS) << name;
        for (const TiXmlElement* t = c->FirstChildElement("texture"); t != nullptr; t = t->NextSiblingElement("texture"))
            EXPECT_NE(t->Attribute("string"), nullptr) << name;
        seen.insert(name);
    }
    EXPECT_EQ(seen, codes);
}

TEST_F(ConfigData, ConsumablesNameTheFourAndTheirRules)
{
    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(Parse("Config/Consumables.xml", "consumables", document));
    std::set<std::string> names;
    for (const TiXmlElement* c = document.RootElement()->FirstChildElement("consumable"); c != nullptr;
         c = c->NextSiblingElement("consumable"))
    {
        ASSERT_NE(c->Attribute("name"), nullptr);
        names.insert(c->Attribute("name"));
        for (const TiXmlElement* d = c->FirstChildElement("distribution"); d != nullptr;
             d = d->NextSiblingElement("distribution"))
            EXPECT_NE(d->Attribute("name"), nullptr) << c->Attribute("name");
    }
    EXPECT_EQ(names, (std::set<std::string>{"bombdeflect", "berryblast", "peachtime", "starfruit"}));
}

TEST_F(ConfigData, ItemListHasADefaultBladeAndBackground)
{
    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(Parse("Config/itemList.xml", "itemManagerFile", document));
    // Each item's product is a blade (10000) or a background (20000) of the
    // catalogue, of its own type.
    TiXmlDocument catalogue;
    ASSERT_NO_FATAL_FAILURE(Parse("Config/catalogue.xml", "catalogue", catalogue));
    std::map<std::string, std::string> categories;
    std::map<std::string, std::string> costs;
    for (const TiXmlElement* p = catalogue.RootElement()->FirstChildElement("product"); p != nullptr;
         p = p->NextSiblingElement("product"))
    {
        if (p->Attribute("catalogueId") != nullptr && p->Attribute("categoryId") != nullptr)
            categories[p->Attribute("catalogueId")] = p->Attribute("categoryId");
        if (p->Attribute("catalogueId") != nullptr && p->Attribute("cost") != nullptr)
            costs[p->Attribute("catalogueId")] = p->Attribute("cost");
    }
    std::set<std::string> types;
    for (const TiXmlElement* item = document.RootElement()->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item"))
    {
        EXPECT_NE(item->Attribute("name"), nullptr);
        const char* id = item->Attribute("iap_id");
        const char* type = item->Attribute("type");
        ASSERT_NE(id, nullptr);
        ASSERT_NE(type, nullptr);
        const std::string expected = std::string(type) == "SLASH_MODIFIER" ? "10000" : "20000";
        EXPECT_TRUE(std::string(type) == "SLASH_MODIFIER" || std::string(type) == "BACKGROUND") << type;
        EXPECT_EQ(categories[id], expected) << id;
        // An item without requirements is given to every player: only a
        // free product may lack them.
        if (item->FirstChildElement("requirements") == nullptr)
        {
            EXPECT_EQ(costs[id], "0") << id << " is sold but would be given away";
        }
        types.insert(type);
    }
    EXPECT_EQ(types, (std::set<std::string>{"SLASH_MODIFIER", "BACKGROUND"}));
    // The first blade is free: no requirements.
    EXPECT_EQ(document.RootElement()->FirstChildElement("item")->FirstChildElement("requirements"), nullptr);
}

} // namespace
