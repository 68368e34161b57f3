/*
 * Registers the game's script commands with the UI manager and lets game code override the default
 * value of a component property. Five commands are plain functions here, wrapped in delegate
 * commands; they act on the UI manager, the play field or the save data. The others are objects of
 * their own classes or are made by name from the table of handled commands. Property defaults
 * arrive as text and are parsed by the property's type number before they are stored in the
 * component's definition.
 */
#include "Game/App/Commands/GameUICommands.h"

#include "Core/Strings/AsciiString.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Commands/DelegateUICommand.h"
#include "Game/App/Commands/GameScriptFunctions.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/PropertyDefinition.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

#include <cstring>

using KestUI::Component;
using Pelvane::AsciiString;
using Arguments = std::vector<AsciiString>;

// Lists the names in the same order as RegisterGameUICommands registers them. A command added or
// removed there needs the same change here and in kGameUICommandCount: too many names do not
// compile, while too few leave null entries at the end.
const char* const GameUICommandNames[kGameUICommandCount] = {
    "load",
    "ClearMenuItems",
    "SetUpdateMask",
    "AchievementUpdate",
    "SetSaveData",
    "StartGame",
    "ExternalLink",
    "ScreenStack",
    "Precache",
    "ShowScreen",
    "PauseGame",
    "GameOption",
    "ParticleEffect",
    "ParticleController",
    "DestroyParticleController",
    "StopParticleEffect",
    "CodeEffect",
    "StartCounter",
    "FinishScoreMultiplierBoard",
    "DrumRoll",
    "WaveManager",
    "ResultsBoard",
    "Music",
    "LinkDataSource",
    "UnlinkDataSource",
    "DataSourcePutCurrentPageToVars",
    "DataSourceRefreshSelectedPage",
    "PlayCondAnim",
    "MultiplayerSetting",
    "Kobbleton",
    "if",
    "IfAnimPlaying",
    "ToyStoreBasket",
    "Log",
    "ItemManager",
    "SetTexture",
    "PurchaseIAP",
    "PurchaseConsumable",
    "NewsPost",
    "IfItemPurchased",
    "EnableFastForward",
    "EffectsScreen",
    "GameSound",
    "EventTrigger",
    "RunAnimAsFunc",
    "Swipie_SelectPage",
    "CheckSales",
};

