// The toy recogniser's core: keeps the last ten touch frames, searches the
// touches of a frame for triangles that match a registered pattern, then
// follows the toy it found with the tracker, and reports which toys are
// present, where their centres are and how they are turned.
//
// States: 50 searching, 60 found once, 80 confirmed, 100 tracking, 110 the
// touches could not be reassigned, 120 a frame update failed. The game
// reaches it through the flat functions of MiDInterface.h; main thread only.
#pragma once

#include "Game/Toy/MiDTouchCache.h"
#include "Game/Toy/MiDTouchPattern.h"
#include "Game/Toy/MidPolygon.h"
#include "Game/Toy/MidTracking.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The tuning values; only the match threshold is read by the recognition,
// all seven are carried over when the recogniser is rebuilt.
struct MiDInternals
{
    float first = 25.0f;
    double second = 1.0;
    double third = 1.0;
    float matchThreshold = 25.0f;
    float fifth = 25.0f;
    double sixth = 3000.0;
    double seventh = 3000.0;
};

// What the recogniser knows of one registered pattern's toy.
struct MiDTrackable
{
    static constexpr int32_t kFeatureFlags = 10;

    // Sets flag i for i up to 9; higher (and negative) indices are ignored.
    void setFeaturePointsActive(int32_t index, bool active);
    bool IsPresent() const { return detected && !lost; }

    MiDTouchPattern pattern;
    SGPoint position;
    SGPoint reportedPosition;
    double detectionTime = 0.0;
    uint8_t detected = 0;
    uint8_t lost = 1;
    float angle = 0.0f;
    uint32_t matchDistance = 0;
    uint8_t featureActive[kFeatureFlags] = {};
};

class MiD
{
public:
    enum State : int32_t
    {
        kSearching = 50,
        kFoundOnce = 60,
        kConfirmed = 80,
        kTracking = 100,
        kReassignFailed = 110,
        kUpdateFailed = 120,
    };
    static constexpr int32_t kNone = 255;
    static constexpr int32_t kMaxTouches = MiDTouchCacheEntry::kMaxTouches;
    // getId's answer when fewer toys are present than asked for.
    static constexpr int32_t kNoId = 11;

    MiD();
    explicit MiD(const std::vector<MiDTouchPattern>& patterns);
    MiD(const std::vector<MiDTouchPattern>& patterns, const MiDInternals& internals);

    MiD(const MiD&) = delete;
    MiD& operator=(const MiD&) = delete;

    // The single recogniser of the flat functions (MiDInterface.cpp): built
    // on first use, and rebuilt with the pending patterns (keeping the old
    // internals) when patterns were added since the last call.
    static MiD* singleton();
    // Deletes the current recogniser and keeps the given one (null: the next
    // call builds a fresh one).
    static void replaceSingleton(MiD* recogniser);

    // Every toy gone, the cache emptied, searching again; the tracker is
    // kept as it is.
    void reset();
    // One frame of touches: the first min(n, 11) events, at the time.
    void cache(const MiDTouchEvent* events, int32_t n, double time);
    // Detection on the newest frame: 1 when a toy claimed three touches.
    int32_t updateState27();
    // The search over the triples of free touches; returns the count of
    // touches left unclaimed.
    int32_t checkMultiToyPat3P(int32_t touchCount, int32_t remaining);
    // The candidate triple against every three-point pattern: 5 for a close
    // match taken at once, 1 for the best match within the threshold, 0 for
    // none.
    int32_t CalculateDdToPattern(MidPolygon& pattern, MidPolygon& touches, int32_t pointCount);
    // The per-frame step: 1 when something was done, 0 otherwise.
    int32_t updateState30(double time, int32_t touchChangeFlags);

    int32_t MidCopyTrackingPatternFromSetting();
    void MidCopyTrackingMatrix();
    void MidCopyTrackingDataFromCache(const MiDTouchCacheEntry& entry);
    void MidPutTrackingDataFromCache(const MiDTouchCacheEntry& entry);

    int32_t numIdsPresent() const;
    // The pattern index of the n-th present toy (from 0), or 11.
    int32_t getId(int32_t n) const;
    // The toy's centre, turned to the pattern's own centre when it has one;
    // (0, 0) for an index that is no pattern's.
    SGPoint positionFor(int32_t patternIndex);
    // -100.0 for an index that is no pattern's.
    float orientationAngleFor(int32_t patternIndex) const;

    const MiDInternals& getInternals() const { return internals; }
    int32_t PatternCount() const { return static_cast<int32_t>(patterns.size()); }
    const MiDTouchPattern& Pattern(int32_t i) const { return patterns[static_cast<std::size_t>(i)]; }
    const MiDTrackable& Trackable(int32_t i) const { return trackables[static_cast<std::size_t>(i)]; }
    int32_t State() const { return state; }
    int32_t Counter() const { return counter; }
    int32_t BestPattern() const { return bestPattern; }
    int32_t TouchOwner(int32_t touch) const { return touchOwner[touch]; }
    int32_t TouchPoint(int32_t touch) const { return touchPoint[touch]; }
    const MidTracking& Tracker() const { return *tracker; }
    const MiDTouchCache& Cache() const { return *touchCache; }

private:
    void initialize(const std::vector<MiDTouchPattern>& givenPatterns, const MiDInternals& givenInternals);
    void ResetTrackables();
    // States 60 and 80: a found toy confirmed over the next frames.
    void ConfirmFrame(const MiDTouchCacheEntry& entry, int32_t touchCount, int32_t touchChangeFlags);
    // States 100, 110 and 120.
    void TrackFrame(const MiDTouchCacheEntry& entry, int32_t touchCount, int32_t touchChangeFlags);
    int32_t ReassignTouches(const MiDTouchCacheEntry& entry);
    void StepFrameBack();

    MiDInternals internals;
    std::vector<MiDTouchPattern> patterns;
    std::vector<MiDTrackable> trackables;
    int32_t bestPattern = 0;
    int32_t candidateTouches[5];
    int32_t candidatePoints[5];
    int32_t bestTouches[5];
    int32_t bestPoints[5];
    int32_t touchOwner[kMaxTouches];
    int32_t touchPoint[kMaxTouches];
    int32_t state = kSearching;
    std::unique_ptr<MidTracking> tracker;
    std::unique_ptr<MiDTouchCache> touchCache;
    int32_t counter = 0;
};
