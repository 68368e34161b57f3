/*
 * Tests how an authentication request puts one user to the identities linked to another, the
 * holder, and reports the outcome through a completion delegate. Fake identities either hold the
 * delegate they are given until the test calls Answer, or answer at once from inside Run. Every
 * result lands in a CompletionLog, so the tests can check how many completions came, in which
 * order and for which user. The log, the identities and both users must outlive the request's use
 * of them.
 */
#include "IO/AuthenticationRequest.h"
#include "IO/User.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pelvane;

namespace
{

// An identity that keeps each request and answers when the test says.
class HeldIdentity : public IUserIdentity
{
public:
    void Authenticate(User* other, const Delegate1<void, bool>& done) override
    {
        // The user and its delegate are stored but not called, which keeps the request open after
        // Run returns.
        asked.push_back(other);
        pending.push_back(done);
    }
    void Answer(bool ok)
    {
        // Gives the same answer to all held requests, then forgets them, so a second Answer calls
        // nothing. The asked list is kept for the checks.
        for (const auto& done : pending)
            done.Call(ok);
        pending.clear();
    }

    std::vector<User*> asked;
    std::vector<Delegate1<void, bool>> pending;
};

struct Outcome
{
    User* user;
    int32_t result;
};

class CompletionLog
{
public:
    void Complete(User* user, int32_t result) { outcomes.push_back({user, result}); }
    // Binds the completion to this object's address, so the log must stay in place while a request
    // can still complete.
    AuthenticationRequest::Completion Delegate() { return {this, &CompletionLog::Complete}; }

    std::vector<Outcome> outcomes;
};

} // namespace

TEST(AuthenticationRequest, CompletesWithTheIdentitysAnswer)
{
    // Both answers run with fresh users, identity and log, so the counts of one start from zero in
    // each pass.
    for (const bool ok : {true, false})
    {
        User recorded;
        User holder;
        HeldIdentity identity;
        holder.LinkIdentity(&identity);
        CompletionLog log;
        AuthenticationRequest request(&recorded, &holder, log.Delegate());

        request.Run();
        ASSERT_EQ(identity.asked.size(), 1u);
        EXPECT_EQ(identity.asked[0], &recorded);
        EXPECT_TRUE(log.outcomes.empty()); // not before the service answers

        identity.Answer(ok);
        ASSERT_EQ(log.outcomes.size(), 1u);
        // The identity was asked about the recorded user, but the completion names the holder.
        EXPECT_EQ(log.outcomes[0].user, &holder);
        EXPECT_EQ(log.outcomes[0].result,
                  ok ? AuthenticationRequest::ResultSucceeded : AuthenticationRequest::ResultFailed);
    }
}

TEST(AuthenticationRequest, AUserWithoutIdentitiesCompletesWithFailure)
{
    User recorded;
    User holder;
    CompletionLog log;
    AuthenticationRequest request(&recorded, &holder, log.Delegate());
    request.Run();
    // With nobody to ask, the failure is reported before Run returns, so the caller is not left
    // waiting.
    ASSERT_EQ(log.outcomes.size(), 1u);
    EXPECT_EQ(log.outcomes[0].user, &holder);
    EXPECT_EQ(log.outcomes[0].result, AuthenticationRequest::ResultFailed);

    // An identity unlinked again leaves the user as it was.
    HeldIdentity identity;
    holder.LinkIdentity(&identity);
    holder.UnlinkIdentity(&identity);
    // The same request may be run again, and adds a second outcome to the log.
    request.Run();
    EXPECT_TRUE(identity.asked.empty());
    ASSERT_EQ(log.outcomes.size(), 2u);
    EXPECT_EQ(log.outcomes[1].result, AuthenticationRequest::ResultFailed);
}

TEST(AuthenticationRequest, EveryLinkedIdentityIsAskedAndAnswers)
{
    User recorded;
    User holder;
    HeldIdentity first;
    HeldIdentity second;
    holder.LinkIdentity(&first);
    holder.LinkIdentity(&second);
    holder.LinkIdentity(&first); // linking twice asks once
    CompletionLog log;
    AuthenticationRequest request(&recorded, &holder, log.Delegate());
    request.Run();
    EXPECT_EQ(first.asked.size(), 1u);
    EXPECT_EQ(second.asked.size(), 1u);
    first.Answer(false);
    second.Answer(true);
    // Answers are not merged: two identities give two completions, in the order in which they
    // answered.
    ASSERT_EQ(log.outcomes.size(), 2u);
    EXPECT_EQ(log.outcomes[0].result, AuthenticationRequest::ResultFailed);
    EXPECT_EQ(log.outcomes[1].result, AuthenticationRequest::ResultSucceeded);
}

TEST(AuthenticationRequest, AnEmptyCompletionOrNoHolderIsHarmless)
{
    User recorded;
    User holder;
    HeldIdentity identity;
    holder.LinkIdentity(&identity);
    AuthenticationRequest silent(&recorded, &holder, AuthenticationRequest::Completion());
    silent.Run();
    identity.Answer(true); // nothing to call: no crash

    CompletionLog log;
    // Without a holder there are no identities to ask, yet the completion still comes, carrying a
    // null user.
    AuthenticationRequest orphan(&recorded, nullptr, log.Delegate());
    orphan.Run();
    ASSERT_EQ(log.outcomes.size(), 1u);
    EXPECT_EQ(log.outcomes[0].user, nullptr);
    EXPECT_EQ(log.outcomes[0].result, AuthenticationRequest::ResultFailed);
}

namespace
{

// Answers at once; the answer makes the owner drop the user's other identity.
class DroppingIdentity : public IUserIdentity
{
public:
    void Authenticate(User*, const Delegate1<void, bool>& done) override
    {
        // Unlinks before deleting, so the holder never keeps a pointer to freed memory. All this
        // happens inside Run, while the request is still going through the identities.
        user->UnlinkIdentity(dropped);
        delete dropped;
        dropped = nullptr;
        done.Call(false);
    }

    User* user = nullptr;
    HeldIdentity* dropped = nullptr;
};

} // namespace

TEST(AuthenticationRequest, AnIdentityDroppedWhileAnotherAnswersIsNotAsked)
{
    User recorded;
    User holder;
    DroppingIdentity first;
    first.user = &holder;
    first.dropped = new HeldIdentity();
    // This one has to be linked ahead of the identity it drops, so that the drop can fall before
    // the other's turn.
    holder.LinkIdentity(&first);
    holder.LinkIdentity(first.dropped);
    CompletionLog log;
    AuthenticationRequest request(&recorded, &holder, log.Delegate());
    request.Run(); // the dropped identity is gone: asking it would touch freed memory
    // The single outcome is the false from the first identity. The dropped one adds neither an
    // answer nor a failure.
    ASSERT_EQ(log.outcomes.size(), 1u);
    EXPECT_EQ(log.outcomes[0].result, AuthenticationRequest::ResultFailed);
    EXPECT_EQ(holder.GetIdentities().size(), 1u);
}
