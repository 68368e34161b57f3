// The game's screens as the build compiles them: every screen loads through
// the UI manager; each has the components, of the right kinds, and the
// animations that the game's code reaches by path; and their command scripts
// carry the game's flow: a menu fruit starts its mode, the HUD's game over
// brings the results, the results' fruit retry or go back to the title menu,
// the pause button pauses. The flow is checked twice: in the scripts as
// written, and by playing the animations on the running UI manager.
#include "Game/App/Components/ComponentKVMenuButton.h"
#include "Game/App/Components/ComponentSliderTexture.h"
#include "Game/App/Commands/StoreCommands.h"
#include "Services/UI/ComponentAdvertisingSpace.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/App/Commands/GameUICommands.h"
#include "Game/Menus/Lists/ListDataSource.h"
#include "Game/Menus/Merch/LorrikCartDataSource.h"
#include "Game/Toy/ComponentConveyorBelt.h"
#include "Game/Toy/ComponentKobbletonButton.h"
#include "Game/Session/Core/GameWork.h"
#include "Services/Store/CatalogueFile.h"
#include "Services/Store/ProductCatalogue.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Documents/StringTable.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/Scripts/UICommandCall.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/RegisterComponentCreators.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using KestUI::Component;
using Pelvane::AsciiString;
using Strings = std::vector<std::string>;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// "Name(first, second)" for each call of a script, as the game's call record
// writes them.
Strings CallsOf(const KestUI::CommandScript& script)
{
    Strings calls;
    for (uint32_t i = 0; i < script.GetCallCount(); ++i)
    {
        const KestUI::UICommandCall& call = script.GetCall(i);
        if (call.IsEmpty())
            continue;
        std::string line = call.GetName().CStr();
        line += '(';
        const auto& arguments = call.GetArguments();
        for (size_t a = 0; a < arguments.size(); ++a)
            line += (a == 0 ? "" : ", ") + std::string(arguments[a].CStr());
        calls.push_back(line + ')');
    }
    return calls;
}

bool Contains(const Strings& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

std::string Join(const Strings& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += call + "; ";
    return text;
}

// The UI manager started from the game's UI project over the source data
// (definitions, project) and the build's data (the compiled screens), with
// the UI's and the menu fruit button's creators and the game's commands. No GL context:
// nothing here draws, and a menu fruit button finds no object manager to
// make its fruit with.
class GameScreensDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, false);
            registry.Mount(fs, 0, static_cast<int32_t>(10 + mounts.size()));
            mounts.push_back(fs);
        }
        KestUI::UIProjectConfig config;
        ASSERT_EQ(KestUI::UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        KestUI::UIManager::AddComponentRegistrar(&RegisterMenuButtonCreator);
        KestUI::UIManager::AddComponentRegistrar(&RegisterSliderTextureCreator);
        KestUI::UIManager::AddComponentRegistrar(&RegisterConveyorBeltCreator);
        KestUI::UIManager::AddComponentRegistrar(&RegisterKobbletonButtonCreator);
        KestUI::UIManager::AddComponentRegistrar(&Pelvane::RegisterAdvertisingSpaceCreator);
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        manager.SetProjection(480.0f, 320.0f);
        RegisterGameUICommands(manager);
        GetGameCallRecord().Clear();
    }

    void TearDown() override
    {
        manager.Shutdown();
        for (Pelvane::IFileSystem* fs : mounts)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
    }

    KestUI::ComponentScreen* Load(const char* name)
    {
        KestUI::ComponentScreen* screen = manager.DisplayScreen(name);
        EXPECT_NE(screen, nullptr) << name << " does not load";
        return screen;
    }

    Component* Find(const std::string& path) { return manager.FindComponent(path.c_str()); }

    // The calls of a component's named event.
    Strings EventCalls(const std::string& path, const char* event)
    {
        Component* component = Find(path);
        EXPECT_NE(component, nullptr) << path;
        if (component == nullptr)
            return {};
        const KestUI::ComponentEventBase* found = component->FindEvent(AsciiString(event));
        EXPECT_NE(found, nullptr) << path << " has no " << event;
        return found != nullptr ? CallsOf(*found) : Strings{};
    }

    // The calls of the last event keyframe of a component's animation, and
    // whether that keyframe is where the animation ends.
    Strings LastEventCalls(const std::string& path, const char* animation, bool* atEnd = nullptr)
    {
        Component* component = Find(path);
        EXPECT_NE(component, nullptr) << path;
        const KestUI::UIAnimation* found = component != nullptr ? component->FindAnimation(AsciiString(animation)) : nullptr;
        EXPECT_NE(found, nullptr) << path << " has no " << animation;
        if (found == nullptr || found->GetEventKeyframeCount() == 0)
            return {};
        const KestUI::UIAnimation::EventKeyframe* last = &found->GetEventKeyframe(0);
        for (uint32_t i = 1; i < found->GetEventKeyframeCount(); ++i)
        {
            if (found->GetEventKeyframe(i).time >= last->time)
                last = &found->GetEventKeyframe(i);
        }
        if (atEnd != nullptr)
            *atEnd = last->time == found->GetDurationMilliseconds();
        return CallsOf(last->script);
    }

    // The calls of the event keyframe at the start of a component's
    // animation.
    Strings FirstEventCalls(const std::string& path, const char* animation)
    {
        Component* component = Find(path);
        const KestUI::UIAnimation* found = component != nullptr ? component->FindAnimation(AsciiString(animation)) : nullptr;
        EXPECT_NE(found, nullptr) << path << " has no " << animation;
        for (uint32_t i = 0; found != nullptr && i < found->GetEventKeyframeCount(); ++i)
            if (found->GetEventKeyframe(i).time == 0)
                return CallsOf(found->GetEventKeyframe(i).script);
        return {};
    }

    void Frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame)
            manager.Update(kFrame);
    }

    bool Shown(const char* name)
    {
        Component* screen = manager.FindComponent(name);
        return screen != nullptr && screen->IsEnabled();
    }

    static bool BoolProperty(Component* component, const char* name)
    {
        auto* property = static_cast<KestUI::TypedComponentProperty<bool>*>(
            component->GetPropertyList(KestUI::UIPT_bool).Find(name));
        return property != nullptr && property->GetValue();
    }

    std::vector<Pelvane::IFileSystem*> mounts;
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
};

const char* const kHuds[] = {
    "ingameHudClassicScreen",       "ingameHudCasinoScreen",
    "ingameHudArcadeScreen",        "ingameHudZenScreen",
    "ingameHudMultiLocalZenScreen", "ingameHudMultiLocalClassicScreen",
    "ingameHudOnlineScreen",        "ingameHudVSKobbletonScreen",
};

} // namespace

// Every screen written for the game is compiled into the build's screen
// folder and loads; the set includes every name the game's code shows.
TEST_F(GameScreensDataTest, EveryScreenLoads)
{
    Strings written;
    for (const auto& entry : std::filesystem::directory_iterator(PELVANE_SOURCE_DIR "/Data/screens"))
    {
        if (entry.path().extension() == ".xml")
            written.push_back(entry.path().stem().string());
    }
    Strings needed = {"mainscreen",    "topBar",        "TLsupport",         "TLinterstitial", "effectsScreen",
                      "pauseScreen",   "resultsScreen", "arcadeBoardScreen", "multiOnlineEnd",
                      "lorrikScreen",  "dojoScreen",    "multiLocalEnd"};
    needed.insert(needed.end(), std::begin(kHuds), std::end(kHuds));
    for (const std::string& name : needed)
        EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name << " is not written";
    for (const std::string& name : written)
    {
        KestUI::ComponentScreen* screen = Load(name.c_str());
        if (screen != nullptr)
        {
            EXPECT_EQ(std::string(screen->GetName().CStr()), name);
            // The scene draws UI layers 0, 1 and 3 to 5: a screen on any
            // other is enabled, takes touches and is never seen.
            const int32_t layer = screen->GetLayer();
            EXPECT_TRUE(layer == 0 || layer == 1 || (layer >= 3 && layer <= 5))
                << name << " is on layer " << layer << ", which is never drawn";
        }
    }
}

