// The arcade HUD's power-up meters (see the header).
#include "Game/App/Hud/ArcadePowerUpMeterTask.h"

#include "Core/Strings/AsciiString.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Waves/PowerUpManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cstdio>
#include <cstring>

namespace
{

// Holds only names and colours, so the table can be constant; hashes and textures are made from it
// in OnStart.
struct MeterSource
{
    const char* powerName;
    const char* picture;
    const char* captionKey;
    Pelvane::Colour inside;
    Pelvane::Colour outside;
    Pelvane::Colour stroke;
};

// Colours are written red, green, blue below and held blue first.
constexpr Pelvane::Colour Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    // Alpha is fixed at 255: Rgb(18, 64, 133) becomes {133, 64, 18, 255}.
    return Pelvane::Colour{b, g, r, 255};
}

// Row i here fills row i of meterTable. A row left out would have null names, which Hash cannot
// take, so kMeterRows has to match the number of rows written.
const MeterSource kSources[ArcadePowerUpMeterTask::kMeterRows] = {
    {"freeze", "arcade_banana_meter_freeze.tex", "GAME_TEXTURE_43", Rgb(18, 64, 133), Rgb(55, 183, 215),
     Rgb(219, 245, 255)},
    {"double", "arcade_banana_meter_scoreX2.tex", "GAME_TEXTURE_46", Rgb(57, 167, 255), Rgb(148, 226, 255),
     Rgb(0, 57, 133)},
    {"frenzy", "arcade_banana_meter_frenzy.tex", "GAME_TEXTURE_45", Rgb(126, 0, 0), Rgb(218, 0, 0),
     Rgb(255, 238, 39)},
};

// Until a task has started, the rows hold id 0 and no picture.
ArcadePowerUpMeterTask::MeterRow meterTable[ArcadePowerUpMeterTask::kMeterRows];

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// The format needs exactly one %d: "powerup%din" with slot 2 plays "powerup2in". Without a HUD
// screen nothing is played.
void PlayOnHud(const char* format, int32_t slot)
{
    char name[32];
    std::snprintf(name, sizeof(name), format, static_cast<int>(slot));
    if (KestUI::Component* hud = GetIngameHudScreen())
        hud->PlayAnimation(Pelvane::AsciiString(name), true);
}

// The type id is compared before the cast, because the cast itself checks nothing; a missing
// property or one of another type is silently left alone. T comes from the argument, so text must
// be passed as an AsciiString, not as a literal.
template <typename T>
void SetProperty(KestUI::Component& component, const char* name, const T& value)
{
    KestUI::ComponentProperty* property = component.FindProperty(Pelvane::AsciiString(name));
    if (property != nullptr && property->GetType() == KestUI::UIValueTraits<T>::kTypeId)
        static_cast<KestUI::TypedComponentProperty<T>*>(property)->SetValue(value);
}

} // namespace

void ArcadePowerUpMeterTask::OnStart()
{
    for (int32_t i = 0; i < kMeterRows; ++i)
    {
        const MeterSource& source = kSources[i];
        MeterRow& row = meterTable[i];
        row.powerId = Hash(source.powerName);
        LoadGameTexture(row.picture, source.picture);
        row.captionKey = source.captionKey;
        row.insideColour = source.inside;
        row.outsideColour = source.outside;
        row.strokeColour = source.stroke;
    }
}

const ArcadePowerUpMeterTask::MeterRow* ArcadePowerUpMeterTask::GetMeterTable()
{
    return meterTable;
}

// Only the pictures go; ids, captions and colours stay, so a power is still found afterwards but
// with a null picture until OnStart loads it again.
void ArcadePowerUpMeterTask::ReleaseMeterTable()
{
    for (MeterRow& row : meterTable)
        row.picture = nullptr;
}

void ArcadePowerUpMeterTask::ShowPower(uint32_t powerId)
{
    // Counting up first makes the slots start at 1: the second power gives shown = 2, plays
    // "powerup2in" and dresses the slot whose path ends in "powerup2".
    shown += 1;
    PlayOnHud("powerup%din", shown);
    char path[64];
    std::snprintf(path, sizeof(path), "ingameHudArcadeScreen.top.arcadeTop.powerup%d", static_cast<int>(shown));
    FillMeter(path, powerId);
}

void ArcadePowerUpMeterTask::HidePower(uint32_t)
{
    // The ending power has left the running ones already: none left means
    // it was the last.
    if (shown == 0 || PowerUpManager::GetInstance().CountRunningPowers() != 0)
        return;
    // A single animation, named by the count, covers the slots in use: after three powers only
    // "powerup3out" plays. It has to come before the reset, which would otherwise make the name
    // "powerup0out".
    PlayOnHud("powerup%dout", shown);
    shown = 0;
}

void ArcadePowerUpMeterTask::FillMeter(const char* path, uint32_t powerId)
{
    KestUI::Component* slot = KestUI::UIManager::GetInstance().FindComponent(path);
    if (slot == nullptr)
        return;
    const MeterRow* row = nullptr;
    for (const MeterRow& candidate : meterTable)
    {
        if (candidate.powerId == powerId)
        {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr)
        return;
    // The type test guards the cast. A slot of another type gets no picture, but its text is still
    // dressed below.
    if (slot->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
        static_cast<KestUI::ComponentTexture*>(slot)->SetTexture(row->picture);
    KestUI::Component* text = slot->FindChild(Pelvane::AsciiString("text"));
    if (text == nullptr)
        return;
    // The caption is a key such as "GAME_TEXTURE_43", not words to display, so localisation is
    // switched on before the key is set.
    SetProperty(*text, "localiseText", true);
    SetProperty(*text, "text", Pelvane::AsciiString(row->captionKey));
    SetProperty(*text, "insideColour", row->insideColour);
    SetProperty(*text, "outsideColour", row->outsideColour);
    SetProperty(*text, "strokeColour", row->strokeColour);
}
