#include "IO/AuthenticationRequest.h"

#include "IO/User.h"

namespace Pelvane
{

AuthenticationRequest::AuthenticationRequest(User* other, User* performer, const Completion& done)
    : otherUser(other), user(performer), completion(done)
{
}

void AuthenticationRequest::Run()
{
    if (user == nullptr)
    {
        // Nobody holds the slot: nothing can authenticate, but the caller
        // still waits for an answer.
        OnResult(false);
        return;
    }
    user->Authenticate(otherUser, Delegate1<void, bool>(this, &AuthenticationRequest::OnResult));
}

void AuthenticationRequest::OnResult(bool ok)
{
    completion.Call(user, ok ? ResultSucceeded : ResultFailed);
}

} // namespace Pelvane
