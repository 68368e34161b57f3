// The arcade HUD's power-up meters: when a timed power starts, the next free
// meter slot of the arcade HUD ("top.arcadeTop.powerup1" to "powerup3")
// comes in with that power's picture, caption and colours; the meters leave
// together when the last running power ends.
//
// One task is made by the application services' CreateSessionTasks, added to
// the task list and kept in game_work.powerUpMeters; the power-up manager
// reaches it through the links the services install (ShowPower when a timed
// power starts, HidePower when one ends, once it no longer counts among the
// running powers).
//
// The meter table (one row per power with a meter) is shared by the program
// and filled again each time a meter task starts: the pictures are loaded
// then. A power without a row still takes a slot, dressed as it was.
// Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Memory/SmartPtr.h"
#include "Game/Session/Core/Task.h"
#include "Render/Device/Texture.h"

#include <cstdint>

class ArcadePowerUpMeterTask : public Task
{
public:
    static constexpr int32_t kMeterRows = 3;

    struct MeterRow
    {
        // The hash of the power's name.
        uint32_t powerId = 0;
        // "textures/" + the picture's file name.
        Pelvane::SmartPtr<Pelvane::Texture> picture;
        // The string-table key of the caption.
        const char* captionKey = "";
        Pelvane::Colour insideColour{0, 0, 0, 255};
        Pelvane::Colour outsideColour{0, 0, 0, 255};
        Pelvane::Colour strokeColour{0, 0, 0, 255};
    };

    ArcadePowerUpMeterTask() = default;
    ~ArcadePowerUpMeterTask() override = default;

    // Fills the meter table.
    void OnStart() override;

    // A timed power started: the next slot plays "powerup<n>in" on the HUD
    // screen and is dressed for the power.
    void ShowPower(uint32_t powerId);
    // A timed power ended (the power-up manager no longer counts it): when
    // no timed power is left running, "powerup<n>out" plays for the slots in
    // use and they are all free again. The id is not used.
    void HidePower(uint32_t powerId);
    // Dresses the slot at path (from the UI root) for the power: the row's
    // picture on the slot, and on its child "text" the caption key as a
    // localised text with the row's three colours. A missing slot is
    // skipped; a power without a row leaves the slot as it was.
    void FillMeter(const char* path, uint32_t powerId);

    // The slots in use.
    int32_t GetShownCount() const { return shown; }

    // The meter table, kMeterRows rows, in search order.
    static const MeterRow* GetMeterTable();
    // Lets go of the table's pictures (at shutdown, before the textures go).
    static void ReleaseMeterTable();

private:
    int32_t shown = 0;
};
