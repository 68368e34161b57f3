/*
 * Puts flat functions over a single recogniser and holds what feeds it: the registered patterns,
 * the touches of the current event and the change flags. Patterns gather in a pending list until a
 * call goes through MiD::singleton, which builds a recogniser from the whole list and empties it.
 * A batch must therefore be registered, centres included, without such a call in between.
 * MiDAddTouch buffers touches, MiDCacheTouches hands them on as one frame, and
 * MiDUpdateStateByTime uses up the flags.
 */
#include "Game/Toy/MiDInterface.h"

#include "Core/Log.h"
#include "Game/Toy/MiD.h"

#include <memory>
#include <vector>

namespace
{

// Flag bits: the set of touches changed; a touch ended.
constexpr int32_t kTouchesChanged = 1;
// Set together with the bit below it, so after one right shift an ended touch still leaves
// kTouchesChanged: 3, then 1, then 0.
constexpr int32_t kTouchEnded = 2;

struct Module
{
    std::unique_ptr<MiD> recogniser;
    std::vector<MiDTouchPattern> pendingPatterns;
    // Only the first eleven touches of an event are cached; later ones still
    // mark the flags but are not kept.
    std::vector<MiDTouchEvent> touches;
    int32_t touchChangeFlags = 0;
};

Module& ModuleState()
{
    static Module module;
    return module;
}

// Whether every corner of the triangle lies within one unit of its centroid:
// such a triangle gives the rotation search no reference corner.
bool IsDegenerateTriangle(const SGPoint* points)
{
    // The points (0, 0), (1, 0) and (0, 1) have their centroid at (0.33, 0.33) and their farthest
    // corner at a squared distance of about 0.56, so they count as degenerate.
    // MidGetMinDistanceSquare truncates such distances to 0 and finds no farthest vertex.
    const float cx = (points[0].x + points[1].x + points[2].x) / 3.0f;
    const float cy = (points[0].y + points[1].y + points[2].y) / 3.0f;
    for (int32_t i = 0; i < 3; ++i)
    {
        const float dx = points[i].x - cx;
        const float dy = points[i].y - cy;
        if (dx * dx + dy * dy >= 1.0f)
            return false;
    }
    return true;
}

} // namespace

MiD* MiD::singleton()
{
    Module& module = ModuleState();
    if (!module.pendingPatterns.empty())
    {
        // Copied by value, so they do not depend on the old recogniser, which replaceSingleton
        // deletes. Clearing the list afterwards keeps the next call from rebuilding again.
        const MiDInternals internals = module.recogniser ? module.recogniser->getInternals() : MiDInternals();
        replaceSingleton(new MiD(module.pendingPatterns, internals));
        module.pendingPatterns.clear();
        module.pendingPatterns.shrink_to_fit();
    }
    else if (!module.recogniser)
        module.recogniser = std::make_unique<MiD>();
    return module.recogniser.get();
}

void MiD::replaceSingleton(MiD* recogniser)
{
    // Takes ownership: the pointer must come from new and must not be the recogniser already held,
    // which reset deletes.
    ModuleState().recogniser.reset(recogniser);
}

void MiDAddTouch(float x, float y, double time, bool began, bool ended)
{
    Module& module = ModuleState();
    if (static_cast<int32_t>(module.touches.size()) < MiDTouchCacheEntry::kMaxTouches)
    {
        if (module.touches.capacity() == 0)
            module.touches.reserve(MiDTouchCacheEntry::kMaxTouches);
        MiDTouchEvent event;
        event.point = SGPoint{x, y};
        event.time = time;
        event.began = began;
        event.ended = ended;
        module.touches.push_back(event);
    }
    if (began)
        module.touchChangeFlags |= kTouchesChanged;
    if (ended)
        module.touchChangeFlags |= kTouchesChanged | kTouchEnded;
}

void MiDCacheTouches(double time)
{
    // Fetched before the empty check, so pending patterns take effect even when no touches are
    // buffered.
    MiD* recogniser = MiD::singleton();
    Module& module = ModuleState();
    if (module.touches.empty())
        return;
    recogniser->cache(module.touches.data(), static_cast<int32_t>(module.touches.size()), time);
    module.touches.clear();
}

