// Scaffold: applying server data, filled in by its owner.
#include "Services/Online/TollamerProvider.h"

#include "Services/Online/TollamerAccount.h"

namespace Pelvane
{

// Initialise does not come here; it goes straight to ApplyCatalogue with an empty delegate.
void TollamerProvider::RefreshCatalogue(const Delegate0<void>&) {}
void TollamerProvider::ApplyServerData(TollamerAccount*, const Json::Value&) {}
void TollamerProvider::ApplyCatalogue(const Delegate0<void>&, TollamerAccount*) {}
// Initialise calls this after ApplyCatalogue, both with the account that ReadStateFile made
// current.
void TollamerProvider::ApplyEquipped(TollamerAccount*) {}
// Initialise comes here only while the product catalogue has no product info ready.
void TollamerProvider::ApplySkuLookups() {}
void TollamerProvider::ShowTextMessages(TollamerAccount*) {}
void TollamerProvider::ApplyOfflineData() {}

} // namespace Pelvane
