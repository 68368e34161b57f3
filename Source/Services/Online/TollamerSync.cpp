// Scaffold: the sync request and reply, filled in by their owner.
#include "Services/Online/TollamerProvider.h"

#include "Services/Online/TollamerAccount.h"

namespace Pelvane
{

// An empty type that carries no state from a request to its reply.
struct TollamerProvider::PendingSync
{
};

void TollamerProvider::Sync(const SocialResultCallback&) {}
bool TollamerProvider::BuildSyncBody(TollamerAccount&, std::string&) { return false; }
void TollamerProvider::BuildSyncRequest(TollamerAccount&, Json::Value&) {}
void TollamerProvider::SendSync(const SocialResultCallback&, TollamerAccount*) {}
// False ends a registration as kResultNotSent and gives a sign-in the code -2; the reply value is
// left as it was.
bool TollamerProvider::ReadReply(const HttpResponse&, Json::Value&) const { return false; }
// Only 0 counts as success. The current account is not switched here, so HandleRefusal finds
// nothing to put back.
bool TollamerProvider::HandleResultCode(TollamerAccount*, int code) { return code == 0; }
void TollamerProvider::FallBackToGuest() {}
void TollamerProvider::HandleSyncReply(HttpRequest*, HttpResponse*) {}
bool TollamerProvider::ProcessSyncReply(PendingSync&, HttpResponse*) { return false; }

} // namespace Pelvane
