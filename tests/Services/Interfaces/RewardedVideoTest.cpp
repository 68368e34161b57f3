// The rewarded-video aggregate's weighted choice among its networks, the
// weight list, the event a new choice sends, and the reward aggregate's
// forwarding.
#include "Core/Math/RandomGenerator.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"
#include "Services/Interfaces/RewardService.h"
#include "Services/Interfaces/RewardedAdvertisingService.h"
#include "support/Fakes/FakeService.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;

namespace
{

// One rewarded-video network with a set answer; counts what it is asked.
class FakeRewardedVideo : public PelvaneTest::FakeService<IRewardedAdvertisingService>
{
public:
    // Enabled from the start; a test that needs a disabled network switches it off afterwards.
    FakeRewardedVideo(const char* provider, bool available) : FakeService(provider), available(available)
    {
        SetEnabled(true);
    }


    // Ignored here, because the aggregate keeps the weights in its own list and draws from that.
    void SetProviderWeight(const AsciiString&, int) override {}
    void SetRewardAmount(const AsciiString& name, int amount) override { amounts[name.CStr()] = amount; }
    void SetAvailabilityCallback(const AvailabilityCallback&) override {}
    void SetVideoEndedCallback(const VideoEndedCallback&) override {}
    // The question is counted before the answer is known, so a refusal shows up in the count too.
    // The reward is written on success alone, and its name is the provider's, which is how Pick
    // learns who was chosen.
    bool IsRewardedVideoAvailable(RewardData& reward) override
    {
        ++asked;
        if (available)
        {
            reward = MakeVideoReward(provider.CStr(), 5, "v1");
        }
        return available;
    }
    // Returns 1 so that the aggregate's own return value of 0 can be told apart from it.
    int ShowRewardedVideo() override
    {
        ++shown;
        return 1;
    }

    bool available;
    int asked = 0;
    int shown = 0;
    std::map<std::string, int> amounts;
};

struct EventCounter
{
    void OnEvent(Event&) { ++count; }
    int count = 0;
};

// An aggregate on a seeded generator, and a listener of its event.
class RewardedVideoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes the draws repeat from run to run, so the share test cannot fail by
        // chance on one run and pass on the next.
        random.Seed(20261215);
        aggregate.SetRandomGenerator(&random);
        EventDispatcher::GetInstance().AddListener("rewardedVideoAvailable", listener);
    }
    // The dispatcher is shared by the process and would otherwise keep a delegate to this
    // fixture's counter after the fixture is gone.
    void TearDown() override { EventDispatcher::GetInstance().RemoveListener("rewardedVideoAvailable", listener); }

    // Weights are stored by provider name and not by pointer, so the name given here must be the
    // network's own.
    void Add(FakeRewardedVideo& network, int weight)
    {
        aggregate.AddMember(&network);
        aggregate.SetProviderWeight(network.provider, weight);
    }

    // The chosen network's name after one question, "" for none; the video is
    // then shown, which ends the choice.
    std::string Pick()
    {
        RewardData reward;
        if (!aggregate.IsRewardedVideoAvailable(reward))
            return "";
        const std::string name = reward.name;
        aggregate.ShowRewardedVideo();
        return name;
    }

    // Keeps the aggregate's order, so comparing the result checks the sorting as well as the
    // weights.
    std::vector<std::string> WeightNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : aggregate.GetWeights())
            names.push_back(std::string(entry.providerName.CStr()) + "=" + std::to_string(entry.weight));
        return names;
    }

    RandomGenerator random;
    RewardedAdvertisingServiceAggregate aggregate;
    EventCounter events;
    EventDispatcher::Listener listener{&events, &EventCounter::OnEvent};
};

} // namespace

TEST_F(RewardedVideoTest, WeightsOfSeventyAndThirtyShareTheFirstPicksSevenToThree)
{
    FakeRewardedVideo first("Provider_First", true);
    FakeRewardedVideo second("Provider_Second", true);
    Add(first, 70);
    Add(second, 30);
    constexpr int kDraws = 10000;
    int firsts = 0;
    for (int i = 0; i < kDraws; ++i)
        firsts += Pick() == "Provider_First" ? 1 : 0;
    // With 10000 draws the standard deviation of the share is the root of 0.7 * 0.3 / 10000, about
    // 0.0046. The tolerance of 0.02 is more than four times that.
    EXPECT_NEAR(static_cast<double>(firsts) / kDraws, 0.7, 0.02);
    EXPECT_EQ(first.shown + second.shown, kDraws);
    // Showing the video ends a choice, so each round is a new draw with one event of its own.
    EXPECT_EQ(events.count, kDraws);
}

