// The custom networks of the ad mediation: a unit the mediation peer hands
// to "alpha" or "beta" is filled by that network's own peer (the roles
// "ad_alpha" and "ad_beta"), asked the same way as the mediation peer with
// the network's app key along ("&app=KEY").
//
// Each network holds its app key, handed over once at start-up from the
// provider's custom data (AdMediationBridge::InitialiseCustomNetworks); a
// later Init replaces it for the requests after it. Without a key a request
// fails at once with the invalid-key log line. Banners come in two sizes
// only, 320 x 50 and 300 x 250: any other size asks nothing and answers
// nothing. Main thread only.
#pragma once

#include "Providers/Ads/AdReply.h"

#include <functional>
#include <string>

namespace Pelvane
{

class PartnerLink;

class CustomNetwork
{
public:
    enum class Request
    {
        Asked,   // the answer comes later, once
        Failed,  // failed at once (no key, or the peer cannot be asked)
        Ignored  // a size the network has not: nothing asked, nothing answered
    };
    // The reply, or null when the network has no ad or the request failed.
    using Answer = std::function<void(const AdReply* reply)>;

    CustomNetwork(const char* name, const char* role) : name(name), role(role) {}
    virtual ~CustomNetwork() = default;

    const char* GetName() const { return name; }
    const char* GetRole() const { return role; }
    void Init(const std::string& appKey) { key = appKey; }
    const std::string& GetAppKey() const { return key; }
    // A key of at least one character; logs the invalid-key line otherwise.
    bool ValidAppKey() const;

    Request RequestFullscreen(PartnerLink& link, const std::string& unit, int width, int height, Answer answer);
    Request RequestBanner(PartnerLink& link, const std::string& unit, int width, int height, Answer answer);

private:
    Request Ask(PartnerLink& link, const std::string& unit, bool fullscreen, int width, int height, Answer answer);

    const char* name;
    const char* role;
    std::string key;
};

class CustomNetwork_Alpha : public CustomNetwork
{
public:
    static constexpr const char* kIdName = "ALPHA_APP_KEY";
    static CustomNetwork_Alpha& Get();

private:
    CustomNetwork_Alpha() : CustomNetwork("Alpha", "ad_alpha") {}
};

class CustomNetwork_Beta : public CustomNetwork
{
public:
    static constexpr const char* kIdName = "BETA_APP_KEY";
    static CustomNetwork_Beta& Get();

private:
    CustomNetwork_Beta() : CustomNetwork("Beta", "ad_beta") {}
};

} // namespace Pelvane