namespace
{

// The length passed on leaves out the terminating zero, so the hash covers just the visible
// characters.
uint32_t NameHash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// ---- The delegate commands -------------------------------------------------------

// "load" (screen): displays the screen, loading it first when needed.
int32_t LoadCommand(Component*, const Arguments& arguments)
{
    // Without a screen name nothing is displayed, and the script goes on as usual.
    if (!arguments.empty())
    {
        KestUI::UIManager::GetInstance().DisplayScreen(arguments[0].CStr());
    }
    return 0;
}

// "ClearMenuItems": every fruit and bomb on the play field is thrown away.
int32_t ClearMenuItemsCommand(Component*, const Arguments&)
{
    ReleaseAllObjects();
    return 0;
}

// "SetUpdateMask" (mask): the UI layers that update (-1 every one).
int32_t SetUpdateMaskCommand(Component*, const Arguments& arguments)
{
    // The text is read as a signed number and then converted to unsigned, which is why -1 works as
    // a mask: it becomes 0xFFFFFFFF, with all 32 bits set.
    KestUI::UIManager::GetInstance().SetActiveMask(
        static_cast<uint32_t>(KestUI::UIValue::ParseInt(arguments[0].CStr())));
    return 0;
}

// "AchievementUpdate" (tip name): a learning tip was seen; the first sight
// of a tip also counts toward "learnings".
int32_t AchievementUpdateCommand(Component*, const Arguments& arguments)
{
    // Read on each call, since the save data may be absent; the command then does nothing.
    SaveData* save = game_work.saveData;
    if (arguments.empty() || save == nullptr)
    {
        return 0;
    }
    const AsciiString& name = arguments[0];
    // Just these three names are counted, compared exactly. Any other tip name leaves the save
    // data untouched, so a new tip has to be added here.
    if (name != "arcadeLearnings" && name != "zenLearnings" && name != "multiLearnings")
    {
        return 0;
    }
    // Adds 1 to the tip's own entry and takes an answer of 1 as the first sight. Any other answer,
    // such as 2 on a second sight, leaves "learnings" as it is.
    if (save->AddValue(name.CStr(), NameHash(name.CStr()), 1, true, true) == 1)
    {
        save->AddValue("learnings", NameHash("learnings"), 1, true, true);
    }
    return 0;
}

// "SetSaveData" (name, value, [persistent], [notify]): both flags true
// unless given.
int32_t SetSaveDataCommand(Component*, const Arguments& arguments)
{
    SaveData* save = game_work.saveData;
    // The name and the value are both required; with fewer than two arguments nothing is written.
    if (save == nullptr || arguments.size() < 2)
    {
        return 0;
    }
    // The flags go by position, so notify can be given only together with persistent. With three
    // arguments the third sets persistent and notify stays true; with two, both are true.
    const bool persistent = arguments.size() >= 3 ? KestUI::UIValue::ParseBool(arguments[2].CStr()) : true;
    const bool notify = arguments.size() >= 4 ? KestUI::UIValue::ParseBool(arguments[3].CStr()) : true;
    // The value is stored as an integer, whatever text the script passed.
    save->SetValue(arguments[0].CStr(), KestUI::UIValue::ParseInt(arguments[1].CStr()), persistent, notify);
    return 0;
}

// Wraps a plain function in a new command object, which RegisterGameUICommands hands straight to
// the manager.
DelegateUICommand* MakeDelegateCommand(const char* name, const KestUI::UICommandSignature& signature,
                                       int32_t (*function)(Component*, const Arguments&))
{
    return new DelegateUICommand(name, signature, DelegateUICommand::DelegateType(function));
}

// ---- Property defaults -------------------------------------------------------------

template <typename T>
void StoreDefault(KestUI::PropertyDefinition& property, const T& value)
{
    // T is deduced from the parsed value and must be the type the property was defined with. When
    // AsType answers null, the property keeps the default it had.
    if (KestUI::TypedPropertyDefinition<T>* typed = property.AsType<T>())
    {
        typed->SetDefault(value);
        // The flag is set along with the value, so the definition states that it has a default as
        // well as what it is.
        typed->SetHasDefault(true);
    }
}

} // namespace

