// The statistics events: saved as they are added, stamped past 2038, capped
// with the oldest dropped.
#include "Services/Online/Scores/TollamerStatistics.h"

#include "Services/Online/OnlineFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Pelvane::TollamerStatistics;

// Feeds events to the single statistics instance and compares its queue with the file in the
// fixture's save folder. Each test opens the instance on that path before adding events. Since the
// instance outlives a test, TearDown takes the clock back and closes it before the base fixture
// goes.
int64_t FarFuture()
{
    // 2^33 is 8589934592, above the signed 32-bit limit of 2147483647, so a stamp cut to 32 bits
    // could not compare equal.
    return int64_t{1} << 33;
}

class StatisticsTest : public OnlineTest::OnlineFixture
{
protected:
    void TearDown() override
    {
        TollamerStatistics::GetInstance().SetClock(nullptr);
        TollamerStatistics::GetInstance().Close();
        OnlineFixture::TearDown();
    }

    std::string Path() const { return (root / "save" / TollamerStatistics::kFile).string(); }
};

TEST_F(StatisticsTest, AnEventIsOnDiskAtOnceWithA64BitStamp)
{
    TollamerStatistics& statistics = TollamerStatistics::GetInstance();
    // Set before the first event, so that both get the fixed stamp.
    statistics.SetClock(&FarFuture);
    statistics.Open(Path());
    statistics.AddEvent("MEDIA_M1", TollamerStatistics::kMediaRead);
    statistics.AddEvent("MEDIA_M1", TollamerStatistics::kMediaRead);

    // What a crash right now would leave: the file alone.
    const Json::Value onDisk = ReadDocument(Path());
    const Json::Value& events = onDisk["statistics"]["events"];
    // Two identical events stay two entries; they are not merged.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events)
    {
        EXPECT_EQ(event["id"].asString(), "MEDIA_M1");
        EXPECT_EQ(event["eventId"].asInt(), 1);
        EXPECT_EQ(event["ts"].asInt64(), FarFuture());
    }
    EXPECT_TRUE(Pelvane::TollamerDocument(Path(), true).GetMeta()["hasChanged"]["statistics"].asBool());
}

TEST_F(StatisticsTest, TheQueueKeepsTheNewestThousandWithOneWarning)
{
    TollamerStatistics& statistics = TollamerStatistics::GetInstance();
    statistics.Open(Path());
    PelvaneTest::LogCapture log;
    // Five over the bound, so E0 to E4 are dropped and E5 becomes the first entry.
    const size_t total = TollamerStatistics::kMaxEvents + 5;
    for (size_t i = 0; i < total; ++i)
        statistics.AddEvent("E" + std::to_string(i), 1);
    const Json::Value& events = statistics.GetEvents();
    ASSERT_EQ(events.size(), TollamerStatistics::kMaxEvents);
    EXPECT_EQ(events[0u]["id"].asString(), "E5");
    EXPECT_EQ(events[events.size() - 1]["id"].asString(), "E" + std::to_string(total - 1));
    // Five events were dropped, yet the warning is logged once, not per event.
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("oldest are dropped"));

    // Events a failed sync gives back are held to the same bound.
    Json::Value back(Json::arrayValue);
    // The queue is already full, so these three would take it past the bound if AppendEvents did
    // not trim, both in memory and in the file.
    for (int i = 0; i < 3; ++i)
        back.append(Json::Value(Json::objectValue))["id"] = "B" + std::to_string(i);
    statistics.AppendEvents(back);
    EXPECT_EQ(statistics.GetEvents().size(), TollamerStatistics::kMaxEvents);
    EXPECT_EQ(ReadDocument(Path())["statistics"]["events"].size(), TollamerStatistics::kMaxEvents);
}

} // namespace
