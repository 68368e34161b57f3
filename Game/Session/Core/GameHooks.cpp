/*
 * Holds the one table of function pointers through which the session calls up, filled with
 * do-nothing functions until others install their own. TraceSession and TraceSessionLine call
 * through their entries without a null test, so these must stay callable. A reset overwrites the
 * table in place, so references from GetGameHooks stay good but installed entries are lost.
 */
#include "Game/Session/Core/GameHooks.h"

namespace
{

// The defaults: nothing happens, and queries answer the neutral value.
template <typename... Args>
void Nothing(Args...)
{
}

template <typename R, R Value, typename... Args>
R Answer(Args...)
{
    return Value;
}

bool Succeed()
{
    return true;
}

// A function of its own because a float cannot be a template argument of Answer before C++20.
float NoFuse()
{
    return 0.0f;
}

GameHooks MakeDefaults()
{
    // The struct has no initialisers, so an entry added to it but not set here would hold an
    // indeterminate pointer.
    GameHooks h;
    h.trace = Nothing<const char*, int32_t>;
    h.traceLine = Nothing<const char*>;
    h.createHudControls = Nothing<>;
    h.setupInput = Succeed;
    h.createJuiceSplats = Succeed;
    h.saveHudControls = Nothing<>;
    h.destroyHudControls = Nothing<>;

    h.updateCoinValue = Nothing<float>;
    h.updateTouches = Nothing<float>;
    h.updateBladeEffects = Nothing<float>;
    h.updateBlades = Nothing<float>;
    h.updateJuiceSplats = Nothing<float>;
    h.versusFruitCheck = Nothing<>;
    h.updateParticles = Nothing<float, bool>;
    h.updateHudControls = Nothing<float>;
    h.hasNewTap = Answer<bool, false>;
    h.loudestFuse = NoFuse;

    h.addPlayTime = Nothing<float>;
    h.tickSaveData = Nothing<float>;
    h.bestComboFruitTypes = Answer<int32_t, 0>;
    h.setSaveFrameFlag = Nothing<bool>;
    h.recordNormalEnd = Nothing<int32_t, int32_t, int32_t>;
    h.saveGame = Nothing<int32_t>;

    h.clearBladeTrails = Nothing<>;
    // The reference must be spelled out: with a plain Vector3 the function's type would not match
    // the entry.
    h.clearFruit = Nothing<int32_t, int32_t, const Pelvane::Vector3&>;
    h.shrinkForStartTransition = Nothing<float>;

    h.hudPreRender = Nothing<float>;
    h.drawHudPass = Nothing<uint32_t>;
    h.setHudTint = Nothing<const float*>;
    h.drawParticles = Nothing<int32_t, float, bool>;
    h.drawJuiceSplats = Nothing<>;
    h.drawFruitBatch = Nothing<>;
    h.drawTrailFlashes = Nothing<>;
    h.drawBlasts = Nothing<>;
    h.drawFruitRays = Nothing<>;
    h.drawSliceFlashes = Nothing<int32_t>;
    h.drawBladeTrails = Nothing<>;
    return h;
}

GameHooks hooks = MakeDefaults();

} // namespace

GameHooks& GetGameHooks()
{
    return hooks;
}

void ResetGameHooks()
{
    hooks = MakeDefaults();
}

void TraceSession(const char* what, int32_t value)
{
    hooks.trace(what, value);
}

void TraceSessionLine(const char* line)
{
    hooks.traceLine(line);
}
