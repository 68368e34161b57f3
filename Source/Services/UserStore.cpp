/*
 * Stores the key prefix it is constructed with in a member.
 */
#include "Services/UserStore.h"

namespace Pelvane
{

UserStore::UserStore(const char* prefix) : prefix(prefix) {}

UserStore::~UserStore() = default;

void UserStore::Initialise() {}

void UserStore::Update() {}

} // namespace Pelvane
