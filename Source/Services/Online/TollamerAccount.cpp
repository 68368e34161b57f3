// Scaffold: accounts, filled in by their owner.
#include "Services/Online/TollamerAccount.h"

namespace Pelvane
{

TollamerAccount* TollamerAccount::GetAccount(const char*, bool) { return nullptr; }
TollamerAccount* TollamerAccount::FindAccount(const std::string&) { return nullptr; }
void TollamerAccount::DestroyAll() {}
std::string TollamerAccount::PasswordEntryName(const std::string&, const std::string&) { return {}; }
void TollamerAccount::Release() { delete this; }
const char* TollamerAccount::GetId() const { return nullptr; }
const char* TollamerAccount::GetDisplayName() const { return kGuestName; }
bool TollamerAccount::IsMember() const { return false; }
const char* TollamerAccount::GetPassword() const { return nullptr; }
const char* TollamerAccount::GetEmail() const { return nullptr; }
const char* TollamerAccount::GetNewPassword() const { return nullptr; }
const char* TollamerAccount::GetCountryId() const { return nullptr; }
void TollamerAccount::Rename(const char*) {}
void TollamerAccount::SetPersistent(bool) {}
void TollamerAccount::ClearDocuments() {}
bool TollamerAccount::CheckPassword(const char*) const { return false; }
void TollamerAccount::ApplyUserSection(const Json::Value&) {}
void TollamerAccount::SetUserText(const char*, const char*, bool) {}
bool TollamerAccount::SaveUser() { return false; }
TollamerAccount::TollamerAccount(const std::string&, bool flag) : persistent(flag) {}
TollamerAccount::~TollamerAccount() = default;

} // namespace Pelvane