TEST_F(RewardedVideoTest, AnUnavailableDrawFallsBackAndWeightZeroIsNeverTried)
{
    FakeRewardedVideo busy("Provider_Busy", false);
    FakeRewardedVideo ready("Provider_Ready", true);
    FakeRewardedVideo unweighted("Provider_Unweighted", true);
    FakeRewardedVideo disabled("Provider_Disabled", true);
    disabled.SetEnabled(false);
    Add(busy, 70);
    Add(unweighted, 0);
    Add(disabled, 50);
    Add(ready, 30);
    // When the draw falls on the busy network its refusal must lead on to the ready one in the
    // same question, so no round may come back empty.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Pick(), "Provider_Ready");
    // Proves that the fallback was really used: the busy network has the larger weight and was
    // asked at least once in the 200 rounds.
    EXPECT_GT(busy.asked, 0);
    // This network has a video, so it is the weight of 0 alone that keeps it out.
    EXPECT_EQ(unweighted.asked, 0);
    EXPECT_EQ(disabled.asked, 0);
}

TEST_F(RewardedVideoTest, WithoutWeightNothingIsDrawnAndTheAnswerIsFalse)
{
    FakeRewardedVideo network("Provider_Only", true);
    aggregate.AddMember(&network);
    // A copy of the generator, to compare its state afterwards. A number drawn for nothing would
    // shift the results that follow.
    const RandomGenerator before = random;
    EXPECT_EQ(Pick(), "") << "no weights set";
    aggregate.SetProviderWeight(network.provider, 0);
    // A negative weight is stored as 0, so it cannot pull the total below 0 or cancel another
    // network's weight.
    aggregate.SetProviderWeight("Provider_Other", -5);
    EXPECT_EQ(Pick(), "") << "every weight 0";
    EXPECT_EQ(random.state, before.state) << "a total of 0 draws no number";
    EXPECT_EQ(network.asked, 0);
    EXPECT_EQ(events.count, 0);
}

TEST_F(RewardedVideoTest, AChoiceLastsUntilItsVideoIsShownAndSendsOneEvent)
{
    FakeRewardedVideo first("Provider_First", true);
    FakeRewardedVideo second("Provider_Second", true);
    Add(first, 50);
    Add(second, 50);
    RewardData reward;
    ASSERT_TRUE(aggregate.IsRewardedVideoAvailable(reward));
    FakeRewardedVideo* chosen = static_cast<FakeRewardedVideo*>(aggregate.GetChosen());
    ASSERT_NE(chosen, nullptr);
    FakeRewardedVideo* other = chosen == &first ? &second : &first;
    // Which network was chosen depends on the seed, so the counts are taken from here and only the
    // increase is compared.
    const int chosenAsked = chosen->asked;
    const int otherAsked = other->asked;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(aggregate.IsRewardedVideoAvailable(reward));
    EXPECT_EQ(chosen->asked, chosenAsked + 3);
    EXPECT_EQ(other->asked, otherAsked) << "the questions go to the chosen network alone";
    // Four questions have been asked by now, but only the first made a new choice.
    EXPECT_EQ(events.count, 1);

    // The network's own 1 is not passed on. Showing also drops the choice, so the second call
    // below finds nothing to show.
    EXPECT_EQ(aggregate.ShowRewardedVideo(), 0);
    EXPECT_EQ(chosen->shown, 1);
    EXPECT_EQ(aggregate.GetChosen(), nullptr);
    EXPECT_EQ(aggregate.ShowRewardedVideo(), 0);
    EXPECT_EQ(first.shown + second.shown, 1) << "no choice, no video";
}

TEST_F(RewardedVideoTest, ARemovedMemberIsNoLongerTheChosenOne)
{
    FakeRewardedVideo network("Provider_Only", true);
    Add(network, 10);
    RewardData reward;
    ASSERT_TRUE(aggregate.IsRewardedVideoAvailable(reward));
    // The aggregate holds a plain pointer to the choice, so removal has to clear it; the caller
    // may destroy the network right after.
    aggregate.RemoveMember(&network);
    EXPECT_EQ(aggregate.GetChosen(), nullptr);
    EXPECT_FALSE(aggregate.IsRewardedVideoAvailable(reward));
    aggregate.ShowRewardedVideo();
    EXPECT_EQ(network.shown, 0);
}

TEST_F(RewardedVideoTest, TheWeightListIsHeaviestFirstAndDropsWeightsAboveOneHundred)
{
    aggregate.SetProviderWeight("A", 30);
    aggregate.SetProviderWeight("B", 70);
    aggregate.SetProviderWeight("C", 30);
    // Of equal weights the newer entry goes in front, so C stands before A although both are 30.
    EXPECT_EQ(WeightNames(), (std::vector<std::string>{"B=70", "C=30", "A=30"}));
    aggregate.SetProviderWeight("A", 100);
    aggregate.SetProviderWeight("D", -1);
    // Setting A again moved its one entry to the front instead of adding a second, and D's -1 was
    // stored as 0.
    EXPECT_EQ(WeightNames(), (std::vector<std::string>{"A=100", "B=70", "C=30", "D=0"}));
    aggregate.SetProviderWeight("B", 150);
    // A weight above 100 removes the provider's entry altogether; the earlier 70 is not kept.
    EXPECT_EQ(WeightNames(), (std::vector<std::string>{"A=100", "C=30", "D=0"}));
}

