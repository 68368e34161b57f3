// Scaffold: differences and parked syncs, filled in by their owner.
#include "Services/Online/TollamerProvider.h"

#include "Services/Online/TollamerAccount.h"

namespace Pelvane
{

// The name is not read, so null and unknown names alike give 0.
int TollamerProvider::GetCurrencyQuantity(const char*) { return 0; }
void TollamerProvider::AddCurrencyDifference(const char*, int) {}
int TollamerProvider::GetItemCount(const char*) { return 0; }
void TollamerProvider::AddItemDifference(const char*, int) {}
void TollamerProvider::ParkDifferences(TollamerAccount&, const std::string&) {}
// Neither the key nor the account is read, so a call with an unknown key changes nothing.
void TollamerProvider::RestoreParkedSync(const std::string&, TollamerAccount&) {}
void TollamerProvider::DropParkedSync(const std::string&, TollamerAccount&) {}
std::string TollamerProvider::NextSyncKey(TollamerAccount&) { return {}; }
// Both accounts stay as they were, also when the two references name the same one.
void TollamerProvider::MoveDifferences(TollamerAccount&, TollamerAccount&) {}

} // namespace Pelvane
