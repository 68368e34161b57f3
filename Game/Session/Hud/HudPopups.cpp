/*
 * Keeps a fixed array of popups that are reused instead of being created and deleted, together
 * with the clock factor that hurries moving ones when many are up. Create fills the array and
 * lists its entries, AcquireSlot hands them out round the cursor, and an entry becomes idle again
 * when its active flag clears. During a list update BeginFrame comes first, then the popups count
 * themselves through CountMoving, so the factor they read reflects the previous update.
 */
#include "Game/Session/Hud/HudPopups.h"

#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/MissControl.h"

#include <algorithm>
#include <memory>

namespace
{

struct Pool
{
    std::unique_ptr<MissControl[]> entries;
    int count = 0;
    int cursor = 0;
    // The list the entries were added to.
    HudControlList* list = nullptr;
    int movingThisFrame = 0;
    float speedFactor = 1.0f;
};

Pool pool;

} // namespace

void HudPopups::Create(int count, HudControlList* list)
{
    if (pool.list != nullptr && pool.list == list)
    {
        for (int i = 0; i < pool.count; ++i)
        {
            // RemoveControl calls onClosed whether or not the control is listed, so entries that
            // DestroyAll already dropped are left out.
            if (list->Contains(&pool.entries[i]))
            {
                list->RemoveControl(&pool.entries[i]);
            }
        }
    }
    // The new entries come first, so that the shared textures stay loaded
    // from one pool to the next.
    std::unique_ptr<MissControl[]> entries;
    if (count > 0)
    {
        entries = std::make_unique<MissControl[]>(static_cast<size_t>(count));
    }
    // Frees the old entries and rewinds the cursor; the speed factor and the moving count carry
    // over to the new pool.
    Destroy();
    if (count <= 0)
    {
        return;
    }
    pool.entries = std::move(entries);
    pool.count = count;
    pool.list = list;
    for (int i = 0; i < count; ++i)
    {
        MissControl& entry = pool.entries[i];
        entry.keep = 1;
        if (list != nullptr)
        {
            list->AddControl(&entry, 0, "MissControl.control");
        }
    }
}

void HudPopups::Destroy()
{
    pool.entries.reset();
    pool.count = 0;
    pool.cursor = 0;
    pool.list = nullptr;
}

MissControl* HudPopups::AcquireSlot()
{
    if (pool.count == 0)
    {
        return nullptr;
    }
    for (int step = 0; step < pool.count; ++step)
    {
        // The search starts at the cursor itself. With 12 entries and the cursor on a busy 11, the
        // next one tried is 0.
        if (pool.entries[pool.cursor].active == 0)
        {
            break;
        }
        pool.cursor = (pool.cursor + 1) % pool.count;
    }
    // After a full round of busy entries the cursor is back where it was.
    return &pool.entries[pool.cursor];
}

void HudPopups::BeginFrame()
{
    // Three movers give 3.5 and none gives 0.5, so the factor is never zero.
    pool.speedFactor = static_cast<float>(pool.movingThisFrame) + 0.5f;
    pool.movingThisFrame = 0;
}

void HudPopups::HurryAll()
{
    for (int i = 0; i < pool.count; ++i)
    {
        MissControl& entry = pool.entries[i];
        if (entry.active != 0)
        {
            // A twenty-fourth of the visible life is where DrawBadge starts its last shrink from
            // full size: about 0.07 of 1.66. The minimum keeps a popup already nearer its end from
            // being prolonged.
            entry.timeLeft = std::min(entry.timeLeft, entry.fadeTime / 24.0f);
        }
    }
}

void HudPopups::CountMoving()
{
    ++pool.movingThisFrame;
}

float HudPopups::GetSpeedFactor()
{
    return pool.speedFactor;
}

int HudPopups::GetCount()
{
    return pool.count;
}

int HudPopups::GetCursor()
{
    return pool.cursor;
}

MissControl* HudPopups::GetEntry(int index)
{
    return index >= 0 && index < pool.count ? &pool.entries[index] : nullptr;
}
