#include "Services/Users/UserHandleShare.h"

namespace Pelvane
{

void UserHandleShare::SetUser(User* newUser)
{
    user = newUser;
    // The listeners' pointer keeps the handle alive while they run.
    changed.Fire(SmartPtr<UserHandleShare>(this));
}

} // namespace Pelvane
