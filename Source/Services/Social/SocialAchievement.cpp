/*
 * Changes an achievement's progress and reports it, storing the value and the changed flag before
 * Submit so that Submit sees the new state and may clear the flag.
 */
#include "Services/Social/SocialAchievement.h"

namespace Pelvane
{

void SocialAchievement::Complete()
{
    if (progress != maxProgress)
    {
        progress = maxProgress;
        changed = true;
        Submit();
    }
}

void SocialAchievement::ForceComplete()
{
    progress = maxProgress;
    changed = true;
    Submit();
}

// The value is not limited to the range up to the maximum.
void SocialAchievement::SetProgress(int value)
{
    if (value != progress)
    {
        progress = value;
        changed = true;
        Submit();
    }
}

void SocialAchievement::IncrementProgress()
{
    if (progress < maxProgress)
    {
        ++progress;
        changed = true;
        Submit();
    }
}

} // namespace Pelvane
