// A player as a social network knows them: the local player of a provider,
// or a player in a friend list or a leaderboard. A provider derives its own
// users from this class; users are destroyed through Release.
#pragma once

#include <string>

namespace Pelvane
{

class SocialNetworkUserList;

class SocialNetworkUser
{
public:
    SocialNetworkUser() = default;
    SocialNetworkUser(const SocialNetworkUser&) = delete;
    SocialNetworkUser& operator=(const SocialNetworkUser&) = delete;

    virtual void Release();
    virtual const char* GetId() const { return id.c_str(); }
    virtual const char* GetDisplayName() const { return displayName.c_str(); }
    virtual bool IsLocal() const { return isLocal; }
    // The friend list once it has loaded, else null.
    virtual SocialNetworkUserList* GetFriends() const { return friendsLoaded ? friends : nullptr; }
    virtual bool AreFriendsLoaded() const { return friendsLoaded; }

    // A null text is ignored.
    void SetId(const char* text);
    void SetDisplayName(const char* text);
    void SetIsLocal(bool flag) { isLocal = flag; }
    void SetFriendsLoaded(bool flag) { friendsLoaded = flag; }
    // The user owns the list: the previous one is destroyed (not the users
    // in it; a list's owner clears it first when it owns them).
    void SetFriends(SocialNetworkUserList* list);

protected:
    // Destroys the friend list.
    virtual ~SocialNetworkUser();

private:
    std::string id;
    std::string displayName;
    bool isLocal = false;
    bool friendsLoaded = false;
    SocialNetworkUserList* friends = nullptr;
};

} // namespace Pelvane