// A property the screen reader does not know is dropped without a word: every
// property a screen sets or animates must be one its component's type
// defines (through its bases).
TEST_F(GameScreensDataTest, EveryPropertyIsOneTheTypeDefines)
{
    int checked = 0;
    std::function<void(const TiXmlElement*, const std::string&)> walk = [&](const TiXmlElement* element,
                                                                           const std::string& where) {
        const char* type = element->Attribute("type");
        const std::string typeName = std::string(element->Value()) == "screen" ? "ComponentScreen"
                                     : type != nullptr                         ? type
                                                                               : "";
        const KestUI::ComponentDefinition* definition = manager.GetComponentDefinition(typeName.c_str());
        const char* id = element->Attribute("Id");
        const std::string here = where + "." + (id != nullptr ? id : "?");
        ASSERT_NE(definition, nullptr) << here << ": no definition of " << typeName;
        auto check = [&](const char* property, const TiXmlElement* at) {
            ASSERT_NE(property, nullptr) << here << " line " << at->Row();
            EXPECT_NE(definition->FindPropertyDefinition(AsciiString(property), nullptr), nullptr)
                << here << " line " << at->Row() << ": " << typeName << " has no property " << property;
            ++checked;
        };
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            const std::string tag = child->Value();
            if (tag == "property")
                check(child->Attribute("name"), child);
            else if (tag == "animation")
                for (const TiXmlElement* key = child->FirstChildElement("keyframe"); key != nullptr;
                     key = key->NextSiblingElement("keyframe"))
                    for (const TiXmlElement* value = key->FirstChildElement("keyframeValue"); value != nullptr;
                         value = value->NextSiblingElement("keyframeValue"))
                        check(value->Attribute("property"), value);
            else if (tag == "component")
                walk(child, here);
        }
    };
    for (const auto& entry : std::filesystem::directory_iterator(PELVANE_SOURCE_DIR "/Data/screens"))
    {
        if (entry.path().extension() != ".xml")
            continue;
        TiXmlDocument document(entry.path().c_str());
        ASSERT_TRUE(document.LoadFile()) << entry.path();
        walk(document.RootElement(), entry.path().filename().string());
    }
    EXPECT_GT(checked, 100);
}

// Every label a screen shows comes from the game's string table: a text
// component with "localiseText" names a key the table holds with an English
// text, and shows that text through the UI manager; a text component
// without it shows no words of its own (numbers, "{0}" templates and the
// like only).
TEST_F(GameScreensDataTest, EveryLabelIsAKeyOfTheTableWithAnEnglishText)
{
    Pelvane::StringTable table;
    ASSERT_TRUE(table.Load("KivastorelMobile", "english_us"));
    manager.SetDefaultStringTable(&table);
    struct Label
    {
        std::string path;
        std::string key;
    };
    std::vector<Label> labels;
    std::function<void(const TiXmlElement*, const std::string&)> walk = [&](const TiXmlElement* element,
                                                                           const std::string& path) {
        const char* type = element->Attribute("type");
        const bool isText = type != nullptr && std::string(type).starts_with("ComponentText") &&
                            std::string(type) != "ComponentTexture";
        std::string text;
        bool localised = false;
        for (const TiXmlElement* p = element->FirstChildElement("property"); p != nullptr;
             p = p->NextSiblingElement("property"))
        {
            const std::string name = p->Attribute("name") != nullptr ? p->Attribute("name") : "";
            const char* value = p->Attribute("value") != nullptr ? p->Attribute("value") : "";
            if (name == "text")
                text = value;
            else if (name == "localiseText")
                localised = std::string(value) == "True";
        }
        const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
        if (isText && localised)
        {
            labels.push_back({path, text});
        }
        else if (isText)
        {
            EXPECT_TRUE(std::none_of(text.begin(), text.end(), isLetter))
                << path << " shows \"" << text << "\" that is not from the table";
        }
        for (const TiXmlElement* child = element->FirstChildElement("component"); child != nullptr;
             child = child->NextSiblingElement("component"))
            walk(child, path + "." + (child->Attribute("Id") != nullptr ? child->Attribute("Id") : "?"));
    };
    for (const auto& entry : std::filesystem::directory_iterator(PELVANE_SOURCE_DIR "/Data/screens"))
    {
        if (entry.path().extension() != ".xml")
            continue;
        TiXmlDocument document(entry.path().c_str());
        ASSERT_TRUE(document.LoadFile()) << entry.path();
        walk(document.RootElement(), entry.path().stem().string());
    }
    // The title, the HUDs, the pause, the results, the bonus board, the
    // versus end and the unlock banner.
    EXPECT_GE(labels.size(), 30u);

    for (const Label& label : labels)
    {
        SCOPED_TRACE(label.path);
        const Pelvane::StringTableKey* entry = table.FindKey(label.key.c_str());
        ASSERT_NE(entry, nullptr) << label.key << " is not in the table";
        const char* english = table.GetText(entry->textIndex);
        ASSERT_NE(english, nullptr);
        EXPECT_STRNE(english, "");
        Load(label.path.substr(0, label.path.find('.')).c_str());
        Component* component = Find(label.path);
        ASSERT_NE(component, nullptr);
        ASSERT_TRUE(KestUI::IsOfType(component->GetComponentType(), KestUI::ComponentTypes::ComponentText.GetId()));
        EXPECT_EQ(static_cast<KestUI::ComponentText*>(component)->GetDisplayText(), english);
    }
    manager.SetDefaultStringTable(nullptr);
}

