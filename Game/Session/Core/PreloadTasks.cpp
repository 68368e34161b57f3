/*
 * Loads sounds and textures ahead of their first use. The sound task hands names to the sound
 * manager, while the texture task fetches a fixed list and stores a counted reference to each
 * texture found, in one list shared by its instances until ReleasePinnedTextures empties it. It
 * ends by giving one tiled texture its wrap mode through device state, which has to be put back
 * afterwards.
 */
#include "Game/Session/Core/PreloadTasks.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Log.h"
#include "Core/Memory/SmartPtr.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Device/Texture.h"

#include <cstdio>
#include <vector>

namespace
{

// One reference a pin: the cache keeps only weak ones, so these keep the
// textures alive.
std::vector<Pelvane::SmartPtr<Pelvane::Texture>>& Pins()
{
    // Built at the first call, so no use can come before its construction.
    static std::vector<Pelvane::SmartPtr<Pelvane::Texture>> pins;
    return pins;
}

} // namespace

// --- Sounds

void SoundPreloadTask::OnStart()
{
    Pelvane::SoundManager& sounds = Pelvane::SoundManager::GetInstance();
    for (const char* name : {"Bomb-Fuse", "Time-tick", "Time-tock", "Critical"})
        sounds.Preload(name);
    char name[32];
    for (int i = 1; i <= 3; ++i)
    {
        // Gives "Combo-1" to "Combo-3". The buffer is overwritten for the next name, so Preload
        // must not keep the pointer.
        std::snprintf(name, sizeof name, "%s%d", "Combo-", i);
        sounds.Preload(name);
    }
    for (const char* backing : {"Combo-Blitz-Backing-Light", "Combo-Blitz-Backing"})
        sounds.Preload(backing);
    for (int i = 1; i <= 6; ++i)
    {
        std::snprintf(name, sizeof name, "%s%d", "combo-blitz-", i);
        sounds.Preload(name);
    }
    for (const char* bonus : {"Bonus-Banana-Freeze", "Bonus-Banana-Frenzy", "Bonus-Banana-X2"})
        sounds.Preload(bonus);
}

// --- Textures

const char* const TexturePreloadTask::kPreloadList[kPreloadCount] = {
    "textures/ice_cover.tex",
    "textures/progress_box_big.tex",
    "textures/white_splash.tex",
    "textures/blue_skinny_ring.tex",
    "textures/purple_skinny_ring.tex",
    "textures/red_skinny_ring.tex",
    "textures/paperHeader.tex",
    "textures/borderNinePatch.tex",
    "textures/paper.tex",
    "textures/word_freeze.tex",
    "textures/word_frenzy.tex",
    "textures/word_scorex2.tex",
    "textures/hud_x2_sign.tex",
    "textures/play_button.tex",
    "textures/retry_button.tex",
    "textures/loading.tex",
    "textures/hud_fruit.tex",
    "textures/hud_x2_sign.tex",
    "textures/pause_button.tex",
    "textures/flash.tex",
    "textures/trophy.tex",
    "textures/ice_cover.tex",
    "textures/clock_freeze.tex",
    "textures/bonus_screen_small_box.tex",
    "textures/sml_co.tex",
    "textures/buy_now_rays.tex",
    "textures/blue_ring.tex",
    "textures/red_ring.tex",
    "textures/sensei_head.tex",
    "textures/game_over_bonus_border.tex",
    "textures/game_over_starfruit_icon.tex",
    "textures/twitter.tex",
    "textures/results_board_divider.tex",
    "textures/arcade_results_arrow.tex",
    "textures/bg-paper.tex",
};

void TexturePreloadTask::OnStart()
{
    Pelvane::TextureManager& cache = Pelvane::TextureManager::GetInstance();
    uint32_t missing = 0;
    for (const char* name : kPreloadList)
    {
        Pelvane::SmartPtr<Pelvane::Texture> texture = cache.GetTexture(name);
        if (texture)
            Pins().push_back(texture);
        else
            ++missing;
    }
    // Pictures that are not made yet are skipped: one line for all of them.
    if (missing != 0)
        PELVANE_LOG_INFO("Texture preload: %u of %u textures not found, skipped", missing, kPreloadCount);

    Pelvane::SmartPtr<Pelvane::Texture> paper = cache.GetTexture(kTiledTexture);
    // The device's wrap modes are still untouched here, so there is nothing to put back.
    if (!paper)
        return;
    Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
    // Bound first, since the wrap calls act on the texture bound at the time.
    paper->Bind();
    device.SetWrapS(0, 0);
    device.SetWrapT(0, 0);
    Pelvane::Texture::Unbind(0);
    // Textures made from now on clamp again; with no texture bound, the
    // paper keeps its repeat.
    device.SetWrapS(0, 1);
    device.SetWrapT(0, 1);
}

// Counts references, not different textures: the preload list names ice_cover.tex and
// hud_x2_sign.tex twice, and each entry found adds a pin. A second OnStart without a release adds
// the list again.
uint32_t TexturePreloadTask::GetPinnedCount()
{
    return static_cast<uint32_t>(Pins().size());
}

// Drops the pins only; a texture held elsewhere stays loaded. Without this call the references
// last until static destruction at exit.
void TexturePreloadTask::ReleasePinnedTextures()
{
    Pins().clear();
}
