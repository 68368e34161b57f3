/*
 * Keeps what the game reports in two bounded in-memory queues, which callers read through the
 * header's getters until Forget empties both; the frame update goes on to the program's service
 * manager.
 */
#include "Game/Session/Core/SocialStandIn.h"

#include "Services/Framework/ServiceManager.h"

namespace
{

template <typename T>
void Record(std::deque<T>& list, T entry)
{
    // Dropping the front first holds the size at 256: a full list loses its oldest entry, then
    // gains the new one.
    if (list.size() >= SocialStandIn::kMaxRecords)
        list.pop_front();
    list.push_back(std::move(entry));
}

} // namespace

void SocialStandIn::UpdateServiceManager(float frameTime)
{
    Pelvane::ServiceManager::GetInstance().Update(frameTime);
}

void SocialStandIn::SubmitScore(const char* board, int64_t score)
{
    Record(submitted, SubmittedScore{board != nullptr ? board : "", score});
}

void SocialStandIn::ReportAchievement(const char* socialId)
{
    Record(reported, Pelvane::AsciiString(socialId != nullptr ? socialId : ""));
}

void SocialStandIn::Forget()
{
    reported.clear();
    submitted.clear();
}

SocialStandIn& GetSocialStandIn()
{
    static SocialStandIn instance;
    return instance;
}
