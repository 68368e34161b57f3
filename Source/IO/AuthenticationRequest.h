// A stored request to authenticate one user through another, run later.
//
// The user store makes one for a slot of its local-users document: otherUser
// is the user the document recorded there, user the one that holds the slot
// now. The request owns neither user; both, and the request itself, must
// stay alive until the completion has been called.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

namespace Pelvane
{

class User;

class AuthenticationRequest
{
public:
    // Result codes passed to the completion.
    static constexpr int32_t ResultSucceeded = 1;
    static constexpr int32_t ResultFailed = 2;

    using Completion = Delegate2<void, User*, int32_t>;

    AuthenticationRequest(User* otherUser, User* user, const Completion& completion);
    virtual ~AuthenticationRequest() = default;

    AuthenticationRequest(const AuthenticationRequest&) = delete;
    AuthenticationRequest& operator=(const AuthenticationRequest&) = delete;

    // Asks user to authenticate otherUser; the answer arrives in OnResult.
    void Run();

    // Calls the completion with user and ResultSucceeded or ResultFailed.
    void OnResult(bool ok);

    User* GetOtherUser() const { return otherUser; }
    User* GetUser() const { return user; }

private:
    User* otherUser;
    User* user;
    Completion completion;
};

} // namespace Pelvane