// The components the game's code reaches by path, with the kind it needs of
// each, and the animations it plays on them.
TEST_F(GameScreensDataTest, PathsAndAnimationsTheGameNames)
{
    enum Kind
    {
        Any,
        Text,
        Texture,
        Button,
        Toggle,
        MenuButton,
        Belt,
    };
    struct Case
    {
        const char* path;
        Kind kind;
        std::vector<const char*> animations;
    };
    std::vector<Case> cases = {
        {"mainscreen", Any, {"animateIn", "animateOut"}},
        {"mainscreen.classicMode.menuButton", MenuButton, {"animateIn", "animateInQuick", "FruitButtonSliced"}},
        {"mainscreen.arcadeMode.menuButton", MenuButton, {"animateIn"}},
        {"mainscreen.zenMode.menuButton", MenuButton, {"animateIn"}},
        {"mainscreen.classicMode.ringBacking", Texture, {}},
        {"mainscreen.classicMode", Any, {"animateOut"}},
        {"mainscreen.buttons.soundToggle", Toggle, {}},
        {"mainscreen.buttons.musicToggle", Toggle, {}},
        {"mainscreen.newsButton", Button, {"newsButtonIn", "newsButtonOut"}},
        {"mainscreen.newsButton.notificationIcon", Any, {}},
        {"topBar", Any, {"animateIn", "animateOut", "animateOutPauseScreen", "animateOutDelay", "awardCurrency"}},
        {"topBar.unlockBanner", Any, {"dropInAchievement", "dropInSwag"}},
        {"topBar.starfruitBar.starfruitCounter.starfruitButton", Button, {}},
        {"topBar.starfruitBar.freeStarfruit_Button", Button, {}},
        {"TLsupport", Any, {}},
        // The online service's advert: the game hooks its close button.
        {"TLsupport.FullScreenAd", Any, {}},
        {"TLsupport.FullScreenAd.CloseAdButton", Button, {}},
        {"TLinterstitial.BannerAd", Any, {}},
        {"effectsScreen.tuteHand", Texture, {"moveHand", "Stop", "wait10Seconds", "fadeHand"}},
        {"pauseScreen", Any, {"animateIn", "animateOut"}},
        {"pauseScreen.music_soundButtons.soundButton", Toggle, {}},
        {"pauseScreen.music_soundButtons.musicButton", Toggle, {}},
        {"resultsScreen", Any, {"animateIn", "animateOut"}},
        {"resultsScreen.scoreSide.score.newBest", Any, {}},
        {"resultsScreen.scoreSide.score.socialButton", Any, {}},
        {"resultsScreen.infoBox.classicFruitFact.fruit", Texture, {}},
        {"resultsScreen.infoBox.classicFruitFact.fruitFactHeader", Any, {}},
        {"resultsScreen.infoBox.arcadeResults.fruitFactHeader", Any, {}},
        {"resultsScreen.infoBox.zenFruitPoker.fruitFactHeader", Any, {}},
        {"resultsScreen", Any, {"starfruitCounterComplete", "animateInBonus"}},
        {"resultsScreen.scoreSide.starFruit", Any, {"flyStarfruit", "addBonus"}},
        {"resultsScreen.scoreSide.starFruit.icon", Texture, {"coinLoop"}},
        {"resultsScreen.scoreSide.starFruit.starfruitText", Text, {}},
        {"resultsScreen.infoBox", Any, {"startDrumRoll", "prizeFanfare", "resetPrizeProgressBar"}},
        {"resultsScreen.infoBox.buttons", Any, {}},
        {"resultsScreen.infoBox.buttons.prev", Button, {}},
        {"resultsScreen.infoBox.buttons.next", Button, {}},
        {"resultsScreen.infoBox.classicFruitFact", Any, {"displayBoard"}},
        {"resultsScreen.infoBox.arcadeResults", Any, {"displayBoard"}},
        {"resultsScreen.infoBox.zenFruitPoker", Any, {"displayBoard"}},
        {"resultsScreen.infoBox.zenFruitPoker.fruitSticker", Text, {"animateIn"}},
        {"resultsScreen.infoBox.zenFruitPoker.bestComboHeader", Any, {}},
        {"resultsScreen.infoBox.zenFruitPoker.noComboHeader", Any, {}},
        {"resultsScreen.infoBox.zenFruitPoker.noComboText", Any, {"animateIn"}},
        {"resultsScreen.infoBox.zenFruitPoker.noComboLeftStar", Any, {"animateIn"}},
        {"resultsScreen.infoBox.zenFruitPoker.noComboRightStar", Any, {"animateIn"}},
        {"resultsScreen.infoBox.leaderboardsBest", Any,
         {"displayBoard", "leaderboardsOffline", "leaderboardsLoadStart", "leaderboardsOnline", "leaderboardsNoFriends"}},
        {"resultsScreen.infoBox.leaderboardsWeekly", Any,
         {"displayBoard", "leaderboardsOffline", "leaderboardsLoadStart", "leaderboardsOnline", "leaderboardsNoFriends"}},
        {"resultsScreen.infoBox.prizeRewards", Any, {"displayBoard"}},
        {"resultsScreen.infoBox.prizeRewards.progressBar", Any, {}},
        {"resultsScreen.infoBox.offerUpsell", Any, {"displayBoard"}},
        {"resultsScreen.infoBox.offerUpsell.offersButton", Button, {}},
        {"resultsScreen.infoBox.offerUpsell.giftContainer.offerText2", Text, {}},
        {"resultsScreen.infoBox.offerUpsell.giftContainer.giftIcon", Texture, {}},
        // The location offers: every component their code reaches.
        {"mainscreen.offersButton", Button, {"animateIn"}},
        {"offers.gameBacking", Any, {"animateIn", "animateOut"}},
        {"offers.map", Any, {"animateIn"}},
        {"offers.map.mapBoard.map", Texture, {}},
        {"offers.map.backButton", Button, {}},
        {"offers.map.helpLocateButtons.locateButton", Button, {}},
        {"offers.map.placenameBacking.powerUpPlaceText.placename", Text, {}},
        {"offers.map.placenameBacking.powerUpPlaceText.address", Text, {}},
        {"offers.reward", Any, {"animateIn", "animateOut"}},
        {"offers.reward.backing.rewardBox.youveScoredMessage.offerText2", Text, {}},
        {"offers.reward.backing.placename", Text, {}},
        {"offers.reward.backing.rewardBox.giftContainer.rewardLogo", Texture, {}},
        {"offers.reward.backing.sponsor.sponsorLogo", Texture, {}},
        {"offers.reward.backing.offersButton", Button, {}},
        {"offers.offer", Any, {"animateIn"}},
        {"offers.offer.offerGroup.offerLogoBacking.offerLogo", Texture, {}},
        {"offers.offer.rightHandSide.placename", Text, {}},
        {"offers.offer.rightHandSide.sponsor.sponsorLogo", Texture, {}},
        {"offers.offer.rightHandSide.doneButton", Button, {}},
        {"topBar.starfruitBar.starfruitCounter.starfruitButton", Button, {}},
        {"topBar", Any, {"animateIn", "animateOutDelay", "awardCurrency", "awardBombs", "awardBerries", "awardPeaches"}},
        {"resultsScreen.retry.menuButton", MenuButton, {"animateIn", "animateInQuick"}},
        {"resultsScreen.quit.menuButton", MenuButton, {"animateIn", "animateInQuick"}},
        {"arcadeBoardScreen", Any, {"animateIn", "animateOut", "total_score_appear"}},
        {"arcadeBoardScreen.BoardScreen.Icon_Area.Icon_Top", Texture, {}},
        {"arcadeBoardScreen.BoardScreen.Icon_Area.Icon_Middle", Texture, {}},
        {"arcadeBoardScreen.BoardScreen.Icon_Area.Icon_Bottom", Texture, {}},
        {"arcadeBoardScreen.BoardScreen.Total_Area.Total_Number", Text, {}},
        {"multiOnlineEnd", Any, {"animateIn", "animateOut", "rematchRequested", "opponentDisconnected"}},
        {"multiOnlineEnd.notice.rematchText", Text, {"noticeIn", "noticeOut"}},
        {"multiOnlineEnd.notice.leftText", Text, {"noticeIn"}},
        {"multiOnlineTutorial", Any, {"animateIn", "animateOut"}},
        {"multiOnlineTutorial.panel.title", Text, {}},
        {"multiOnlineEnd.leftSide.socialButton", Any, {}},
        {"multiOnlineEnd.retry.menuButton", MenuButton, {"animateIn"}},
        {"ingameHudArcadeScreen.down", Any, {"showGameOver"}},
        {"ingameHudOnlineScreen", Any, {"waitingAnimateIn", "waitingAnimateOut", "startGameReady", "startGameGo"}},
        {"ingameHudOnlineScreen.startWords.ready", Text, {"startGameReady"}},
        {"ingameHudOnlineScreen.startWords.go", Text, {"startGameGo"}},
        {"ingameHudOnlineScreen.middle", Any, {"RedWinning", "BlueWinning"}},
        {"ingameHudOnlineScreen.middle.leader", Any, {}},
        {"ingameHudOnlineScreen.timer.timeText", Text, {}},
        {"lorrikScreen", Any, {"animateIn", "refreshSelected_Item", "refreshSelected_Category", "priceIn"}},
        {"lorrikScreen.topSection.cost", Text, {}},
        {"dojoScreen", Any, {"animateIn"}},
        {"multiLocalEnd", Any, {"animateIn", "animateIn_Kobbleton", "animateOut", "animateOutToMenu"}},
        {"multiLocalEnd.panel.redScore", Text, {}},
        {"multiLocalEnd.panel.blueScore", Text, {}},
        {"multiLocalEnd.panel.redWins", Text, {"showWinner"}},
        {"multiLocalEnd.panel.blueWins", Text, {"showWinner"}},
        {"multiLocalEnd.panel.draw", Text, {"showWinner"}},
        {"multiLocalEnd.retry.menuButton", MenuButton, {"animateIn"}},
        {"multiLocalEnd.quit.menuButton", MenuButton, {"animateIn"}},
        // Every animation the belt mode plays on the toy game's HUD.
        {"ingameHudVSKobbletonScreen",
         Any,
         {"redClassic", "blueClassic", "speedUp", "showGameOver", "hideGameOver", "animateIn", "animateOut",
          "fingerInput", "animateInConveyorBeltBlue", "animateInConveyorBeltRed", "animateOutConveyorBeltBlue",
          "animateOutConveyorBeltRed", "useBlueSenseiAnimateIn", "useRedSenseiAnimateIn", "kobbletonUnlocked"}},
        {"ingameHudVSKobbletonScreen.belt", Belt, {}},
    };
    for (int i = 1; i <= 4; ++i)
    {
        static std::vector<std::string> counterPaths;
        counterPaths.push_back("topBar.starfruitBar.powerupCounter_ResultsScreen.powerUp" + std::to_string(i));
        cases.push_back({counterPaths.back().c_str(), Any, {"reset", "animateZero"}});
    }
    for (int i = 1; i <= 10; ++i)
    {
        static std::vector<std::string> iconPaths;
        iconPaths.reserve(10);
        iconPaths.push_back("resultsScreen.infoBox.zenFruitPoker.zenFruit.fruitIcon" + std::to_string(i));
        cases.push_back({iconPaths.back().c_str(), Texture, {"animateIn"}});
    }
    // Every HUD: its own animations, the score text and the pause button.
    static std::vector<std::string> hudPaths;
    hudPaths.reserve(64);
    auto add = [&](const std::string& path, Kind kind, std::vector<const char*> animations) {
        hudPaths.push_back(path);
        cases.push_back({hudPaths.back().c_str(), kind, std::move(animations)});
    };
    for (const char* hud : kHuds)
    {
        const std::string h(hud);
        add(h, Any, {"animateIn", "showGameOver", "hideGameOver"});
        add(h + ".pauseButton", Button, {});
        const bool versus = h.find("Multi") != std::string::npos || h.find("VS") != std::string::npos ||
                            h.find("Online") != std::string::npos;
        if (!versus)
        {
            add(h + ".top.leftSide.scoreNumber", Text, {});
            add(h + ".top.leftSide.fruitIcon", Any, {"getFruit"});
            add(h + ".top.leftSide.bestScoreText", Text, {"changeColour", "resetColour"});
            add(h + ".top.leftSide.bestScoreValue", Text, {});
        }
        else
        {
            for (const char* score : {"redScore", "redScore_0", "blueScore", "blueScore_0"})
                add(h + ".middle." + score, Text, {});
        }
    }
    // The miss crosses of the modes that count misses, the time texts of
    // the timed ones.
    for (const char* hud : {"ingameHudClassicScreen", "ingameHudCasinoScreen"})
        for (const char* cross : {"cross1", "cross2", "cross3"})
            add(std::string(hud) + ".top.rightSide.crosses." + cross, Any, {"cross", "uncross"});
    for (const char* hud : {"ingameHudMultiLocalClassicScreen", "ingameHudVSKobbletonScreen"})
        for (const char* player : {"redPlayer", "bluePlayer"})
            for (const char* cross : {"cross1", "cross2", "cross3"})
                add(std::string(hud) + "." + player + ".crosses." + cross, Any, {"cross", "uncross"});
    for (const char* hud : {"ingameHudArcadeScreen", "ingameHudZenScreen"})
        add(std::string(hud) + ".top.rightSide.timeText", Text, {});
    for (const char* player : {"redPlayer", "bluePlayer"})
        add(std::string("ingameHudMultiLocalZenScreen.") + player + ".timeText", Text, {});
    // The versus HUD's bomb launchers and lead slider, the arcade meters and
    // the versus games' menu.
    for (const char* player : {"redPlayer", "bluePlayer"})
    {
        const std::string launcher = std::string("ingameHudMultiLocalClassicScreen.") + player + ".deplyBombs.";
        add(launcher + "bombButton", Button, {"bombs", "noBombs"});
        add(launcher + "bombMeterFill", Texture, {});
        add(launcher + "bombCount", Text, {});
    }
    add("ingameHudMultiLocalZenScreen.middle.slider", Texture, {});
    add("ingameHudOnlineScreen.middle.slider", Texture, {});
    for (int slot = 1; slot <= 3; ++slot)
    {
        const std::string path = "ingameHudArcadeScreen.top.arcadeTop.powerup" + std::to_string(slot);
        add(path, Texture, {});
        add(path + ".text", Text, {});
    }
    add("mainscreen.versusMode.menuButton", MenuButton, {"animateIn", "animateInQuick", "dismiss"});
    add("mainscreen.versusMode", Any, {"animateOut", "dismiss"});
    add("modeScreen", Any, {"animateIn", "animateOut", "animateOutToMenu"});
    add("modeScreen.backButton", Button, {});
    for (const char* choice : {"vsClassic", "vsZen", "vsOnline"})
    {
        add(std::string("modeScreen.") + choice + ".menuButton", MenuButton, {"animateIn", "dismiss"});
        add(std::string("modeScreen.") + choice, Any, {"animateOut", "dismiss"});
    }

    for (const char* screen : {"mainscreen", "topBar", "TLsupport", "TLinterstitial", "effectsScreen", "pauseScreen",
                               "resultsScreen", "arcadeBoardScreen", "multiOnlineEnd", "multiOnlineTutorial",
                               "lorrikScreen", "dojoScreen", "modeScreen", "multiLocalEnd", "offers"})
        Load(screen);
    for (const char* hud : kHuds)
        Load(hud);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Component* component = Find(c.path);
        ASSERT_NE(component, nullptr);
        const uint32_t type = component->GetComponentType()->GetId();
        switch (c.kind)
        {
        case Text:
            EXPECT_TRUE(KestUI::IsOfType(component->GetComponentType(), KestUI::ComponentTypes::ComponentText.GetId()));
            break;
        case Texture:
            EXPECT_TRUE(
                KestUI::IsOfType(component->GetComponentType(), KestUI::ComponentTypes::ComponentTexture.GetId()));
            break;
        case Button:
            EXPECT_TRUE(KestUI::IsOfType(component->GetComponentType(), KestUI::ComponentTypes::ComponentButton.GetId()));
            break;
        case Toggle:
            EXPECT_TRUE(KestUI::IsOfType(component->GetComponentType(),
                                         KestUI::ComponentTypes::ComponentButtonToggle.GetId()));
            break;
        case MenuButton:
            EXPECT_EQ(type, 1054u);
            EXPECT_NE(dynamic_cast<ComponentKVMenuButton*>(component), nullptr);
            break;
        case Belt:
            EXPECT_EQ(type, 1058u);
            EXPECT_NE(dynamic_cast<ComponentConveyorBelt*>(component), nullptr);
            break;
        case Any:
            break;
        }
        for (const char* animation : c.animations)
            EXPECT_TRUE(component->HasAnimation(AsciiString(animation))) << "no animation " << animation;
    }
}

