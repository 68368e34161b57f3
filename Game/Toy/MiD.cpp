/*
 * Recognises patterned toys by the touches they make and follows them from frame to frame. cache()
 * stores touch entries and updateState30() takes the newest through a state machine: a search
 * tries triples of touches against the patterns, two further frames must confirm the match, then
 * the tracker follows it, with a limited number of frames to recover when that fails. patterns and
 * trackables run in parallel, so one index names a pattern, its trackable and its id. Results land
 * in the trackables, which the output methods read. One pattern at a time is followed, the one in
 * tracker->patternIndex.
 */
#include "Game/Toy/MiD.h"

#include "Core/Time/Clock.h"

#include <cmath>

void MiDTrackable::setFeaturePointsActive(int32_t index, bool active)
{
    // An index out of range is ignored, so a caller need not know how many flags there are.
    if (index >= 0 && index < kFeatureFlags)
        featureActive[index] = active ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Building and resetting

MiD::MiD()
{
    initialize({}, MiDInternals());
}

MiD::MiD(const std::vector<MiDTouchPattern>& givenPatterns)
{
    initialize(givenPatterns, MiDInternals());
}

MiD::MiD(const std::vector<MiDTouchPattern>& givenPatterns, const MiDInternals& givenInternals)
{
    initialize(givenPatterns, givenInternals);
}

void MiD::initialize(const std::vector<MiDTouchPattern>& givenPatterns, const MiDInternals& givenInternals)
{
    patterns.clear();
    trackables.clear();
    patterns.reserve(givenPatterns.size());
    trackables.reserve(givenPatterns.size());
    for (const MiDTouchPattern& pattern : givenPatterns)
    {
        // Both lists are filled in the same order and must stay the same length, because
        // bestPattern and the ids index either one.
        patterns.push_back(pattern.copy());
        MiDTrackable trackable;
        trackable.pattern = pattern.copy();
        trackables.push_back(trackable);
    }
    internals = givenInternals;
    for (int32_t i = 0; i < 5; ++i)
        candidateTouches[i] = candidatePoints[i] = bestTouches[i] = bestPoints[i] = kNone;
    for (int32_t i = 0; i < kMaxTouches; ++i)
        touchOwner[i] = touchPoint[i] = kNone;
    // The cache must exist before reset() below, which clears it.
    touchCache = std::make_unique<MiDTouchCache>();
    tracker = std::make_unique<MidTracking>();
    reset();
}

// Marks the toys as lost but leaves their last position and angle in place.
void MiD::ResetTrackables()
{
    for (MiDTrackable& trackable : trackables)
    {
        trackable.detected = 0;
        trackable.lost = 1;
        trackable.detectionTime = 0.0;
        for (int32_t i = 0; i < MiDTrackable::kFeatureFlags; ++i)
            trackable.setFeaturePointsActive(i, false);
    }
}

// Forgets the toys and the cached touches. The tracker keeps its recorded frames, so updateState30
// still turns away an entry no newer than the last of them.
void MiD::reset()
{
    ResetTrackables();
    touchCache->Clear();
    state = kSearching;
    counter = 0;
}

void MiD::cache(const MiDTouchEvent* events, int32_t n, double time)
{
    // Nothing is recognised here. The next updateState30 looks at the newest entry alone, so of
    // several cached between two steps the last one counts.
    touchCache->addEntry(MiDTouchCacheEntry(events, n, time));
}

// ---------------------------------------------------------------------------
// Detection

int32_t MiD::updateState27()
{
    // Ownership is worked out from nothing on each search, because touch numbers are places in one
    // cache entry and mean nothing for another.
    ResetTrackables();
    for (int32_t i = 0; i < 5; ++i)
        candidateTouches[i] = candidatePoints[i] = bestTouches[i] = bestPoints[i] = kNone;
    for (int32_t i = 0; i < kMaxTouches; ++i)
        touchOwner[i] = touchPoint[i] = kNone;

    const MiDTouchCacheEntry* entry = touchCache->Newest();
    if (!entry || entry->count() < 3 || entry->count() > kMaxTouches)
        return 0;
    const int32_t touchCount = entry->count();
    // Each match takes three touches off the count, so any drop means a toy was found: 4 touches
    // with one match leave 1 and answer 1, without a match 4 come back and the answer is 0.
    return checkMultiToyPat3P(touchCount, touchCount) < touchCount ? 1 : 0;
}

// Tries the free touches as triples i < j < k until one fits a pattern, then goes on with those
// left, so 6 touches can yield two matches. With 5 touches there are at most 10 triples to try.
// Returns how many touches stayed unclaimed.
int32_t MiD::checkMultiToyPat3P(int32_t touchCount, int32_t remaining)
{
    if (touchCount > kMaxTouches)
        touchCount = kMaxTouches;
    MidPolygon patternPolygon(3);
    MidPolygon touchPolygon(3);
    for (int32_t i = 0; i + 2 < touchCount; ++i)
    {
        if (touchOwner[i] != kNone)
            continue;
        bool matched = false;
        for (int32_t j = i + 1; j + 1 < touchCount && !matched; ++j)
        {
            if (touchOwner[j] != kNone)
                continue;
            for (int32_t k = j + 1; k < touchCount; ++k)
            {
                if (touchOwner[k] != kNone)
                    continue;
                candidateTouches[0] = i;
                candidateTouches[1] = j;
                candidateTouches[2] = k;
                candidatePoints[0] = 0;
                candidatePoints[1] = 1;
                candidatePoints[2] = 2;
                // Both the close match (5) and the one within the threshold (1) are accepted.
                if (CalculateDdToPattern(patternPolygon, touchPolygon, 3) < 1)
                    continue;

                touchOwner[i] = touchOwner[j] = touchOwner[k] = bestPattern;
                // Copied at once, because the next triple tried can overwrite bestTouches and
                // bestPoints. The last two places hold kNone for a three-point toy and are skipped
                // by the range test.
                for (int32_t m = 0; m < 5; ++m)
                    if (bestTouches[m] >= 0 && bestTouches[m] < kMaxTouches)
                        touchPoint[bestTouches[m]] = bestPoints[m];
                MiDTrackable& trackable = trackables[static_cast<std::size_t>(bestPattern)];
                trackable.detected = 1;
                trackable.lost = 0;
                trackable.detectionTime = static_cast<double>(Pelvane::GetTimeSeconds());
                remaining -= 3;
                if (remaining < 3)
                    return remaining;
                // These three are taken: on to the next free first touch.
                matched = true;
                // This leaves the k loop, and matched ends the j loop.
                break;
            }
        }
    }
    return remaining;
}

// Fits the candidate triple to each pattern with three body points and keeps the smallest misfit
// in bestPattern, bestTouches and bestPoints. Returns 5 for a misfit under 16, 1 for one within
// matchThreshold and 0 otherwise. With misfits of 400 and then 90 the second pattern wins and 90
// is held against the threshold; a 12 would end the search at once.
int32_t MiD::CalculateDdToPattern(MidPolygon& pattern, MidPolygon& touches, int32_t pointCount)
{
    const MiDTouchCacheEntry* entry = touchCache->Newest();
    if (!entry || pointCount != 3)
        return 0;

    uint32_t best = 65535;
    bool tried = false;
    SGPoint position;
    float angle = 0.0f;
    for (int32_t p = 0; p < PatternCount(); ++p)
    {
        const MiDTouchPattern& candidate = patterns[static_cast<std::size_t>(p)];
        if (candidate.numNonFeaturePoints() != pointCount)
            continue;
        tried = true;
        pattern.SetPointCount(3);
        touches.SetPointCount(3);
        for (int32_t v = 0; v < 3; ++v)
        {
            const SGPoint corner = candidate.nonFeaturePoint(v);
            pattern.SetPoint(v, corner.x, corner.y);
            const SGPoint touch = entry->cacheElement(candidateTouches[v]).touchPoint();
            touches.SetPoint(v, touch.x, touch.y);
        }
        touches.MidMoveToCenter();
        pattern.MidMoveToCenter();
        touches.MidUpdateVertexMatr(pattern);
        touches.MidGetMinDistanceSquare(pattern);

        // On equal misfits the earlier pattern stays.
        if (touches.Misfit() >= best)
            continue;
        bestPattern = p;
        position = touches.Centre();
        angle = touches.BestAngle();
        for (int32_t m = 0; m < 3; ++m)
        {
            // A and B give places within the triple, not touch numbers. With candidate touches 1,
            // 3, 4 and A(0) = 2, the first pair's touch is 4.
            bestTouches[m] = candidateTouches[touches.A(m)];
            bestPoints[m] = candidatePoints[touches.B(m)];
        }
        for (int32_t m = 3; m < 5; ++m)
        {
            bestTouches[m] = candidateTouches[m];
            bestPoints[m] = candidatePoints[m];
        }
        if (touches.Misfit() < 16)
        {
            MiDTrackable& trackable = trackables[static_cast<std::size_t>(p)];
            trackable.position = position;
            trackable.angle = angle;
            trackable.matchDistance = touches.Misfit();
            return 5;
        }
        best = touches.Misfit();
    }

    // Without a pattern of three body points nothing was compared, and best still holds its
    // starting value.
    if (!tried || static_cast<float>(best) > internals.matchThreshold)
        return 0;
    MiDTrackable& trackable = trackables[static_cast<std::size_t>(bestPattern)];
    trackable.position = position;
    trackable.angle = angle;
    trackable.matchDistance = best;
    return 1;
}

// ---------------------------------------------------------------------------
// The per-frame step

int32_t MiD::updateState30(double /*time*/, int32_t touchChangeFlags)
{
    const MiDTouchCacheEntry* newest = touchCache->Newest();
    if (!newest)
        return 0;
    // A copy: a reset below empties the cache.
    const MiDTouchCacheEntry entry = *newest;
    const int32_t touchCount = entry.count();

    // Stands before the time test, so a lone finger that sends no new entries is counted as well:
    // the 31st step in a row with one touch resets everything.
    if (state == kTracking)
    {
        if (touchCount == 1)
        {
            if (++counter >= 31)
                reset();
        }
        else
            counter = 0;
    }

    if (tracker->HasFrame() && entry.Time() <= tracker->frameTimes[tracker->NewestFrame()])
        return 0;

    switch (state)
    {
    case kSearching:
        if (touchCount < 3)
            return 1;
        // The order matters: the search sets bestPattern and the touch owners, the pattern copy
        // turns them into slots, and the frame copy reads those slots.
        if (updateState27() && MidCopyTrackingPatternFromSetting())
        {
            MidCopyTrackingDataFromCache(entry);
            const MiDTrackable& trackable = trackables[static_cast<std::size_t>(bestPattern)];
            tracker->angle = trackable.angle;
            tracker->centre = trackable.position;
            state = kFoundOnce;
            counter = 0;
        }
        else
            ++counter;
        return 1;
    case kFoundOnce:
    case kConfirmed:
        ConfirmFrame(entry, touchCount, touchChangeFlags);
        return 1;
    case kTracking:
    case kReassignFailed:
    case kUpdateFailed:
        TrackFrame(entry, touchCount, touchChangeFlags);
        return 1;
    default:
        return 1;
    }
}

void MiD::ConfirmFrame(const MiDTouchCacheEntry& entry, int32_t touchCount, int32_t touchChangeFlags)
{
    const bool confirmed = state == kConfirmed;
    // Set first, so that each early return below drops the candidate and starts the search over.
    // Success moves kFoundOnce to kConfirmed and kConfirmed to kTracking.
    state = kSearching;
    if (touchCount < 3)
        return;
    if (touchChangeFlags & 1)
    {
        // The set of touches changed: the toy must be found again, and as
        // the same pattern.
        if (!updateState27() || bestPattern != tracker->patternIndex)
            return;
        // The new search renumbered the touches, so the slots must be filled again before the
        // frame is read through them.
        MidCopyTrackingMatrix();
    }
    MidCopyTrackingDataFromCache(entry);
    tracker->GetLastCenterPos();
    MiDTrackable& trackable = trackables[static_cast<std::size_t>(tracker->patternIndex)];
    trackable.position = tracker->centre;
    trackable.angle = tracker->GetLastRotAngle();
    if (confirmed)
        tracker->InitFillLastTouchData();
    if (!tracker->VerifyDataWithHistory(3))
        return;
    if (confirmed)
    {
        tracker->lastTouchCount = touchCount;
        state = kTracking;
    }
    else
        state = kConfirmed;
}

void MiD::TrackFrame(const MiDTouchCacheEntry& entry, int32_t touchCount, int32_t touchChangeFlags)
{
    // The state on entry, kept because state can change below while the rest of the frame is still
    // handled as tracking.
    const bool tracking = state == kTracking;
    // A failed state sets the counter to 0, so ten frames may try to recover and the eleventh goes
    // back to searching.
    if (!tracking && ++counter >= 11)
    {
        state = kSearching;
        return;
    }
    if ((touchChangeFlags & 1) || touchCount != tracker->lastTouchCount)
    {
        // A failure here does not end the frame: if some foot still has a touch, the pose is
        // updated below, and the state stays kReassignFailed for the next frame to recover from.
        if (!ReassignTouches(entry) && tracking)
        {
            state = kReassignFailed;
            counter = 0;
        }
    }
    // While recovering, the count from the last tracked frame is kept, so a differing count asks
    // for a new assignment on each frame.
    if (tracking)
        tracker->lastTouchCount = touchCount;
    // No touch left on any foot: there is no frame to record, and taking
    // the empty slots as (0, 0) would move the toy to the corner.
    bool anyFoot = false;
    for (int32_t slot = 0; slot < tracker->pointCount && slot < MidTracking::kSlots; ++slot)
        anyFoot = anyFoot || tracker->slotTouch[slot] != MidTracking::kNone;
    if (!anyFoot)
    {
        if (tracking)
        {
            state = kReassignFailed;
            counter = 0;
        }
        return;
    }
    MidCopyTrackingDataFromCache(entry);
    if (tracker->UpdateFillLastTouchData(touchChangeFlags) < 0)
    {
        // Gives back the place in the ring that the refused frame took, so the next frame
        // overwrites it.
        StepFrameBack();
        if (tracking)
        {
            state = kUpdateFailed;
            counter = 0;
        }
        return;
    }

    MiDTrackable& trackable = trackables[static_cast<std::size_t>(tracker->patternIndex)];
    trackable.angle = tracker->angle;
    trackable.position = tracker->centre;
    trackable.matchDistance = 0;
    if (tracking)
    {
        // Reported one frame ahead when the frames come slowly.
        const SGPoint ahead = tracker->CalculateFuturePosByTime(entry.Time());
        // Only the reported position is moved; tracker->centre keeps the measured one, so the
        // prediction does not build on itself.
        trackable.position.x += ahead.x;
        trackable.position.y += ahead.y;
        const int32_t firstFeature = trackable.pattern.numNonFeaturePoints();
        for (int32_t flag = 0; flag < 2; ++flag)
        {
            // Feature points follow the body points in the slots. With three body points and one
            // feature point, slot 3 sets flag 0, and slot 4 lies past pointCount, so flag 1 is
            // left alone.
            const int32_t slot = firstFeature + flag;
            if (slot < tracker->pointCount && slot < MidTracking::kSlots)
                trackable.setFeaturePointsActive(flag, tracker->slotTouch[slot] != MidTracking::kNone);
        }
    }
    else
    {
        tracker->lastTouchCount = touchCount;
        state = kTracking;
    }
}

int32_t MiD::ReassignTouches(const MiDTouchCacheEntry& entry)
{
    // This empties the slots before the tracker fills them from the raw touches, so a failed
    // assignment can leave no foot with a touch; TrackFrame checks for that.
    MidPutTrackingDataFromCache(entry);
    return tracker->MiDUpdateTrackingMatrix();
}

void MiD::StepFrameBack()
{
    tracker->frameIndex = tracker->frameIndex <= 0 ? MidTracking::kFrames - 1 : tracker->frameIndex - 1;
}

// ---------------------------------------------------------------------------
// Filling the tracker

int32_t MiD::MidCopyTrackingPatternFromSetting()
{
    if (bestPattern < 0 || bestPattern >= PatternCount())
        return 0;
    const MiDTouchPattern& pattern = patterns[static_cast<std::size_t>(bestPattern)];
    const int32_t bodyPoints = pattern.numNonFeaturePoints();
    const int32_t total = bodyPoints + pattern.numFeaturePoints();
    if (bodyPoints > MidTracking::kSlots || total > MidTracking::kSlots)
        return 0;

    MidTracking& track = *tracker;
    track.patternIndex = bestPattern;
    for (int32_t slot = 0; slot < MidTracking::kSlots; ++slot)
    {
        if (slot < bodyPoints)
            track.referencePoints[slot] = pattern.nonFeaturePoint(slot);
        else if (slot < total)
            track.referencePoints[slot] = pattern.featurePoint(slot - bodyPoints);
        else
            track.referencePoints[slot] = SGPoint();
        track.slotTouch[slot] = MidTracking::kNone;
        track.slotPoint[slot] = slot < total ? slot : MidTracking::kNone;
    }
    track.pointCount = total;
    MidCopyTrackingMatrix();
    return 1;
}

// Turns the search's touch-to-point table into the tracker's point-to-touch table: if touch 4
// belongs to bestPattern as point 1, slotTouch[1] becomes 4. Touches of other patterns are passed
// over.
void MiD::MidCopyTrackingMatrix()
{
    MidTracking& track = *tracker;
    for (int32_t slot = 0; slot < track.pointCount && slot < MidTracking::kSlots; ++slot)
        track.slotTouch[slot] = MidTracking::kNone;
    for (int32_t touch = 0; touch < kMaxTouches; ++touch)
        if (touchOwner[touch] == bestPattern && touchPoint[touch] >= 0 && touchPoint[touch] < track.pointCount &&
            touchPoint[touch] < MidTracking::kSlots)
            track.slotTouch[touchPoint[touch]] = touch;
}

// Records the entry as the next frame of the ring. A slot without a touch is stored as (0, 0) with
// present 0, so present must be looked at before the point is used.
void MiD::MidCopyTrackingDataFromCache(const MiDTouchCacheEntry& entry)
{
    MidTracking& track = *tracker;
    track.frameIndex = track.NextFrame();
    SGPoint* points = track.framePoints[track.frameIndex];
    int32_t found = 0;
    for (int32_t slot = 0; slot < MidTracking::kSlots; ++slot)
    {
        track.present[slot] = 0;
        points[slot] = SGPoint();
        if (slot < track.pointCount && track.slotTouch[slot] != MidTracking::kNone)
        {
            points[slot] = entry.cacheElement(track.slotTouch[slot]).touchPoint();
            track.present[slot] = 1;
            ++found;
        }
    }
    track.presentCount = found;
    track.frameTimes[track.frameIndex] = entry.Time();
}

void MiD::MidPutTrackingDataFromCache(const MiDTouchCacheEntry& entry)
{
    MidTracking& track = *tracker;
    for (int32_t slot = 0; slot < track.pointCount && slot < MidTracking::kSlots; ++slot)
        track.slotTouch[slot] = MidTracking::kNone;
    for (int32_t touch = 0; touch < MidTracking::kTouches; ++touch)
        track.rawTouches[touch] = touch < entry.count() ? entry.cacheElement(touch).touchPoint() : SGPoint();
    // Here this counts all touches of the entry; MidCopyTrackingDataFromCache later replaces it
    // with the number of filled slots.
    track.presentCount = entry.count();
    // The time goes into the next frame's place, but frameIndex is not moved on here.
    track.frameTimes[track.NextFrame()] = entry.Time();
}

// ---------------------------------------------------------------------------
// Outputs

int32_t MiD::numIdsPresent() const
{
    int32_t present = 0;
    for (const MiDTrackable& trackable : trackables)
        present += trackable.IsPresent() ? 1 : 0;
    return present;
}

// Counts present toys, not patterns: with patterns 1 and 3 present, n = 0 gives 1, n = 1 gives 3
// and n = 2 gives kNoId.
int32_t MiD::getId(int32_t n) const
{
    if (n < 0)
        return kNoId;
    for (int32_t i = 0; i < PatternCount(); ++i)
        if (trackables[static_cast<std::size_t>(i)].IsPresent() && n-- == 0)
            return i;
    return kNoId;
}

// The tracked position belongs to the centroid of the pattern's points, so a pattern with its own
// centre needs the offset between the two, turned by the toy's angle. An offset of (3, 4) has
// length 5; at angle 0 it is added as it is, after a quarter turn as (-4, 3).
SGPoint MiD::positionFor(int32_t patternIndex)
{
    if (patternIndex < 0 || patternIndex >= PatternCount())
        return SGPoint();
    MiDTrackable& trackable = trackables[static_cast<std::size_t>(patternIndex)];
    const MiDTouchPattern& pattern = trackable.pattern;
    if (!pattern.HasCentre())
        return trackable.position;
    const double dx = static_cast<double>(pattern.Centre().x) - pattern.Centroid().x;
    const double dy = static_cast<double>(pattern.Centre().y) - pattern.Centroid().y;
    const double a = std::atan2(dy, dx) + trackable.angle;
    const double r = std::sqrt(dx * dx + dy * dy);
    trackable.reportedPosition.x = static_cast<float>(trackable.position.x + r * std::cos(a));
    trackable.reportedPosition.y = static_cast<float>(trackable.position.y + r * std::sin(a));
    return trackable.reportedPosition;
}

float MiD::orientationAngleFor(int32_t patternIndex) const
{
    if (patternIndex < 0 || patternIndex >= PatternCount())
        return -100.0f;
    return trackables[static_cast<std::size_t>(patternIndex)].angle;
}
