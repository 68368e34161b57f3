/*
 * Folds several version services into one answer: each query walks the members until one gives a
 * usable result, while the configuration event is gated by the first member's state.
 */
#include "Services/Interfaces/VersionService.h"

namespace Pelvane
{

const AsciiString& IVersionServiceAggregate::GetServiceName()
{
    static const AsciiString name("IVersionService");
    return name;
}

void VersionServiceAggregate::OnRemoteConfigApplied()
{
    if (members.empty())
    {
        return;
    }
    const int state = static_cast<IVersionService*>(members.front())->GetUpdateState();
    // Only a change into 4 passes the event on: first-member states 0, 4, 4, 0, 4 over five calls
    // forward it on the second and fifth.
    if (state == 4 && lastState != 4)
    {
        ForEachEnabled([](IVersionService& member) { member.OnRemoteConfigApplied(); });
    }
    lastState = state;
}

int VersionServiceAggregate::GetUpdateState()
{
    int state = 0;
    AnyMember([&](IVersionService& member) {
        const int memberState = member.GetUpdateState();
        if (memberState != 4)
        {
            state = memberState;
            return true;
        }
        return false;
    });
    return state;
}

const char* VersionServiceAggregate::GetUpdateURL()
{
    const char* url = nullptr;
    AnyMember([&](IVersionService& member) {
        url = member.GetUpdateURL();
        return url != nullptr;
    });
    return url;
}

} // namespace Pelvane
