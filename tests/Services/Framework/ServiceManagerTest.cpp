/*
 * Checks the manager's life cycle from reading a configuration folder to starting over with
 * another. Initialise reads the folder and registers the default provider unless the folder
 * disables it. Builders then add providers, InitialiseProviders starts them, and Update drives the
 * started ones and then their services. The fakes write creation, start-up, updates and deletion
 * to the shared Journal, so the tests can compare the order of these steps across providers.
 */
#include "Services/ServiceFixtures.h"
#include "support/Fakes/ServiceFakes.h"

#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Interfaces/VersionService.h"

#include <gtest/gtest.h>

using namespace Pelvane;
using namespace ServiceFakes;

namespace
{

class ServiceManagerTest : public ::testing::Test
{
protected:
    // Both are shared state outside the manager: the folders must be mounted before a test calls
    // Initialise, and entries of an earlier test must not show up in the Journal.
    void SetUp() override
    {
        MountServiceFixtures();
        Journal().clear();
    }

    static std::vector<std::string> ProviderNames(const ServiceManager& manager)
    {
        std::vector<std::string> names;
        for (const IProvider* provider : manager.GetProviders())
        {
            names.push_back(provider->GetName());
        }
        return names;
    }
};

// Records the frame time the manager shows while it updates the provider.
class FrameTimeProvider : public RecordingProvider
{
public:
    FrameTimeProvider(ServiceManagerBackend* backend) : RecordingProvider(backend, "Provider_Clock", true) {}
    void Update() override { seen = backend->GetManager()->GetFrameTime(); }
    // Stays 0 if the provider is never updated, which differs both from the -1 shown between
    // updates and from the frame times the tests pass.
    float seen = 0.0f;
};

} // namespace

TEST_F(ServiceManagerTest, AMissingConfigurationFolderLeavesTheManagerRunningWithNothingFromIt)
{
    ServiceManager manager;
    // Updating before Initialise is allowed. The update returns before its end, so the time passed
    // in stays visible and is not set back to -1.
    manager.Update(0.5f);
    EXPECT_EQ(manager.GetFrameTime(), 0.5f) << "without a configuration the update stops early";

    manager.Initialise("no-such-folder", "1.2.3");
    // The config object exists even when the folder does not, so its getters can still be called;
    // they give an empty or null answer.
    ASSERT_NE(manager.GetConfig(), nullptr);
    EXPECT_NE(manager.GetUserStore(), nullptr);
    EXPECT_EQ(manager.GetConfig()->GetFolder(), "no-such-folder/");
    EXPECT_EQ(manager.GetConfig()->GetServiceManagerElement(), nullptr);
    EXPECT_TRUE(manager.GetConfig()->GetDefines().empty());
    EXPECT_FALSE(manager.GetConfig()->HasRemoteConfig());
    EXPECT_EQ(manager.GetVersion(), "1.2.3");
    // The default provider needs no document to name it; it is there unless a folder disables it.
    EXPECT_EQ(ProviderNames(manager), (std::vector<std::string>{"Provider_Default"}));
    manager.InitialiseProviders();
    manager.Update(0.016f);
    // With a config the update runs to its end and resets the time, in contrast to the 0.5 above.
    EXPECT_EQ(manager.GetFrameTime(), -1.0f);
}

TEST_F(ServiceManagerTest, StartUpInitialisesAndUpdatesInRegistrationOrderAndALateProviderNeverRuns)
{
    ServiceManager manager;
    manager.Initialise("providers", "1.0.0");
    RecordingBuilder a("Provider_A");
    RecordingBuilder b("Provider_B", false);
    RecordingBuilder c("Provider_C");
    RecordingBuilder late("Provider_Late");
    manager.RegisterProvider(&a);
    manager.RegisterProvider(&b);
    manager.RegisterProvider(&c);
    manager.InitialiseProviders();
    manager.RegisterProvider(&late);
    auto* clock = new FrameTimeProvider(manager.GetBackend());
    // The manager takes over the object and deletes providers it drops, so the test does not
    // delete it.
    manager.AddProvider(clock);
    // A second call does not start what was added since the first: Provider_Late stays disabled
    // and the clock is not updated.
    manager.InitialiseProviders();

    EXPECT_EQ(ProviderNames(manager), (std::vector<std::string>{"Provider_Default", "Provider_A", "Provider_B",
                                                                "Provider_C", "Provider_Late", "Provider_Clock"}));
    EXPECT_TRUE(manager.GetProvider("Provider_Default")->IsEnabled());
    EXPECT_NE(manager.GetServices().find("Provider_Default/IVersionService"), manager.GetServices().end());
    EXPECT_FALSE(manager.GetProvider("Provider_B")->IsEnabled()) << "its Initialise failed";
    EXPECT_FALSE(manager.GetProvider("Provider_Late")->IsEnabled());

    // Drops the entries from creation and start-up, which leaves just the two frames.
    Journal().clear();
    manager.Update(0.25f);
    manager.Update(0.25f);
    // Enabled providers in registration order, then the services through
    // their aggregates; the late provider never, nor the failed one.
    const std::vector<std::string> frame{"update Provider_A provider", "update Provider_C provider",
                                         "update Provider_A", "update Provider_C"};
    // Both frames must look the same, so the expected list is simply the first one repeated.
    std::vector<std::string> twice = frame;
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(Journal(), twice);
    EXPECT_EQ(clock->seen, 0.0f) << "registered after InitialiseProviders: never updated";
    // Only A and C contribute a service. B failed to start and Provider_Late was never started, so
    // neither has one here.
    EXPECT_EQ(manager.GetServiceAggregate<IPushService>()->GetServiceCount(), 2);

    Journal().clear();
    // Unlike updates, this notice goes to disabled providers as well, so B, Provider_Late and the
    // clock are in the list.
    manager.NotifyUserCreated(nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"user Provider_A", "user Provider_B", "user Provider_C",
                                                   "user Provider_Late", "user Provider_Clock"}));
}

