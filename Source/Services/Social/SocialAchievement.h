// One achievement as one social network keeps it. A provider creates its
// own kind for every achievement id of the social network settings file and
// reports changes to its network in Submit. Every change of progress sets
// the changed flag, which the network clears once it has reported it.
// Destroyed through Release.
#pragma once

#include <string>

namespace Pelvane
{

class SocialAchievement
{
public:
    SocialAchievement() = default;
    SocialAchievement(const SocialAchievement&) = delete;
    SocialAchievement& operator=(const SocialAchievement&) = delete;

    virtual const char* GetId() const { return id.c_str(); }
    virtual int GetMaxProgress() const { return maxProgress; }
    virtual int GetProgress() const { return progress; }
    virtual const char* GetName() const { return name.c_str(); }
    virtual const char* GetDescription() const { return description.c_str(); }
    virtual bool IsCompleted() const { return progress >= maxProgress; }
    virtual bool IsSecret() const { return secret; }
    // Raises the progress to the maximum and submits; nothing when the
    // progress is the maximum already.
    virtual void Complete();
    // The same, submitting even when already complete.
    virtual void ForceComplete();
    // Stores and submits a different value; the same value submits nothing.
    virtual void SetProgress(int value);
    // One step while below the maximum, then submits; nothing at or above it.
    virtual void IncrementProgress();
    // Reports the progress to the network.
    virtual void Submit() = 0;
    virtual void Release() = 0;
    // The network's own identifier of the achievement.
    virtual const char* GetProviderId() const { return providerId.c_str(); }

    void SetId(const char* text) { id = text != nullptr ? text : ""; }
    void SetProviderId(const char* text) { providerId = text != nullptr ? text : ""; }
    void SetName(const char* text) { name = text != nullptr ? text : ""; }
    void SetDescription(const char* text) { description = text != nullptr ? text : ""; }
    void SetMaxProgress(int value) { maxProgress = value; }
    void SetSecret(bool flag) { secret = flag; }
    bool IsChanged() const { return changed; }
    void ClearChanged() { changed = false; }

protected:
    virtual ~SocialAchievement() = default;

private:
    std::string id;
    std::string providerId;
    std::string name;
    std::string description;
    int maxProgress = 1;
    int progress = 0;
    bool secret = false;
    bool changed = false;
};

} // namespace Pelvane
