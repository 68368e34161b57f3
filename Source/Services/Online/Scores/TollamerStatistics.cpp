/*
 * Keeps a process-wide queue of statistics events inside one document. New events pass through
 * Append, which caps the list, and then Commit, which marks the section changed and saves. Using
 * the queue before Open or after Close creates a document without a path; a later Open with a path
 * replaces it and does not carry its events over.
 */
#include "Services/Online/Scores/TollamerStatistics.h"

#include "Core/Log.h"
#include "Services/Online/Sync/TollamerAmounts.h"

#include <ctime>

namespace Pelvane
{

using namespace TollamerKeys;

TollamerStatistics& TollamerStatistics::GetInstance()
{
    static TollamerStatistics instance;
    return instance;
}

void TollamerStatistics::Open(const std::string& path)
{
    // Opening the same path again keeps the document and its queued events.
    if (document != nullptr && document->GetPath() == path && !path.empty())
        return;
    document = std::make_unique<TollamerDocument>(path, !path.empty());
    overflowWarned = false;
}

void TollamerStatistics::Close()
{
    document.reset();
}

TollamerDocument& TollamerStatistics::GetDocument()
{
    if (document == nullptr)
        Open(std::string());
    return *document;
}

Json::Value& TollamerStatistics::EventList()
{
    Json::Value& data = GetDocument().GetData();
    // Each level is forced to its expected type before it is indexed, so a value of another type
    // is replaced by an empty one.
    if (!data.isObject())
        data = Json::Value(Json::objectValue);
    Json::Value& statistics = data[kStatistics];
    if (!statistics.isObject())
        statistics = Json::Value(Json::objectValue);
    Json::Value& events = statistics[kEvents];
    if (!events.isArray())
        events = Json::Value(Json::arrayValue);
    return events;
}

const Json::Value& TollamerStatistics::GetEvents()
{
    return EventList();
}

void TollamerStatistics::Append(const Json::Value& event)
{
    Json::Value& events = EventList();
    events.append(event);
    if (events.size() <= kMaxEvents)
    {
        overflowWarned = false;
        return;
    }
    // Two events over the cap make excess 2, so copying starts at index 2 and the two oldest fall
    // out.
    const Json::ArrayIndex excess = events.size() - static_cast<Json::ArrayIndex>(kMaxEvents);
    Json::Value kept(Json::arrayValue);
    for (Json::ArrayIndex i = excess; i < events.size(); ++i)
        kept.append(std::move(events[i]));
    events = std::move(kept);
    // Warns once per run of overflow; the flag is cleared when a later append ends within the cap.
    if (!overflowWarned)
    {
        PELVANE_LOG_WARNING("Online statistics: more than %zu events queued; the oldest are dropped", kMaxEvents);
        overflowWarned = true;
    }
}

void TollamerStatistics::Commit()
{
    TollamerDocument& target = GetDocument();
    target.MarkChanged(kStatistics);
    target.Save();
}

void TollamerStatistics::AddEvent(const std::string& id, int number)
{
    Json::Value event(Json::objectValue);
    // When now is set, it supplies the time instead of the system clock.
    event["ts"] = static_cast<Json::Int64>(now != nullptr ? now() : static_cast<int64_t>(std::time(nullptr)));
    event["eventId"] = number;
    event["id"] = id;
    Append(event);
    Commit();
}

void TollamerStatistics::AppendEvents(const Json::Value& events)
{
    if (!events.isArray() || events.empty())
        return;
    // The argument must not be the list GetEvents returns, because Append changes that list during
    // the loop. Saving waits until the end, so a batch costs one save.
    for (const auto& event : events)
        if (!event.isNull())
            Append(event);
    Commit();
}

} // namespace Pelvane
