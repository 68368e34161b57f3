// The online service's usage events (so far: a media item was read), queued
// in "statistics.json" of the shared folder until a sync carries them. The
// sync copies the whole document into its request, parks the events with
// the differences it sends and clears the document; a failed sync puts the
// parked events back.
//
// Every event added is saved at once, so a crash loses none. The queue holds
// at most kMaxEvents: beyond, the oldest go, with one warning until the
// queue has room again.
//
// One instance for the life of the program. The provider opens its document
// when it starts (Open) and closes it at shutdown; until then, and without a
// save folder, the document lives in memory only. Main thread only.
#pragma once

#include "Services/Online/Sync/TollamerDocument.h"

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Pelvane
{

class TollamerStatistics
{
public:
    static constexpr const char* kFile = "statistics.json";
    static constexpr size_t kMaxEvents = 1000;
    // The event number of a media read.
    static constexpr int kMediaRead = 1;

    static TollamerStatistics& GetInstance();

    // The document at path (a host path; empty: in memory only) replaces the
    // one held, unless that one already lives there.
    void Open(const std::string& path);
    // Forgets the document (it was saved with every change).
    void Close();
    bool IsOpen() const { return document != nullptr; }

    // The document (an in-memory one is made when none is open).
    TollamerDocument& GetDocument();

    // Appends {"ts": now, "eventId": number, "id": id} and saves.
    void AddEvent(const std::string& id, int number);
    // Appends events (an array; null entries are skipped) and
    // saves; used when a failed sync gives its parked events back.
    void AppendEvents(const Json::Value& events);
    // The queued events (an empty array when none).
    const Json::Value& GetEvents();

    // The clock of "ts" (seconds since 1970); tests may replace it, null
    // restores the system clock.
    using Clock = int64_t (*)();
    void SetClock(Clock clock) { now = clock; }

private:
    TollamerStatistics() = default;

    Json::Value& EventList();
    void Append(const Json::Value& event);
    void Commit();

    std::unique_ptr<TollamerDocument> document;
    Clock now = nullptr;
    bool overflowWarned = false;
};

} // namespace Pelvane
