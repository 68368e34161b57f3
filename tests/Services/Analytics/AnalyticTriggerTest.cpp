// The analytic triggers of a provider file read through the real service
// manager: inheritance of abstract builders, one trigger per event name, the
// four parameter kinds, what is skipped, and the triggers leaving the
// dispatcher with their service.
#include "Services/Analytics/AnalyticFakes.h"
#include "Services/ServiceFixtures.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "Services/Analytics/AnalyticTrigger.h"
#include "Services/Framework/EventDispatcher.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Framework/SingleServiceProvider.h"
#include "Services/Interfaces/AnalyticsService.h"
#include "support/Fakes/FakeService.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;
using Lines = std::vector<std::string>;

namespace
{

// A reporting service as the analytics providers make them: it registers its
// builder kinds when constructed and reads its section's triggers when
// initialised.
class ReportingService final : public PelvaneTest::FakeService<IAnalyticsService>
{
public:
    explicit ReportingService(ServiceManager* serviceManager)
        : FakeService("Provider_Analytics"), manager(serviceManager)
    {
        AnalyticBuilderFactory::RegisterCreator(std::make_unique<AnalyticFakes::RecordingCreator>("Recording"));
        AnalyticBuilderFactory::RegisterCreator(std::make_unique<AnalyticFakes::RecordingCreator>("Second"));
    }

    bool Initialise() override
    {
        const TiXmlElement* section = manager->GetConfig()->GetServiceConfig("Provider_Analytics", "IAnalyticsService");
        if (section != nullptr)
            LoadAnalyticTriggers(*section, triggers);
        return true;
    }
    void SendApplicationInstalled() override {}
    void SendApplicationUninstalled() override {}
    void SendUserInformation() override {}

    AnalyticTriggerMap triggers;

private:
    ServiceManager* manager;
};

class Provider_Analytics final : public SingleServiceProvider<ReportingService>
{
public:
    static constexpr const char* kName = "Provider_Analytics";
    using SingleServiceProvider::SingleServiceProvider;
    const char* GetName() const override { return kName; }
};

class AnalyticTriggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceFakes::MountServiceFixtures();
        AnalyticFakes::Runs().clear();
        manager.Initialise("analytics", "1.0.0");
        static ProviderBuilderOf<Provider_Analytics> builder;
        manager.RegisterProvider(&builder);
        manager.InitialiseProviders();
        auto* provider = static_cast<Provider_Analytics*>(manager.GetProvider(Provider_Analytics::kName));
        ASSERT_NE(provider, nullptr);
        service = provider->GetService();
        ASSERT_NE(service, nullptr);
    }

    static Lines Send(Event& event)
    {
        AnalyticFakes::Runs().clear();
        event.Send();
        return AnalyticFakes::Runs();
    }
    static Lines Send(const char* name)
    {
        Event event(name);
        return Send(event);
    }

    ServiceManager manager;
    ReportingService* service = nullptr;
};

} // namespace

TEST_F(AnalyticTriggerTest, EventsRunTheirBuildersWithInheritedParametersFirst)
{
    struct Case
    {
        const char* event;
        Lines runs;
    };
    const Case cases[] = {
        // Own k2 over the inherited one in its place, own k3 after; a
        // grandchild inherits through its parent; a parent defined later or
        // never gives an empty inherited list.
        {"OnInherit",
         {"Recording OnInherit: k1=x k2=z k3=w", "Recording OnInherit: k1=x k2=y k4=b", "Recording OnInherit: e=1",
          "Recording OnInherit: own=1"}},
        // Two "event" elements of one name are one trigger: its builders run
        // in the order of the "builder" elements across both.
        {"OnTwice", {"Recording OnTwice: n=1", "Second OnTwice: n=2", "Recording OnTwice: n=3"}},
        // Event names are known by their case-blind hash.
        {"ontwice", {"Recording ontwice: n=1", "Second ontwice: n=2", "Recording ontwice: n=3"}},
        // Unknown, missing and wrongly cased parameter kinds are dropped, an
        // unregistered builder kind is passed over, the next builder runs.
        {"OnSkips", {"Recording OnSkips: kept=1", "Second OnSkips:"}},
        // A builder whose parameters are all invalid is still made and sends.
        {"OnInvalid", {"Recording OnInvalid: !=1 !novalue= !noarg= !novar="}},
        {"NobodyListens", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.event), c.runs) << c.event;

    EXPECT_EQ(service->triggers.Size(), 7u) << "the event without a trigger adds none";
    EXPECT_EQ(service->triggers.Find(""), nullptr);
}

TEST_F(AnalyticTriggerTest, JsonParametersWriteTheirNonEmptyValidMembersCompactly)
{
    Event event("OnJson");
    event.SetParameter("Score", 42);
    event.SetParameter("name", "ann \"the\" best");
    EXPECT_EQ(Send(event), (Lines{"Recording OnJson: empty=null\n"
                                  " filled={\"name\":\"ann \\\"the\\\" best\",\"score\":\"42\"}\n"
                                  " !invalid=null\n"}));
}

TEST_F(AnalyticTriggerTest, RegisteredVariablesGiveTheirTextOrTheirRemainder)
{
    const Lines withoutVariables{"Recording OnVars: !score= !loss= !lowest= !plain= !missing="};
    EXPECT_EQ(Send("OnVars"), withoutVariables);
    {
        RegisteredVarHandle<int> score(AsciiString("an_score"), 1234);
        RegisteredVarHandle<int> loss(AsciiString("an_loss"), -7);
        RegisteredVarHandle<int> lowest(AsciiString("an_lowest"), INT_MIN);
        // The lowest int modulo -1 is 0, not a trap.
        EXPECT_EQ(Send("OnVars"),
                  (Lines{"Recording OnVars: score=4 loss=-2 lowest=0 plain=1234 !missing="}));
    }
    // Withdrawn variables are found no more.
    EXPECT_EQ(Send("OnVars"), withoutVariables);
}

TEST_F(AnalyticTriggerTest, TriggersLeaveTheDispatcherWithTheirService)
{
    EventDispatcher& dispatcher = EventDispatcher::GetInstance();
    const int32_t before = dispatcher.GetListenerCount("OnTwice");
    EXPECT_EQ(before, 1);
    manager.RemoveProvider(Provider_Analytics::kName);
    EXPECT_EQ(dispatcher.GetListenerCount("OnTwice"), 0);
    EXPECT_TRUE(Send("OnTwice").empty());
}