// Creates a new object for each command and registers it. The result of MakeHandledScriptFunction
// goes on unchecked, so each name passed to it must match a row of its table exactly, or null
// would be registered.
void RegisterGameUICommands(KestUI::UIManager& manager)
{
    using KestUI::UICommandSignature;
    manager.RegisterCommand(MakeDelegateCommand("load", UICommandSignature(), &LoadCommand));
    manager.RegisterCommand(MakeDelegateCommand("ClearMenuItems", UICommandSignature(), &ClearMenuItemsCommand));
    manager.RegisterCommand(
        MakeDelegateCommand("SetUpdateMask", UICommandSignature(0, "String"), &SetUpdateMaskCommand));
    manager.RegisterCommand(MakeDelegateCommand("AchievementUpdate", UICommandSignature(), &AchievementUpdateCommand));
    manager.RegisterCommand(MakeDelegateCommand(
        "SetSaveData", UICommandSignature(3, "String", "String", "Bool", "Bool"), &SetSaveDataCommand));

    // From here on, a command made by name has its work done by the game command handler, while
    // one made with new from its own class brings its own counts and kinds.
    manager.RegisterCommand(MakeHandledScriptFunction("StartGame"));
    manager.RegisterCommand(MakeHandledScriptFunction("ExternalLink"));
    manager.RegisterCommand(new ScreenStackScriptFunction());
    manager.RegisterCommand(new PrecacheScriptFunction());
    manager.RegisterCommand(new ShowScreenScriptFunction());
    manager.RegisterCommand(MakeHandledScriptFunction("PauseGame"));
    manager.RegisterCommand(MakeHandledScriptFunction("GameOption"));
    manager.RegisterCommand(MakeHandledScriptFunction("ParticleEffect"));
    manager.RegisterCommand(MakeHandledScriptFunction("ParticleController"));
    manager.RegisterCommand(MakeHandledScriptFunction("DestroyParticleController"));
    manager.RegisterCommand(MakeHandledScriptFunction("StopParticleEffect"));
    manager.RegisterCommand(MakeHandledScriptFunction("CodeEffect"));
    manager.RegisterCommand(MakeHandledScriptFunction("StartCounter"));
    manager.RegisterCommand(MakeHandledScriptFunction("FinishScoreMultiplierBoard"));
    manager.RegisterCommand(new DrumRollScriptFunction());
    manager.RegisterCommand(MakeHandledScriptFunction("WaveManager"));
    manager.RegisterCommand(MakeHandledScriptFunction("ResultsBoard"));
    manager.RegisterCommand(new MusicScriptFunction());
    manager.RegisterCommand(new LinkDataSourceScriptFunction());
    manager.RegisterCommand(new UnlinkDataSourceScriptFunction());
    manager.RegisterCommand(new DataSourcePutCurrentPageToVarsScriptFunction());
    manager.RegisterCommand(new DataSourceRefreshSelectedPageScriptFunction());
    manager.RegisterCommand(new PlayCondAnimScriptFunction());
    manager.RegisterCommand(MakeHandledScriptFunction("MultiplayerSetting"));
    manager.RegisterCommand(MakeHandledScriptFunction("Kobbleton"));
    manager.RegisterCommand(new IfScriptFunction());
    manager.RegisterCommand(new IfAnimPlayingScriptFunction());
    // Made directly because its name is not in the handled table; its class also holds the
    // registered variable "EmailAddressValid", which therefore exists from this point on.
    manager.RegisterCommand(new ToyStoreBasketScriptFunction());
    manager.RegisterCommand(new LogScriptFunction());
    manager.RegisterCommand(MakeHandledScriptFunction("ItemManager"));
    manager.RegisterCommand(new SetTextureScriptFunction());
    manager.RegisterCommand(MakeHandledScriptFunction("PurchaseIAP"));
    manager.RegisterCommand(MakeHandledScriptFunction("PurchaseConsumable"));
    manager.RegisterCommand(MakeHandledScriptFunction("NewsPost"));
    manager.RegisterCommand(MakeHandledScriptFunction("IfItemPurchased"));
    manager.RegisterCommand(MakeHandledScriptFunction("EnableFastForward"));
    manager.RegisterCommand(new EffectsScreenScriptFunction());
    manager.RegisterCommand(new GameSoundScriptFunction());
    manager.RegisterCommand(new EventTriggerScriptFunction());
    manager.RegisterCommand(new RunAnimAsFuncScriptFunction());
    manager.RegisterCommand(new Swipie_SelectPageScriptFunction());
    manager.RegisterCommand(MakeHandledScriptFunction("CheckSales"));
}

// Changes the definition shared by a component type, not a single component. The type must already
// be known to the UI manager: an unknown type or property name ends the call without any change.
void SetComponentPropertyDefault(const char* typeName, const char* propertyName, const char* valueText)
{
    KestUI::ComponentDefinition* definition = KestUI::UIManager::GetInstance().GetComponentDefinition(typeName);
    if (definition == nullptr)
    {
        return;
    }
    KestUI::PropertyDefinition* property = definition->FindPropertyDefinition(AsciiString(propertyName), nullptr);
    if (property == nullptr)
    {
        return;
    }
    using KestUI::UIValue;
    // The type number picks the parser, and the parser's result type in turn picks the
    // StoreDefault instance. For type 7, the text "12" is parsed to the integer 12 and stored as
    // an integer default. A new type needs a case whose parser returns exactly the property's
    // type.
    switch (property->GetType())
    {
    case 1:
        StoreDefault(*property, UIValue::ParseBool(valueText));
        break;
    case 2:
        // The text is wrapped in an AsciiString first; passed as it is, T would be deduced as a
        // character pointer instead of the string type.
        StoreDefault(*property, AsciiString(valueText));
        break;
    case 3:
        StoreDefault(*property, UIValue::ParseVector3(valueText));
        break;
    case 4:
        StoreDefault(*property, UIValue::ParseVector2(valueText));
        break;
    case 5:
        StoreDefault(*property, UIValue::ParseFloat(valueText));
        break;
    case 6:
        StoreDefault(*property, UIValue::ParseRotation(valueText));
        break;
    case 7:
        StoreDefault(*property, UIValue::ParseInt(valueText));
        break;
    case 8:
        StoreDefault(*property, UIValue::ParseColour(valueText));
        break;
    // A property of any other type number keeps its default, and the caller is not told.
    default:
        break;
    }
}
