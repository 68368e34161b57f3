// The version service interface, through which the game learns how urgently
// the maker wants this build updated, and its aggregate.
#pragma once

#include "Services/Framework/ServiceAggregate.h"

namespace Pelvane
{

class VersionServiceAggregate;

class IVersionService : public IService
{
public:
    using BaseAggregateType = VersionServiceAggregate;

    // Update levels.
    static constexpr int kCurrent = 0;
    static constexpr int kOptionalUpdate = 1;
    static constexpr int kOnlineNeedsUpdate = 2;
    static constexpr int kMandatoryUpdate = 3;

    // After the remote configuration has been applied.
    virtual void OnRemoteConfigApplied() = 0;
    // The update level; values other than the four above pass through.
    virtual int GetUpdateState() = 0;
    // The address "Download" opens, or null.
    virtual const char* GetUpdateURL() = 0;
};

class IVersionServiceAggregate : public IVersionService
{
public:
    // "IVersionService".
    static const AsciiString& GetServiceName();
};

class VersionServiceAggregate : public ServiceAggregate<IVersionService, IVersionServiceAggregate>
{
public:
    // Passed on to the enabled members only when the first member's state
    // becomes 4; the first member's state is remembered either way.
    void OnRemoteConfigApplied() override;
    // The first member state that is not 4; 0 when there is none.
    int GetUpdateState() override;
    // The first address a member gives, or null.
    const char* GetUpdateURL() override;

    int GetLastState() const { return lastState; }

private:
    int lastState = 0;
};

} // namespace Pelvane
