// An ordered list of social network users. Destroying the list leaves the
// users alone; Clear releases them.
#pragma once

#include <vector>

namespace Pelvane
{

class SocialNetworkUser;

class SocialNetworkUserList
{
public:
    SocialNetworkUserList() = default;
    SocialNetworkUserList(const SocialNetworkUserList&) = delete;
    SocialNetworkUserList& operator=(const SocialNetworkUserList&) = delete;
    virtual ~SocialNetworkUserList() = default;

    virtual int GetCount() const { return static_cast<int>(users.size()); }
    // index must be below GetCount; null outside the list.
    virtual SocialNetworkUser* GetAt(int index) const;
    // The first user whose id equals the text byte for byte, else null.
    virtual SocialNetworkUser* FindById(const char* id) const;
    virtual void Add(SocialNetworkUser* user);

    // Releases every user in the list and empties it.
    void Clear();

private:
    std::vector<SocialNetworkUser*> users;
};

} // namespace Pelvane