TEST_F(RewardedVideoTest, SettingsGoToTheEnabledMembersOnly)
{
    FakeRewardedVideo on("Provider_On", true);
    FakeRewardedVideo off("Provider_Off", true);
    off.SetEnabled(false);
    aggregate.AddMember(&on);
    aggregate.AddMember(&off);
    aggregate.SetRewardAmount("starfruit", 25);
    EXPECT_EQ(on.amounts, (std::map<std::string, int>{{"starfruit", 25}}));
    EXPECT_TRUE(off.amounts.empty());
}

TEST(VideoRewardRecordTest, TheAmountIsTheDescriptionAsAWholeNumberAndNothingElse)
{
    const RewardData five = MakeVideoReward("Starfruit", 5, "V7");
    EXPECT_EQ(five.name, "Starfruit");
    EXPECT_EQ(five.description, "5");
    EXPECT_EQ(GetVideoRewardView(five), "V7");
    // An amount of 0 is written as an empty description, which ReadVideoRewardAmount refuses like
    // any other text without digits.
    EXPECT_EQ(MakeVideoReward("Starfruit", 0, "").description, "");
    EXPECT_EQ(GetVideoRewardView(MakeVideoReward("Starfruit", 3, "")), "");

    // An expected -1 means refused. Digits alone are accepted: a sign, a space, an exponent or a
    // trailing letter refuses the whole text, and 9999999999 does not fit a 32-bit int.
    const std::vector<std::pair<std::string, int>> cases = {
        {"10", 10}, {"1", 1}, {"", -1}, {"-5", -1}, {"+5", -1}, {"5x", -1}, {" 5", -1}, {"1e3", -1},
        {"9999999999", -1}, {"abc", -1}};
    for (const auto& [text, expected] : cases)
    {
        RewardData reward;
        reward.description = text;
        int amount = -1;
        const bool read = ReadVideoRewardAmount(reward, amount);
        EXPECT_EQ(read, expected >= 0) << '"' << text << '"';
        if (read)
        {
            EXPECT_EQ(amount, expected) << text;
        }
    }
}

namespace
{

// The networks of a test write into one shared journal, held by reference, so the order of calls
// across them can be checked. The journal must outlive them.
class FakeRewardNetwork : public PelvaneTest::FakeService<IRewardService>
{
public:
    FakeRewardNetwork(const char* name, bool redeems, std::vector<std::string>& journal)
        : FakeService(name), redeems(redeems), journal(journal)
    {
        SetEnabled(true);
    }


    // Kept so that the test can call it later, as a network would when a reward arrives.
    void SetRewardAvailableCallback(const RewardCallback& callback) override { available = callback; }
    void RefreshDeals() override { journal.push_back(std::string("refresh ") + provider.CStr()); }
    void SetRedeemAnsweredCallback(const RedeemCallback&) override {}
    void SetDealNearbyCallback(const RewardCallback&) override {}
    bool RedeemReward() override
    {
        journal.push_back(std::string("redeem ") + provider.CStr());
        return redeems;
    }
    void RedeemOffer() override {}
    void ReportDealPresented(const AsciiString& memo) override
    {
        journal.push_back(std::string("informed ") + provider.CStr() + " " + memo.CStr());
    }

    bool redeems;
    std::vector<std::string>& journal;
    RewardCallback available;
};

} // namespace

TEST(RewardServiceAggregate, EveryEnabledMemberIsCalledAndOneRedemptionIsEnough)
{
    std::vector<std::string> journal;
    FakeRewardNetwork first("First", true, journal);
    FakeRewardNetwork off("Off", true, journal);
    FakeRewardNetwork last("Last", false, journal);
    off.SetEnabled(false);
    RewardServiceAggregate aggregate;
    aggregate.AddMember(&first);
    aggregate.AddMember(&off);
    aggregate.AddMember(&last);

    // The answer is true if one member redeemed, but a success does not end the round: the journal
    // below has "redeem Last" after "redeem First".
    EXPECT_TRUE(aggregate.RedeemReward());
    aggregate.ReportDealPresented("deal 4");
    aggregate.RefreshDeals();
    EXPECT_EQ(journal, (std::vector<std::string>{"redeem First", "redeem Last", "informed First deal 4",
                                                 "informed Last deal 4", "refresh First", "refresh Last"}));
    first.redeems = false;
    // With First switched to false no enabled member redeems. Off would still answer true, so a
    // false here also shows that it is not asked.
    EXPECT_FALSE(aggregate.RedeemReward());

    // Each enabled member keeps a callback of its own that reaches the game.
    std::vector<long> heard;
    struct Listener
    {
        std::vector<long>* heard;
        void OnReward(RewardData record) { heard->push_back(record.rewardId); }
    } listener{&heard};
    aggregate.SetRewardAvailableCallback({&listener, &Listener::OnReward});
    // A disabled member is passed over when the callback is set, so it holds none.
    ASSERT_TRUE(off.available.IsEmpty());
    RewardData record;
    record.rewardId = 7;
    first.available.Call(record);
    last.available.Call(record);
    // Both enabled members reach the same game listener, so the one record sent through each is
    // heard twice.
    EXPECT_EQ(heard, (std::vector<long>{7, 7}));
}
