// Scaffold: registration, sign-in and login, filled in by their owner.
#include "Services/Online/TollamerProvider.h"

#include "Services/Online/TollamerAccount.h"

namespace Pelvane
{

void TollamerProvider::LoginWithId(const char*, const char*) {}
void TollamerProvider::Register(const char*, const char*, const char*) {}
void TollamerProvider::Register(const char*, const char*, const char*, const char*, const SocialResultCallback&) {}
void TollamerProvider::SignIn(const char*, const char*, const SocialResultCallback&) {}
void TollamerProvider::HandleRegisterReply(HttpRequest*, HttpResponse*) {}
void TollamerProvider::HandleSignInReply(HttpRequest*, HttpResponse*) {}
bool TollamerProvider::SendAccountRequest(TollamerAccount&, const HttpCompletion&) { return false; }

} // namespace Pelvane