// The flow as the scripts say it: each menu fruit starts its mode, the
// results' fruit retry or quit (and quitting brings the title menu back once
// the results have gone),
// every HUD's game over ends by bringing what follows, and the pause screen
// resumes or quits.
// The online HUD's lead slider: a slider texture that reaches its end at a
// lead of 500 points, in the middle when the scores are level.
TEST_F(GameScreensDataTest, TheOnlineLeadSliderSpansFiveHundredPoints)
{
    Load("ingameHudOnlineScreen");
    auto* slider = dynamic_cast<ComponentSliderTexture*>(Find("ingameHudOnlineScreen.middle.slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetGameScale(), 500);
    EXPECT_FLOAT_EQ(slider->GetScalePos(), 0.5f);
    EXPECT_LT(slider->GetPositionStart().x, slider->GetPositionEnd().x) << "player 1's lead slides it to the left";
}

TEST_F(GameScreensDataTest, ScriptsCarryTheFlow)
{
    for (const char* screen :
         {"mainscreen", "pauseScreen", "resultsScreen", "arcadeBoardScreen", "multiOnlineEnd", "multiOnlineTutorial",
          "modeScreen", "multiLocalEnd"})
        Load(screen);
    for (const char* hud : kHuds)
        Load(hud);

    struct Case
    {
        std::string path;
        Strings calls; // each must be in the script, in this order
    };
    const Case sliced[] = {
        {"mainscreen.classicMode.menuButton", {"StartGame(CLASSIC)"}},
        {"mainscreen.arcadeMode.menuButton", {"StartGame(ARCADE)"}},
        {"mainscreen.zenMode.menuButton", {"StartGame(ZEN)"}},
        {"mainscreen.versusMode.menuButton",
         {"ShowScreen(modeScreen, true, animateIn)", "PlayAnimation(parentscreen, animateOut, false)"}},
        {"modeScreen.vsClassic.menuButton", {"StartGame(VS_CLASSIC)", "PlayAnimation(parentscreen, animateOut, false)"}},
        {"modeScreen.vsZen.menuButton", {"StartGame(VS_ZEN)", "PlayAnimation(parentscreen, animateOut, false)"}},
        {"modeScreen.vsOnline.menuButton", {"ExternalLink(P2PMatchMaker)"}},
        {"resultsScreen.retry.menuButton", {"StartGame(RETRY)"}},
        {"resultsScreen.quit.menuButton", {"StartGame(QUIT)", "PlayAnimation(parentscreen, animateOutToMenu, false)"}},
        {"multiOnlineEnd.retry.menuButton", {"StartGame(RETRY)"}},
        {"multiOnlineEnd.quit.menuButton", {"StartGame(QUIT)", "PlayAnimation(parentscreen, animateOutToMenu, false)"}},
        {"multiLocalEnd.retry.menuButton",
         {"PlayAnimation(parentscreen.quit, dismiss)", "PlayAnimation(parentscreen, animateOut, false)",
          "StartGame(RETRY)"}},
        {"multiLocalEnd.quit.menuButton",
         {"PlayAnimation(parentscreen.retry, dismiss)", "StartGame(QUIT)",
          "PlayAnimation(parentscreen, animateOutToMenu, false)"}},
    };
    for (const Case& c : sliced)
    {
        const Strings calls = EventCalls(c.path, "OnSliced");
        auto at = calls.begin();
        for (const std::string& call : c.calls)
        {
            at = std::find(at, calls.end(), call);
            EXPECT_NE(at, calls.end()) << c.path << " lacks " << call << " in order: " << Join(calls);
        }
    }
    // The toy's button starts the toy game either way it is unlocked, and
    // takes the title menu and its fruit away as a menu fruit does.
    const struct
    {
        const char* event;
        const char* unlock;
    } unlocks[] = {{"OnKobbletonToyUnlockTriggered", "Kobbleton(unlock, toy)"},
                   {"OnKobbletonFingerUnlockTriggered", "Kobbleton(unlock, finger)"}};
    for (const auto& [event, unlock] : unlocks)
    {
        const Strings calls = EventCalls("mainscreen.toyButton", event);
        auto at = calls.begin();
        for (const char* call : {unlock, "PlayAnimation(parentscreen.classicMode, dismiss)",
                                 "PlayAnimation(topBar, animateOut)", "StartGame(VS_KOBBLETON)",
                                 "PlayAnimation(parentscreen, animateOut, false)"})
        {
            at = std::find(at, calls.end(), call);
            EXPECT_NE(at, calls.end()) << event << " lacks " << call << " in order: " << Join(calls);
        }
        for (const char* fruit : {"arcadeMode", "zenMode", "versusMode"})
            EXPECT_TRUE(Contains(calls, std::string("PlayAnimation(parentscreen.") + fruit + ", dismiss)"))
                << event << " leaves the " << fruit << " fruit: " << Join(calls);
    }
    // The title menu's ways to the shop, the toy store and the extras take
    // every fruit away with it, the versus fruit too.
    for (const char* out : {"animateOutToShop", "animateOutToMerch", "animateOutToExtras"})
        for (const char* fruit : {"classicMode", "arcadeMode", "zenMode", "versusMode"})
            EXPECT_TRUE(
                Contains(FirstEventCalls("mainscreen", out), std::string("PlayAnimation(this.") + fruit + ", dismiss)"))
                << out << " leaves the " << fruit << " fruit";
    // The versus games' back button goes to the title menu.
    EXPECT_EQ(EventCalls("modeScreen.backButton", "OnButtonPressed"),
              (Strings{"PlayAnimation(parentscreen, animateOutToMenu, false)"}));
    // The other modes' fruit are not started by a fruit of one mode.
    EXPECT_FALSE(Contains(EventCalls("mainscreen.classicMode.menuButton", "OnSliced"), "StartGame(ZEN)"));
    // Each bomb button throws at the other half: red pays for side 2.
    EXPECT_EQ(EventCalls("ingameHudMultiLocalClassicScreen.redPlayer.deplyBombs.bombButton", "OnButtonPressed"),
              (Strings{"Versus(launchBomb, 2)"}));
    EXPECT_EQ(EventCalls("ingameHudMultiLocalClassicScreen.bluePlayer.deplyBombs.bombButton", "OnButtonPressed"),
              (Strings{"Versus(launchBomb, 1)"}));

    struct End
    {
        std::string path;
        const char* animation;
        std::string call;
    };
    std::vector<End> ends;
    for (const char* hud : kHuds)
    {
        const std::string h(hud);
        // The toy game's turns end as its mode says, which waits for the
        // words to go.
        // The others show the full-screen ad, which brings the results.
        const char* next = h == "ingameHudArcadeScreen"        ? "ShowScreen(arcadeBoardScreen, true, animateIn)"
                           : h == "ingameHudOnlineScreen"      ? "ShowScreen(multiOnlineEnd, true, animateIn)"
                           : h == "ingameHudVSKobbletonScreen" ? "PlayAnimation(this, hideGameOver, false)"
                                                               : "ExternalLink(ShowAd)";
        // The online match's end screen follows its decision, which hides
        // the HUD.
        ends.push_back({h, h == "ingameHudOnlineScreen" ? "hideGameOver" : "showGameOver", next});
    }
    ends.push_back({"arcadeBoardScreen", "animateOut", "ShowScreen(resultsScreen, true, animateIn)"});
    // Leaving for the title menu brings it back once the screen has gone.
    ends.push_back({"resultsScreen", "animateOutToMenu", "ShowScreen(mainscreen, true, animateIn)"});
    ends.push_back({"multiOnlineEnd", "animateOutToMenu", "ShowScreen(mainscreen, true, animateIn)"});
    ends.push_back({"multiLocalEnd", "animateOutToMenu", "ShowScreen(mainscreen, true, animateIn)"});
    ends.push_back({"multiLocalEnd", "animateOut", "RemoveScreen(this)"});
    ends.push_back({"modeScreen", "animateOutToMenu", "ShowScreen(mainscreen, true, animateIn)"});
    // The online how-to goes once the start control has played it out.
    ends.push_back({"multiOnlineTutorial", "animateOut", "RemoveScreen(this)"});
    for (const End& e : ends)
    {
        bool atEnd = false;
        const Strings calls = LastEventCalls(e.path, e.animation, &atEnd);
        EXPECT_TRUE(Contains(calls, e.call)) << e.path << " " << e.animation << ": " << Join(calls);
        EXPECT_TRUE(atEnd) << e.path << " " << e.animation << " goes on after its last event";
    }

    for (const char* hud : kHuds)
    {
        const Strings calls = EventCalls(std::string(hud) + ".pauseButton", "OnButtonPressed");
        EXPECT_EQ(calls, (Strings{"PauseGame(true)", "ShowScreen(pauseScreen, true, animateIn)"})) << hud;
    }
    EXPECT_TRUE(Contains(EventCalls("pauseScreen.panel.resume.button", "OnButtonPressed"), "PauseGame(false)"));
    const Strings quit = EventCalls("pauseScreen.panel.quit.button", "OnButtonPressed");
    EXPECT_TRUE(Contains(quit, "StartGame(QUIT)")) << Join(quit);
    EXPECT_TRUE(Contains(quit, "ShowScreen(mainscreen, true, animateIn)")) << Join(quit);
    EXPECT_EQ(EventCalls("mainscreen.buttons.soundToggle", "OnCheckChangedEvent"), Strings{"GameOption(ToggleSound)"});
    EXPECT_EQ(EventCalls("mainscreen.buttons.musicToggle", "OnCheckChangedEvent"), Strings{"GameOption(ToggleMusic)"});
    EXPECT_EQ(EventCalls("pauseScreen.music_soundButtons.soundButton", "OnCheckChangedEvent"),
              Strings{"GameOption(ToggleSound)"});
}

// Each sound and music switch shows the setting's variable as its screen
// loads (the saved setting, read at start-up), whatever its markup's own
// "checked" says; a switch shown checked the other way round would need two
// taps to change anything.
TEST_F(GameScreensDataTest, SwitchesShowTheSettingsWhenTheirScreensLoad)
{
    for (const bool soundOn : {false, true})
    {
        SCOPED_TRACE(soundOn ? "sound on, music off" : "sound off, music on");
        const Pelvane::RegisteredVarHandle<bool> sound("soundEnabled", soundOn);
        const Pelvane::RegisteredVarHandle<bool> music("musicEnabled", !soundOn);
        Load("mainscreen");
        Load("pauseScreen");
        const struct
        {
            const char* path;
            bool on;
        } switches[] = {
            {"mainscreen.buttons.soundToggle", soundOn},
            {"mainscreen.buttons.musicToggle", !soundOn},
            {"pauseScreen.music_soundButtons.soundButton", soundOn},
            {"pauseScreen.music_soundButtons.musicButton", !soundOn},
        };
        for (const auto& s : switches)
        {
            Component* toggle = Find(s.path);
            ASSERT_NE(toggle, nullptr) << s.path;
            EXPECT_EQ(BoolProperty(toggle, "checked"), s.on) << s.path;
            Component* on = Find(std::string(s.path) + ".enabledTexture");
            Component* off = Find(std::string(s.path) + ".disabledTexture");
            ASSERT_TRUE(on != nullptr && off != nullptr) << s.path;
            EXPECT_EQ(on->GetEnabledValue(), s.on) << s.path << ": the picture shown";
            EXPECT_EQ(off->GetEnabledValue(), !s.on) << s.path << ": the picture shown";
        }
        manager.RemoveScreen("mainscreen");
        manager.RemoveScreen("pauseScreen");
        Frames(kFrame);
    }
}

// The music: the title menu and the results start the menu loop as they
// come in, every game's HUD the game loop.
TEST_F(GameScreensDataTest, ScreensStartTheirMusicAsTheyComeIn)
{
    std::vector<std::pair<std::string, std::string>> screens = {{"mainscreen", "Music(menu)"},
                                                                {"resultsScreen", "Music(menu)"}};
    for (const char* hud : kHuds)
        screens.emplace_back(hud, "Music(background)");
    for (const auto& [name, call] : screens)
    {
        Load(name.c_str());
        const KestUI::UIAnimation* in = Find(name)->FindAnimation(AsciiString("animateIn"));
        ASSERT_NE(in, nullptr) << name;
        Strings calls;
        for (uint32_t i = 0; i < in->GetEventKeyframeCount(); ++i)
            if (in->GetEventKeyframe(i).time == 0)
                calls = CallsOf(in->GetEventKeyframe(i).script);
        EXPECT_TRUE(Contains(calls, call)) << name << ": " << Join(calls);
    }
}

// The title menu's "animateIn", played on the screen alone as the game's
// screen helper plays it, brings every menu fruit button to full size and
// only then lets it take cuts: a button that never switched its input on
// would leave its fruit uncuttable.
TEST_F(GameScreensDataTest, MenuFruitTakeCutsOnceTheMenuHasComeIn)
{
    KestUI::ComponentScreen* screen = Load("mainscreen");
    ASSERT_NE(screen, nullptr);
    Frames(0.1f);
    const char* const buttons[] = {"mainscreen.classicMode.menuButton", "mainscreen.arcadeMode.menuButton",
                                   "mainscreen.zenMode.menuButton"};
    for (const char* path : buttons)
        EXPECT_FALSE(BoolProperty(Find(path), "inputEnabled")) << path << " takes cuts before the menu came in";

    screen->PlayAnimation(AsciiString("animateIn"), false);
    Frames(0.05f);
    for (const char* path : buttons)
        EXPECT_FALSE(BoolProperty(Find(path), "inputEnabled")) << path << " takes cuts while growing";
    Frames(1.5f);
    for (const char* path : buttons)
    {
        SCOPED_TRACE(path);
        Component* button = Find(path);
        EXPECT_TRUE(BoolProperty(button, "inputEnabled"));
        auto* scale = static_cast<KestUI::Vector3Property*>(button->FindProperty(AsciiString("scale")));
        ASSERT_NE(scale, nullptr);
        EXPECT_FLOAT_EQ(scale->GetValue().x, 0.5f);
    }
}

// A HUD's "showGameOver", played with its descendants as the end-of-game
// controller plays it, runs for a while (the controller waits on it), then
// shows the full-screen ad, which (with no ad service) shows "resultsScreen"
// at once, and hides the HUD; the results' "animateIn" brings its fruit in.
TEST_F(GameScreensDataTest, GameOverBringsTheResults)
{
    InstallStoreCommands();
    KestUI::ComponentScreen* hud = Load("ingameHudClassicScreen");
    ASSERT_NE(hud, nullptr);
    hud->PlayAnimation(AsciiString("animateIn"), false);
    Frames(0.6f);
    EXPECT_FALSE(Shown("resultsScreen"));

    hud->PlayAnimation(AsciiString("showGameOver"), true);
    Frames(0.5f);
    EXPECT_GT(hud->GetAnimationTimeRemaining(AsciiString("showGameOver"), true), 1.0f);
    EXPECT_FALSE(Shown("resultsScreen"));
    EXPECT_TRUE(BoolProperty(Find("ingameHudClassicScreen.gameOver"), "visible"));

    // Generous: the words, then the results; waits on the screen itself.
    for (int frame = 0; frame < 600 && !Shown("resultsScreen"); ++frame)
        manager.Update(kFrame);
    EXPECT_TRUE(Shown("resultsScreen"));
    Frames(1.5f);
    EXPECT_TRUE(BoolProperty(Find("resultsScreen.retry.menuButton"), "inputEnabled"));
    EXPECT_TRUE(BoolProperty(Find("resultsScreen.quit.menuButton"), "inputEnabled"));
    EXPECT_FALSE(hud->IsEnabled());
    RemoveStoreCommands();
}

// Slicing the results' "MENU" fruit (its "OnSliced" raised as the button
// raises it) leaves the game and takes the results away, and then brings the
// title menu in, its fruit taking cuts once in.
TEST_F(GameScreensDataTest, TheMenuFruitOfTheResultsGoesBackToTheTitleMenu)
{
    KestUI::ComponentScreen* results = Load("resultsScreen");
    ASSERT_NE(results, nullptr);
    results->PlayAnimation(AsciiString("animateIn"), false);
    Frames(1.5f);

    auto* quit = dynamic_cast<ComponentKVMenuButton*>(Find("resultsScreen.quit.menuButton"));
    ASSERT_NE(quit, nullptr);
    quit->onSlicedEvent.Raise(quit);
    const auto& calls = GetGameCallRecord().GetCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StartGame(QUIT)"), calls.end());
    EXPECT_FALSE(Shown("mainscreen")) << "the title menu comes over the leaving results";

    for (int frame = 0; frame < 600 && manager.FindComponent("resultsScreen") != nullptr; ++frame)
        manager.Update(kFrame);
    EXPECT_EQ(manager.FindComponent("resultsScreen"), nullptr);
    EXPECT_TRUE(Shown("mainscreen"));
    Frames(1.0f);
    EXPECT_TRUE(BoolProperty(Find("mainscreen.classicMode.menuButton"), "inputEnabled"));
}

// The title menu's shop button brings the shop in over the leaving menu; the
// shop links its list to the item source "SwagLink" as it comes in, with
// every part the source fills where the source looks for it; its back
// button lets the source go and brings the title menu back.
TEST_F(GameScreensDataTest, TheShopOpensFromTheTitleMenuWithItsListLinkedAndGoesBack)
{
    KestUI::ComponentScreen* menu = Load("mainscreen");
    ASSERT_NE(menu, nullptr);
    menu->PlayAnimation(AsciiString("animateIn"), false);
    Frames(1.0f);

    auto* shopButton = dynamic_cast<KestUI::ComponentButton*>(Find("mainscreen.shopButton"));
    ASSERT_NE(shopButton, nullptr);
    bool handled = false;
    shopButton->onButtonPressedEvent.Raise(shopButton, handled);
    for (int frame = 0; frame < 600 && manager.FindComponent("mainscreen") != nullptr; ++frame)
        manager.Update(kFrame);
    EXPECT_EQ(manager.FindComponent("mainscreen"), nullptr);
    ASSERT_TRUE(Shown("senseiScreen"));
    Frames(0.1f);

    ListDataSource* source = FindDataSource(AsciiString("SwagLink"));
    ASSERT_NE(source, nullptr);
    KestUI::ComponentSwipie* list = source->FindList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(source->IsFilled());
    Component* itemTemplate = list->FindComponent(AsciiString("SwipiePageTemplate.itemTemplate"));
    ASSERT_NE(itemTemplate, nullptr);
    for (const char* part : {"itemName", "itemCategory", "itemIcon", "saleSticker"})
        EXPECT_NE(itemTemplate->FindChild(AsciiString(part)), nullptr) << part;
    EXPECT_NE(itemTemplate->FindComponent(AsciiString("saleSticker.stickerText")), nullptr);
    for (const char* animation : {"newItemIn", "newItemOut", "saleItemOut", "saleItemIn"})
        EXPECT_NE(itemTemplate->FindAnimation(AsciiString(animation)), nullptr) << animation;
    Component* title = Find("senseiScreen.rightSide.rightBack.description.titleText");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->IsOfType(&KestUI::ComponentTypes::ComponentText));
    // The buy button buys and equips through the store's command.
    EXPECT_TRUE(Contains(EventCalls("senseiScreen.rightSide.buyButton", "OnButtonPressed"), "ItemManager(buy)"));

    auto* back = dynamic_cast<KestUI::ComponentButton*>(Find("senseiScreen.backButton"));
    ASSERT_NE(back, nullptr);
    back->onButtonPressedEvent.Raise(back, handled);
    for (int frame = 0; frame < 600 && manager.FindComponent("senseiScreen") != nullptr; ++frame)
        manager.Update(kFrame);
    EXPECT_EQ(manager.FindComponent("senseiScreen"), nullptr);
    EXPECT_EQ(FindDataSource(AsciiString("SwagLink")), nullptr);
    EXPECT_TRUE(Shown("mainscreen"));
    DestroyAllDataSources();
}

TEST_F(GameScreensDataTest, TheGiftCartOpensFromTheShopWalksItsPagesAndGoesBack)
{
    Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
    catalogue.Clear();
    ASSERT_TRUE(Pelvane::CatalogueFile::Load(Pelvane::CatalogueFile::kPath, catalogue, catalogue.GetWallet()));
    CreateLorrikCartVariables();
    ClearLorrikCartTexts();
    auto press = [this](const char* path) {
        auto* button = dynamic_cast<KestUI::ComponentButton*>(Find(path));
        ASSERT_NE(button, nullptr) << path;
        bool handled = false;
        button->onButtonPressedEvent.Raise(button, handled);
    };
    auto cartPage = [] {
        auto* cart = dynamic_cast<LorrikCartDataSource*>(FindDataSource(AsciiString("lorrikLink")));
        return cart != nullptr ? cart->GetPageNumber() : -1;
    };
    auto count = [] {
        ListDataSource* cart = FindDataSource(AsciiString("lorrikLink"));
        return cart != nullptr ? cart->GetCount() : -1;
    };

    ASSERT_NE(Load("senseiScreen"), nullptr);
    Find("senseiScreen")->PlayAnimation(AsciiString("animateIn"), false);
    Frames(0.5f);
    press("senseiScreen.giftButton");
    for (int frame = 0; frame < 600 && manager.FindComponent("senseiScreen") != nullptr; ++frame)
        manager.Update(kFrame);
    EXPECT_EQ(FindDataSource(AsciiString("SwagLink")), nullptr);
    ASSERT_TRUE(Shown("lorrikScreen"));
    EXPECT_TRUE(Shown("dojoScreen"));
    Frames(0.5f);
    EXPECT_EQ(cartPage(), 50000);
    EXPECT_EQ(count(), 4) << "two categories, a word and a closed shelf";
    EXPECT_TRUE(BoolProperty(Find("lorrikScreen.actions.openButton"), "visible")) << "the first entry is a category";

    // The category opens its page; back goes to the top page, then out.
    press("lorrikScreen.actions.openButton");
    Frames(0.1f);
    EXPECT_EQ(cartPage(), 50100);
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(BoolProperty(Find("lorrikScreen.actions.buyButton"), "visible"));
    EXPECT_TRUE(BoolProperty(Find("lorrikScreen.topSection.cost"), "visible"));
    EXPECT_TRUE(Contains(EventCalls("lorrikScreen.actions.buyButton", "OnButtonPressed"),
                         "PurchaseConsumable(lorrikSelectedId)"));

    // A link to an item of the other category brings its page and the item.
    EXPECT_TRUE(SelectLorrikItemByLink("50202"));
    for (int frame = 0; frame < 120 && cartPage() != 50200; ++frame)
        manager.Update(kFrame);
    EXPECT_EQ(cartPage(), 50200);

    press("lorrikScreen.backButton");
    Frames(0.1f);
    EXPECT_EQ(cartPage(), 50000);
    press("lorrikScreen.backButton");
    for (int frame = 0; frame < 600 && manager.FindComponent("lorrikScreen") != nullptr; ++frame)
        manager.Update(kFrame);
    EXPECT_EQ(manager.FindComponent("lorrikScreen"), nullptr);
    EXPECT_EQ(manager.FindComponent("dojoScreen"), nullptr);
    EXPECT_EQ(FindDataSource(AsciiString("lorrikLink")), nullptr);
    EXPECT_TRUE(Shown("senseiScreen"));
    DestroyAllDataSources();
    ReleaseLorrikCartVariables();
    ClearLorrikCartTexts();
    catalogue.Clear();
}

// The toy game's belt, as each turn's entry brings it in: the belt
// attaches itself to the belt mode before anything else and starts the turn
// once it stands in place: blue's fruit on the left ring's right-hand arc
// for red's turn, red's fruit on the right ring's left-hand arc for blue's.
// There the ring's middle line runs 60 inside the screen's edge and meets
// the lines 40 beyond the top and the bottom, where the mode puts new fruit,
// above or below the screen; a game over takes the belt out of sight.
TEST_F(GameScreensDataTest, EachTurnBringsTheBeltInAttachedAndStartsTheTurnOnceItIsInPlace)
{
    KestUI::ComponentScreen* hud = Load("ingameHudVSKobbletonScreen");
    ASSERT_NE(hud, nullptr);
    auto* belt = dynamic_cast<ComponentConveyorBelt*>(Find("ingameHudVSKobbletonScreen.belt"));
    ASSERT_NE(belt, nullptr);
    EXPECT_FLOAT_EQ(belt->GetBeltRadius(), 375.0f);
    EXPECT_FLOAT_EQ(belt->GetBeltThickness(), 75.0f);
    EXPECT_TRUE(belt->GetBeltTextureName() == "textures/conveyor_belt.tex");
    EXPECT_TRUE(belt->GetRollerTextureName() == "textures/conveyor_roller.tex");

    constexpr float kWidth = 480.0f;
    constexpr float kHeight = 320.0f;
    // The ring's centre: the belt hangs straight from the screen, so its
    // position is its place on the screen.
    const auto pivot = [&] { return belt->GetPosition(); };
    // Out of sight: no part of the ring reaches the screen.
    const auto outOfSight = [&] {
        const Pelvane::Vector3 p = pivot();
        const float reach = belt->GetBeltRadius() + belt->GetBeltThickness() * 0.5f + belt->GetLowerOffset();
        return p.x + reach < 0.0f || p.x - reach > kWidth;
    };
    EXPECT_TRUE(outOfSight()) << "the belt waits out of sight until a turn brings it in";

    const struct
    {
        const char* entry;
        bool rightSide;
        float sign; // +1: the ring lies left of the screen
        const char* exit;
    } turns[] = {
        {"useBlueSenseiAnimateIn", true, 1.0f, "animateOutConveyorBeltBlue"},
        {"kobbletonUnlocked", true, 1.0f, "animateOutConveyorBeltBlue"},
        {"animateInConveyorBeltBlue", true, 1.0f, "animateOutConveyorBeltBlue"},
        {"useRedSenseiAnimateIn", false, -1.0f, "animateOutConveyorBeltRed"},
        {"animateInConveyorBeltRed", false, -1.0f, "animateOutConveyorBeltRed"},
    };
    for (const auto& turn : turns)
    {
        SCOPED_TRACE(turn.entry);
        bool atEnd = false;
        EXPECT_EQ(LastEventCalls("ingameHudVSKobbletonScreen.belt", turn.entry, &atEnd), Strings{"Kobbleton(state, 1)"});
        EXPECT_TRUE(atEnd) << "the turn starts as the belt stops";

        GetGameCallRecord().Clear();
        hud->PlayAnimation(AsciiString(turn.entry), true);
        const auto& calls = GetGameCallRecord().GetCalls();
        const auto started = [&] { return std::find(calls.begin(), calls.end(), "Kobbleton(state, 1)") != calls.end(); };
        for (int frame = 0; frame < 600 && !started(); ++frame)
            manager.Update(kFrame);
        ASSERT_TRUE(started());
        Strings belts;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(belts),
                     [](const std::string& call) { return call.rfind("Kobbleton(", 0) == 0; });
        EXPECT_EQ(belts, (Strings{"Kobbleton(attachBelt)", "Kobbleton(state, 1)"}));

        EXPECT_EQ(belt->IsRightSide(), turn.rightSide);
        const Pelvane::Vector3 centre = pivot();
        EXPECT_FLOAT_EQ(centre.y, kHeight * 0.5f);
        const float radius = belt->GetBeltRadius();
        const float middleLine = turn.sign > 0.0f ? centre.x + radius : kWidth - (centre.x - radius);
        EXPECT_NEAR(middleLine, 60.0f, 0.01f) << "the middle line 60 inside the edge";
        // Where the middle line meets the line 40 beyond the top or bottom:
        // across the screen from the ring's side, so new fruit come up onto
        // the arc that shows.
        const float beyond = kHeight * 0.5f + 40.0f;
        const float spawnX = centre.x + turn.sign * std::sqrt(radius * radius - beyond * beyond);
        EXPECT_GE(spawnX, 0.0f);
        EXPECT_LE(spawnX, kWidth);
        EXPECT_NEAR(std::fabs(spawnX - centre.x), 317.2f, 0.1f);

        hud->PlayAnimation(AsciiString(turn.exit), true);
        for (int frame = 0; frame < 600 && hud->IsAnimationPlaying(AsciiString(turn.exit), true); ++frame)
            manager.Update(kFrame);
        EXPECT_TRUE(outOfSight()) << turn.exit;
    }
}