TEST_F(ServiceManagerTest, TheManagerShowsItsFrameTimeOnlyDuringItsUpdate)
{
    ServiceManager manager;
    manager.Initialise("providers", "1.0.0");
    auto* clock = new FrameTimeProvider(manager.GetBackend());
    // Added before InitialiseProviders, unlike in the test above, so this time the clock is
    // updated.
    manager.AddProvider(clock);
    manager.InitialiseProviders();
    manager.Update(0.125f);
    // 0.125 is a power of two and exact as a float, so comparing with equality is fine.
    EXPECT_EQ(clock->seen, 0.125f);
    EXPECT_EQ(manager.GetFrameTime(), -1.0f);
}

TEST_F(ServiceManagerTest, AProviderOfAnExistingNameReplacesAndDeletesTheFirst)
{
    ServiceManager manager;
    manager.Initialise("providers", "1.0.0");
    RecordingBuilder first("Provider_A");
    RecordingBuilder second("Provider_A", false);
    manager.RegisterProvider(&first);
    IProvider* original = manager.GetProvider("Provider_A");
    // Adding the object already registered must not count as a replacement, which would delete the
    // very object being added. The Journal shows no deletion before the second create.
    manager.AddProvider(original);
    manager.AddProvider(nullptr);
    manager.RegisterProvider(&second);
    // The new provider is made before the old one is deleted.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"create Provider_A", "create Provider_A", "delete Provider_A"}));
    EXPECT_EQ(ProviderNames(manager), (std::vector<std::string>{"Provider_Default", "Provider_A"}));
    // The flag tells the two apart: the second builder was given false, so the first provider is
    // really the one that went.
    EXPECT_FALSE(static_cast<RecordingProvider*>(manager.GetProvider("Provider_A"))->runs);

    manager.RemoveProvider("Provider_A");
    // Removing an unknown or null name does nothing.
    manager.RemoveProvider("Provider_None");
    manager.RemoveProvider(nullptr);
    EXPECT_FALSE(manager.HasProvider("Provider_A"));
    EXPECT_EQ(ProviderNames(manager), (std::vector<std::string>{"Provider_Default"}));
}

TEST_F(ServiceManagerTest, DisableProviderNamesABuilderExactly)
{
    struct Case
    {
        const char* folder;
        const char* builder;
        bool created;
    };
    // The builder's name has to match in case too, so "Provider_off" is still created in a folder
    // that disables "Provider_Off". A missing folder disables nothing.
    const Case cases[] = {
        {"providers", "Provider_Off", false},
        {"providers", "Provider_off", true},
        {"providers", "Provider_On", true},
        {"manager", "Provider_Off", false},
        {"no-such-folder", "Provider_Off", true},
    };
    for (const Case& c : cases)
    {
        ServiceManager manager;
        manager.Initialise(c.folder, "1.0.0");
        RecordingBuilder builder(c.builder);
        manager.RegisterProvider(&builder);
        EXPECT_EQ(manager.HasProvider(c.builder), c.created) << c.folder << " " << c.builder;
    }
    // "provider_default" in the manager document is not Provider_Default.
    ServiceManager manager;
    manager.Initialise("manager/", "1.0.0");
    EXPECT_TRUE(manager.HasProvider("Provider_Default"));
    ServiceManager withoutDefault;
    // This folder disables the default provider by its exact name, so the manager starts without
    // one.
    withoutDefault.Initialise("updatecheck", "1.0.0");
    EXPECT_FALSE(withoutDefault.HasProvider("Provider_Default"));
}

TEST_F(ServiceManagerTest, SettingUpAgainStartsOver)
{
    ServiceManager manager;
    manager.Initialise("providers", "1.0.0");
    RecordingBuilder a("Provider_A");
    manager.RegisterProvider(&a);
    manager.InitialiseProviders();
    // Setting up again deletes the running Provider_A and registers a new default provider, which
    // has to be started by another InitialiseProviders.
    manager.Initialise("manager", "2.0.0");
    // The user store's first guest is created once the providers are up.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"create Provider_A", "initialise Provider_A", "enabled Provider_A",
                                                   "user Provider_A", "delete Provider_A"}));
    EXPECT_EQ(ProviderNames(manager), (std::vector<std::string>{"Provider_Default"}));
    EXPECT_FALSE(manager.AreProvidersInitialised());
    // The aggregates are cleared as well, while removing the last service alone would leave an
    // empty one behind.
    EXPECT_EQ(manager.GetServiceAggregate<IPushService>(), nullptr);
    EXPECT_EQ(manager.GetConfig()->GetFolder(), "manager/");
    manager.InitialiseProviders();
    EXPECT_TRUE(manager.GetProvider("Provider_Default")->IsEnabled());
}
