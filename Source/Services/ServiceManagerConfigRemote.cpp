// The remote configuration of ServiceManagerConfig. This form holds no remote
// document: nothing is fetched, read or saved, and the update level stays 0.
#include "Services/ServiceManagerConfig.h"

#include <json/value.h>

namespace Pelvane
{

class RemoteConfigRequest
{
public:
    virtual ~RemoteConfigRequest() = default;
};

void ServiceManagerConfig::RequestDeleter::operator()(RemoteConfigRequest* request) const
{
    delete request;
}

ServiceManagerConfig::~ServiceManagerConfig() = default;

void ServiceManagerConfig::BeginRemoteConfig() {}

void ServiceManagerConfig::EndRemoteConfig() {}

void ServiceManagerConfig::Update() {}

const Json::Value* ServiceManagerConfig::GetRemoteValue(const char* /*key*/) const
{
    return nullptr;
}

bool ServiceManagerConfig::HasRemoteConfig() const
{
    return remoteDocument != nullptr;
}

int ServiceManagerConfig::GetUpdateLevel() const
{
    return updateLevel;
}

void ServiceManagerConfig::LoadOverride() {}

void ServiceManagerConfig::LoadSavedUpdate(const char* /*remoteName*/) {}

void ServiceManagerConfig::SaveUpdate(const char* /*name*/, const uint8_t* /*signature*/, int /*signatureLength*/,
                                      const uint8_t* /*data*/, int /*length*/)
{
}

void ServiceManagerConfig::ApplyRemoteConfig()
{
    if (remoteDocument == nullptr)
    {
        return;
    }
    NotifyRemoteConfigApplied();
}

void ServiceManagerConfig::StartRemoteConfigRequest() {}

void ServiceManagerConfig::OnRemoteConfigReply(RemoteConfigResult /*result*/, const char* /*requestName*/,
                                               const char* /*jsonText*/, const uint8_t* /*signature*/,
                                               const uint8_t* /*data*/, int /*length*/, int64_t /*expiry*/)
{
    done = true;
}

bool ServiceManagerConfig::IsNewSignature(const uint8_t* /*signature*/) const
{
    return true;
}

void ServiceManagerConfig::MergeJson(const Json::Value& source, Json::Value& destination)
{
    destination = source;
}

} // namespace Pelvane