void MiDUpdateStateByTime(double time)
{
    MiD* recogniser = MiD::singleton();
    Module& module = ModuleState();
    // The flags shift only after a step that did something; when updateState30 returns 0 they wait
    // unchanged for the next step.
    if (recogniser->updateState30(time, module.touchChangeFlags) == 1)
        module.touchChangeFlags >>= 1;
}

void MiDReset()
{
    MiD::singleton()->reset();
}

int32_t MiDAddTouchPatternData(int32_t nonFeatureCount, const float* nonFeaturePoints, int32_t featureCount,
                               const float* featurePoints, int32_t id)
{
    if (nonFeatureCount < 0 || featureCount < 0 || (nonFeatureCount > 0 && !nonFeaturePoints) ||
        (featureCount > 0 && !featurePoints))
    {
        PELVANE_LOG_ERROR("Toy pattern %d: %d feet and %d feature points without their coordinates; not registered",
                          id, nonFeatureCount, featureCount);
        return 0;
    }
    // The first test bounds nonFeatureCount, so the subtraction cannot go negative and two large
    // counts are never added, which could overflow. It also keeps the copies below inside their
    // arrays.
    if (nonFeatureCount > MidTracking::kSlots || featureCount > MidTracking::kSlots - nonFeatureCount)
    {
        PELVANE_LOG_ERROR("Toy pattern %d: %d feet and %d feature points, more than the %d a toy is tracked by; "
                          "not registered",
                          id, nonFeatureCount, featureCount, MidTracking::kSlots);
        return 0;
    }
    SGPoint body[MidTracking::kSlots];
    SGPoint feature[MidTracking::kSlots];
    for (int32_t i = 0; i < nonFeatureCount; ++i)
        body[i] = SGPoint{nonFeaturePoints[2 * i], nonFeaturePoints[2 * i + 1]};
    for (int32_t i = 0; i < featureCount; ++i)
        feature[i] = SGPoint{featurePoints[2 * i], featurePoints[2 * i + 1]};
    if (nonFeatureCount == 3 && IsDegenerateTriangle(body))
    {
        PELVANE_LOG_ERROR("Toy pattern %d: its three feet lie within one unit of their centre and cannot be told "
                          "apart; not registered",
                          id);
        return 0;
    }
    ModuleState().pendingPatterns.emplace_back(id, body, nonFeatureCount, feature, featureCount);
    return 1;
}

void MiDSetTouchPatternCenterPos(int32_t index, const float* centre)
{
    Module& module = ModuleState();
    // The index counts within the pending batch, so it stops matching once a call through
    // singleton has consumed that batch.
    if (!centre || index < 0 || index >= static_cast<int32_t>(module.pendingPatterns.size()))
        return;
    module.pendingPatterns[static_cast<std::size_t>(index)].MiDPatSetCenterPos(SGPoint{centre[0], centre[1]});
}

int32_t MiDNumIdsDetected()
{
    // Even a read goes through singleton, so pending patterns replace the recogniser first and
    // what the old one had found is dropped.
    return MiD::singleton()->numIdsPresent();
}

int32_t MiDGetId(int32_t n)
{
    return MiD::singleton()->getId(n);
}

float MiDGetX(int32_t patternIndex)
{
    return MiD::singleton()->positionFor(patternIndex).x;
}

float MiDGetY(int32_t patternIndex)
{
    return MiD::singleton()->positionFor(patternIndex).y;
}

float MiDGetAngle(int32_t patternIndex)
{
    return MiD::singleton()->orientationAngleFor(patternIndex);
}

void MiDShutdown()
{
    // Works on the module directly, since singleton could build a recogniser just to have it
    // deleted.
    Module& module = ModuleState();
    module.recogniser.reset();
    module.pendingPatterns.clear();
    module.touches.clear();
    module.touchChangeFlags = 0;
}
