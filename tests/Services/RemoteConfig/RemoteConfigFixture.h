// What the remote configuration tests share: a publisher key, settings that
// name the peers, a calendar clock the test moves, a reachable network, and
// polling with a generous deadline for answers that come from other threads.
#pragma once

#include "Core/Time/Clock.h"
#include "IO/Documents/Settings.h"
#include "Network/Reachability.h"
#include "support/Peers/RemoteConfigSigner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace PelvaneTest
{

// The calendar time the remote configuration sees.
inline int64_t& FakeCalendarNow()
{
    static int64_t now = 1700000000;
    return now;
}

inline int64_t FakeCalendar()
{
    return FakeCalendarNow();
}

// Calls step until done holds, or fails after a generous deadline.
inline bool PollUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::seconds deadline = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        step();
        std::this_thread::yield();
    }
    return true;
}

class RemoteConfigTestBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        signer = new RemoteConfigSigner;
        Pelvane::Reachability::SetFlagsSource([](bool) { return Pelvane::Reachability::kFlagReachable; });
    }

    static void TearDownTestSuite()
    {
        delete signer;
        signer = nullptr;
    }

    void SetUp() override
    {
        FakeCalendarNow() = 1700000000;
        previousCalendar = Pelvane::SetCalendarSource(&FakeCalendar);
        Pelvane::Settings::SetInstance(&settings);
    }

    void TearDown() override
    {
        Pelvane::Settings::SetInstance(nullptr);
        Pelvane::SetCalendarSource(previousCalendar);
    }

    void UseSettings(const std::string& urls, int dnsPort = 0)
    {
        const std::string text = signer->SettingsText(urls, dnsPort);
        settings.Parse(text.c_str());
    }

    static inline RemoteConfigSigner* signer = nullptr;
    Pelvane::Settings settings;
    Pelvane::CalendarSource previousCalendar = nullptr;
};

} // namespace PelvaneTest