// A turn's game over ends with its words gone and no screen brought: the
// belt mode waits for that before the next turn or the end screen, and the
// HUD stays for the next turn. The belt's speed-up runs for a while.
TEST_F(GameScreensDataTest, TheToyHudsGameOverBringsNoScreenAndEnds)
{
    KestUI::ComponentScreen* hud = Load("ingameHudVSKobbletonScreen");
    ASSERT_NE(hud, nullptr);
    hud->PlayAnimation(AsciiString("useBlueSenseiAnimateIn"), true);
    Frames(1.5f);
    hud->PlayAnimation(AsciiString("showGameOver"), true);
    hud->PlayAnimation(AsciiString("animateOut"), true);
    Frames(0.5f);
    EXPECT_TRUE(BoolProperty(Find("ingameHudVSKobbletonScreen.gameOver"), "visible"));
    const AsciiString show("showGameOver");
    const AsciiString hide("hideGameOver");
    for (int frame = 0; frame < 900 && (hud->IsAnimationPlaying(show, true) || hud->IsAnimationPlaying(hide, true));
         ++frame)
        manager.Update(kFrame);
    EXPECT_FALSE(hud->IsAnimationPlaying(show, true));
    EXPECT_FALSE(hud->IsAnimationPlaying(hide, true));
    EXPECT_FALSE(BoolProperty(Find("ingameHudVSKobbletonScreen.gameOver"), "visible"));
    EXPECT_TRUE(hud->IsEnabled());
    EXPECT_FALSE(Shown("resultsScreen"));
    EXPECT_FALSE(Shown("multiLocalEnd"));

    hud->PlayAnimation(AsciiString("speedUp"), true);
    Frames(1.0f);
    EXPECT_TRUE(hud->IsAnimationPlaying(AsciiString("speedUp"), true));
    EXPECT_TRUE(BoolProperty(Find("ingameHudVSKobbletonScreen.speedUpText"), "visible"));
    Frames(2.0f);
    EXPECT_FALSE(hud->IsAnimationPlaying(AsciiString("speedUp"), true));
}

