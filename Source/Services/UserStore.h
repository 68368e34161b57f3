// The users of this device as the online services know them, kept in the key
// store under a key prefix.
#pragma once

#include "Core/AsciiString.h"

namespace Pelvane
{

class UserStore
{
public:
    explicit UserStore(const char* prefix);
    ~UserStore();

    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // Reads the stored users.
    void Initialise();
    // Per-frame work.
    void Update();

private:
    AsciiString prefix;
};

} // namespace Pelvane
