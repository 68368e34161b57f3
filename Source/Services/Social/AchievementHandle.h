// The game's name for one achievement across every social network. The
// SocialNetworkManager keeps one handle per achievement id and binds it to
// the current provider's object whenever the game asks for it: reads go to
// that object, writes reach the achievement of the same id in every
// provider. A handle bound to nothing answers zeros, false and empty texts.
#pragma once

#include <string>

namespace Pelvane
{

class SocialAchievement;
class SocialNetworkManager;

class AchievementHandle
{
public:
    AchievementHandle(SocialNetworkManager* manager, const char* name);
    AchievementHandle(const AchievementHandle&) = delete;
    AchievementHandle& operator=(const AchievementHandle&) = delete;
    virtual ~AchievementHandle() = default;

    // The handle's name.
    virtual const char* GetId() const { return name.c_str(); }
    virtual int GetMaxProgress() const;
    virtual int GetProgress() const;
    virtual const char* GetName() const;
    virtual const char* GetDescription() const;
    virtual bool IsCompleted() const;
    virtual bool IsSecret() const;
    // Every provider's achievement under the handle's name, bound or not.
    virtual void Complete();
    virtual void ForceComplete();
    // Only while bound: every provider's achievement under the bound id.
    virtual void SetProgress(int value);
    virtual void IncrementProgress();
    virtual void Submit();

    SocialAchievement* GetBound() const { return bound; }
    void Bind(SocialAchievement* achievement) { bound = achievement; }

private:
    template <typename Call>
    void ForEachProviderAchievement(const char* id, Call call) const;

    SocialNetworkManager* manager;
    SocialAchievement* bound = nullptr;
    std::string name;
};

} // namespace Pelvane
