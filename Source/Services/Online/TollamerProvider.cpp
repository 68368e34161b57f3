// Scaffold: the provider's life cycle, filled in by its owner.
#include "Services/Online/TollamerProvider.h"

#include "Network/HttpClient.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerMediaSide.h"

namespace Pelvane
{

void TollamerProvider::Start() {}
void TollamerProvider::Start(SocialNetworkManager&, NamedValueStore&, ProductCatalogue&) {}
TollamerProvider* TollamerProvider::GetInstance() { return nullptr; }
TollamerProvider::TollamerProvider(SocialNetworkManager& m, NamedValueStore& v, ProductCatalogue& c)
    : manager(m), values(v), productCatalogue(c)
{
}
TollamerProvider::~TollamerProvider() = default;
void TollamerProvider::Initialise() {}
void TollamerProvider::Shutdown() {}
void TollamerProvider::Update() {}
void TollamerProvider::Connect() {}
int TollamerProvider::ShowView(int, const char*) { return 0; }
void TollamerProvider::SetStoredValue(const char*, const char*) {}
void TollamerProvider::SyncNow() {}
bool TollamerProvider::HasStoredValue(const char*) const { return false; }
const char* TollamerProvider::GetStoredValue(const char*) const { return nullptr; }
IInventoryProvider* TollamerProvider::GetInventory() const { return nullptr; }
void TollamerProvider::FillDeviceDocument() {}
void TollamerProvider::SetPaymentProvider(int) {}
const char* TollamerProvider::GetCountry() { return ""; }
bool TollamerProvider::SaveWalletDocuments() { return false; }
void TollamerProvider::SetCurrentAccount(TollamerAccount*) {}
TollamerAccount* TollamerProvider::GetCurrentAccount() const { return nullptr; }
bool TollamerProvider::HasPending() const { return false; }
void TollamerProvider::CreateDocuments() {}
void TollamerProvider::ReadStateFile() {}
bool TollamerProvider::SaveStateFile() { return false; }
void TollamerProvider::SelectEndpoint() {}

} // namespace Pelvane
