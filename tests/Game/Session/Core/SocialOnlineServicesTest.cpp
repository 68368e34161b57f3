// The session's default online services on the program's social-network
// manager: the background frame runs the service manager and the social
// providers, the render step sees a provider's screen on top, and the
// sign-in and view questions go to the providers.
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/SocialOnlineServices.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "support/Fakes/ServiceFakes.h"
#include "support/Fakes/SocialRecording.h"

#include <gtest/gtest.h>

using namespace Pelvane;

namespace
{

// Runs each test against a recording social network in place of a real one. The tests steer its
// answers through the pointer and read what reached it from the journals.
class SocialOnlineServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing the override makes GetOnlineServices return the default social services, which
        // is what these tests are about.
        SetOnlineServices(nullptr);
        network = SocialRecording::InstallRecordingNetwork();
    }
    void TearDown() override { SocialRecording::RemoveRecordingNetwork(); }

    // Valid only between SetUp and TearDown; the fixture does not delete it but has the helper
    // that installed it remove it.
    SocialFakes::RecordingNetwork* network = nullptr;
};

} // namespace

TEST_F(SocialOnlineServicesTest, TheBackgroundFrameUpdatesTheServiceManagerAndTheSocialProviders)
{
    ServiceManager& manager = ServiceManager::GetInstance();
    manager.Initialise("no-such-folder/", "1.0.0");
    manager.AddProvider(new ServiceFakes::RecordingProvider(manager.GetBackend(), "Provider_A", true));
    manager.InitialiseProviders();
    // Drops whatever the setup above wrote, so the comparison sees the frame's entries alone.
    ServiceFakes::Journal().clear();

    // False marks the frame as a background one.
    RunTaskFrame(1.0f / 60.0f, false);
    EXPECT_EQ(ServiceFakes::Journal(), (std::vector<std::string>{"update Provider_A provider", "update Provider_A"}));
    // The social network writes to a journal of its own, so its update is checked apart from the
    // service manager's.
    EXPECT_EQ(SocialFakes::JournalOf("update"), std::vector<std::string>{"update GameCenter"});

    // Start over without the test's provider.
    manager.Initialise("no-such-folder/", "1.0.0");
}

TEST_F(SocialOnlineServicesTest, OverlaySignInAndViewsAreTheProvidersAnswers)
{
    OnlineServices& online = GetOnlineServices();
    // Stops the test here if another service is installed, since the answers below would then say
    // nothing about the default one.
    ASSERT_EQ(&online, &GetSocialOnlineServices());
    EXPECT_FALSE(online.IsOverlayShowing());
    network->showing = true;
    EXPECT_TRUE(online.IsOverlayShowing());

    EXPECT_FALSE(online.IsProviderSignedIn(SocialRecording::kNetworkId));
    network->SetSignedIn(true);
    EXPECT_TRUE(online.IsProviderSignedIn(SocialRecording::kNetworkId));
    // No provider has this id, so the answer is false although the recording network is signed in.
    EXPECT_FALSE(online.IsProviderSignedIn(4096));

    // A view kind the network does not declare goes nowhere.
    online.ShowProviderView(2);
    EXPECT_TRUE(SocialFakes::JournalOf("view").empty());
    network->SetSupportsFeature(2, true);
    online.ShowProviderView(2);
    EXPECT_EQ(SocialFakes::JournalOf("view"), std::vector<std::string>{"view GameCenter 2 -"});
}

TEST_F(SocialOnlineServicesTest, ScoresAndAchievementsGoByNameAndUnknownNamesReachNoBoard)
{
    OnlineServices& online = GetOnlineServices();
    online.SubmitScore("ZEN_SCORES", 77);
    online.SubmitScore("NO_SUCH_BOARD", 5);
    online.SubmitScore(nullptr, 6);
    online.ReportAchievement("kivastorel.rainbow");
    online.ReportAchievement("kivastorel.rainbow"); // complete already: not sent again
    online.ReportAchievement("no.such.achievement");
    online.ReportAchievement(nullptr);
    // Of the three submissions only the known board arrives; the unknown name and the null one are
    // dropped without a record.
    EXPECT_EQ(SocialRecording::SubmittedScores(), std::vector<std::string>{"ZEN_SCORES 77"});
    EXPECT_EQ(SocialRecording::ReportedAchievements(), std::vector<std::string>{"kivastorel.rainbow 3"});
}

// GetStoreEnabled gives two results: the return value tells whether there is an answer, and the
// flag is written only when there is one.
TEST_F(SocialOnlineServicesTest, TheFruitStoreFlagIsTheStoreProductsParameterWhileItIsListedAndNotBought)
{
    bool enabled = true;
    ProductCatalogue& catalogue = ProductCatalogue::GetInstance();
    // The catalogue outlives a single test, so the product may already be listed. The case without
    // a product can only be checked before it is added.
    if (catalogue.FindProduct(SocialOnlineServices::kStoreProduct) == nullptr)
    {
        EXPECT_FALSE(GetSocialOnlineServices().GetStoreEnabled(enabled)) << "no product, no answer";
        StoreProduct record;
        record.SetCatalogueId(SocialOnlineServices::kStoreProduct);
        catalogue.AddProduct(&record);
    }
    StoreProduct* product = catalogue.FindProduct(SocialOnlineServices::kStoreProduct);
    ASSERT_NE(product, nullptr);
    // An unbought product always answers: "1" turns the flag on, while "0", an empty text and "x"
    // turn it off. The last row is bought, so no answer is given whatever its parameter says.
    const struct
    {
        const char* parameters;
        bool purchased;
        bool answered;
        bool enabled;
    } cases[] = {
        {"1", false, true, true},  {"0", false, true, false}, {"", false, true, false},
        {"x", false, true, false}, {"7", true, false, true},
    };
    for (const auto& c : cases)
    {
        product->customParameters = c.parameters;
        product->purchased = c.purchased;
        // Starts from the opposite of the row's value, so a flag that was not written shows. For
        // "1" it starts false and must become true; for the bought row it starts false and must
        // stay false.
        enabled = !c.enabled;
        EXPECT_EQ(GetSocialOnlineServices().GetStoreEnabled(enabled), c.answered) << c.parameters;
        EXPECT_EQ(enabled, c.answered ? c.enabled : !c.enabled) << c.parameters;
    }
    // Bought: later tests of this program see no store flag.
    product->purchased = true;
}