// The end of a toy game names the winner by the two scores, puts the HUD
// away, and its retry starts the toy game again as the screen leaves.
TEST_F(GameScreensDataTest, TheToyGamesEndScreenNamesTheWinner)
{
    const struct
    {
        int red;
        int blue;
        const char* shown;
    } cases[] = {{12, 7, "redWins"}, {3, 30, "blueWins"}, {9, 9, "draw"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        const Pelvane::RegisteredVarHandle<int> red("scoreTextP1", c.red);
        const Pelvane::RegisteredVarHandle<int> blue("scoreTextP2", c.blue);
        KestUI::ComponentScreen* hud = Load("ingameHudVSKobbletonScreen");
        KestUI::ComponentScreen* end = Load("multiLocalEnd");
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(end, nullptr);
        end->PlayAnimation(AsciiString("animateIn_Kobbleton"), false);
        Frames(1.0f);
        for (const char* name : {"redWins", "blueWins", "draw"})
            EXPECT_EQ(BoolProperty(Find(std::string("multiLocalEnd.panel.") + name), "visible"),
                      std::string(name) == c.shown)
                << name;
        EXPECT_FALSE(hud->IsEnabled()) << "the HUD goes";
        EXPECT_TRUE(BoolProperty(Find("multiLocalEnd.retry.menuButton"), "inputEnabled"));

        GetGameCallRecord().Clear();
        auto* retry = dynamic_cast<ComponentKVMenuButton*>(Find("multiLocalEnd.retry.menuButton"));
        ASSERT_NE(retry, nullptr);
        retry->onSlicedEvent.Raise(retry);
        const auto& calls = GetGameCallRecord().GetCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "StartGame(RETRY)"), calls.end());
        for (int frame = 0; frame < 600 && manager.FindComponent("multiLocalEnd") != nullptr; ++frame)
            manager.Update(kFrame);
        EXPECT_EQ(manager.FindComponent("multiLocalEnd"), nullptr) << "the end screen leaves";
        manager.RemoveScreen("ingameHudVSKobbletonScreen");
        Frames(0.1f);
    }
}

// After a duel the same screen names the winner the game decided, whatever
// the scores: a classic duel is won on misses.
TEST_F(GameScreensDataTest, TheDuelsEndScreenNamesTheWinnerTheGameDecided)
{
    const struct
    {
        int winner;
        const char* shown;
    } cases[] = {{1, "redWins"}, {2, "blueWins"}, {0, "draw"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        const Pelvane::RegisteredVarHandle<int> red("scoreTextP1", 5);
        const Pelvane::RegisteredVarHandle<int> blue("scoreTextP2", 50);
        game_work.gameOverWinner.Set(c.winner);
        KestUI::ComponentScreen* end = Load("multiLocalEnd");
        ASSERT_NE(end, nullptr);
        end->PlayAnimation(AsciiString("animateIn"), false);
        Frames(1.0f);
        for (const char* name : {"redWins", "blueWins", "draw"})
            EXPECT_EQ(BoolProperty(Find(std::string("multiLocalEnd.panel.") + name), "visible"),
                      std::string(name) == c.shown)
                << name;
        manager.RemoveScreen("multiLocalEnd");
        Frames(0.1f);
    }
    game_work.gameOverWinner.Set(-1);
}
