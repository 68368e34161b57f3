/*
 * Answers reads from the one bound object and fans writes out to the providers through a shared
 * loop. Complete and ForceComplete search by the handle's own name, so they need no binding. The
 * progress and submit calls take the id from the bound object and do nothing without one.
 */
#include "Services/Social/AchievementHandle.h"

#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialNetworkManager.h"

namespace Pelvane
{

// A std::string must not be built from a null pointer, so a null name becomes the empty text.
AchievementHandle::AchievementHandle(SocialNetworkManager* owner, const char* handleName)
    : manager(owner), name(handleName != nullptr ? handleName : "")
{
}

// Without a manager nothing is called. A provider whose lookup gives null is skipped, so the
// others still get the write.
template <typename Call>
void AchievementHandle::ForEachProviderAchievement(const char* id, Call call) const
{
    if (manager == nullptr)
    {
        return;
    }
    for (ISocialNetworkProvider* provider : manager->GetProviders())
    {
        if (SocialAchievement* achievement = provider->GetAchievement(id))
        {
            call(*achievement);
        }
    }
}

int AchievementHandle::GetMaxProgress() const
{
    return bound != nullptr ? bound->GetMaxProgress() : 0;
}

int AchievementHandle::GetProgress() const
{
    return bound != nullptr ? bound->GetProgress() : 0;
}

const char* AchievementHandle::GetName() const
{
    return bound != nullptr ? bound->GetName() : "";
}

const char* AchievementHandle::GetDescription() const
{
    return bound != nullptr ? bound->GetDescription() : "";
}

bool AchievementHandle::IsCompleted() const
{
    return bound != nullptr && bound->IsCompleted();
}

bool AchievementHandle::IsSecret() const
{
    return bound != nullptr && bound->IsSecret();
}

void AchievementHandle::Complete()
{
    ForEachProviderAchievement(name.c_str(), [](SocialAchievement& a) { a.Complete(); });
}

void AchievementHandle::ForceComplete()
{
    ForEachProviderAchievement(name.c_str(), [](SocialAchievement& a) { a.ForceComplete(); });
}

void AchievementHandle::SetProgress(int value)
{
    if (bound != nullptr)
    {
        // The id is copied because the loop may change the bound object itself; the copy stays
        // valid whatever that call does to the object's own text.
        const std::string id = bound->GetId();
        ForEachProviderAchievement(id.c_str(), [value](SocialAchievement& a) { a.SetProgress(value); });
    }
}

void AchievementHandle::IncrementProgress()
{
    if (bound != nullptr)
    {
        const std::string id = bound->GetId();
        ForEachProviderAchievement(id.c_str(), [](SocialAchievement& a) { a.IncrementProgress(); });
    }
}

void AchievementHandle::Submit()
{
    if (bound != nullptr)
    {
        const std::string id = bound->GetId();
        ForEachProviderAchievement(id.c_str(), [](SocialAchievement& a) { a.Submit(); });
    }
}

} // namespace Pelvane
