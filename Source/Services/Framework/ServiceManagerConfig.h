// The service configuration: "ServiceManager.xml" and one XML file per
// provider in the service configuration folder, with their "filter",
// "include" and duplicate sections resolved against named defines; and the
// remote configuration, a signed and encrypted JSON document fetched from the
// content servers (or DNS), saved beside the game's save files and merged
// with a locally installed override.
//
// The file part is in ServiceManagerConfig.cpp, the remote part in
// ServiceManagerConfigRemote.cpp. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/RemoteConfig/RemoteConfigResult.h"

#include <tinyxml.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace Json
{
class Value;
}

namespace Pelvane
{

class RemoteConfigRequest;
class RemoteConfigSettings;
class ServiceManager;
struct IncludeChain;

class ServiceManagerConfig
{
public:
    using Defines = std::map<AsciiString, AsciiString>;
    static constexpr size_t kSignatureSize = 128;
    using Signature = std::array<uint8_t, kSignatureSize>;

    // Copies the defines (null: none), reads the override, reads
    // "ServiceManager.xml" from the folder (backslashes become "/", a "/" is
    // appended when missing) and then the saved remote document. The owner,
    // when given, is the manager whose "IVersionService" aggregate hears of
    // every applied remote document.
    ServiceManagerConfig(const char* folder, const Defines* defines, ServiceManager* owner = nullptr);
    // Defined with the remote part, which owns the request type.
    ~ServiceManagerConfig();

    ServiceManagerConfig(const ServiceManagerConfig&) = delete;
    ServiceManagerConfig& operator=(const ServiceManagerConfig&) = delete;

    // --- Files

    // Stores the define (name → comma-separated value list); ignored when
    // either text is null.
    void SetDefine(const char* name, const char* value);
    const Defines& GetDefines() const { return defines; }
    const AsciiString& GetFolder() const { return folder; }

    // The "serviceManager" element of the manager document, or null.
    TiXmlElement* GetServiceManagerElement();
    // The "provider" root of the provider's resolved document, loaded on the
    // first request and kept; null (and tried again next time) when the file
    // is missing or has no "provider" root.
    TiXmlElement* GetProviderConfig(const char* providerName);
    // The first child of the provider root named after the interface, or
    // null.
    TiXmlElement* GetServiceConfig(const char* providerName, const char* interfaceName);

    // Whether two comma-separated lists share an item: both lower-cased
    // (A-Z only), split at ",", empty pieces dropped, nothing trimmed.
    static bool ListsShareItem(const char* defineList, const char* attributeList);

    // --- Remote configuration

    // Per-frame driver, called by ServiceManager::Update.
    void Update();
    // The live document's member for the key; null when no remote document
    // is held, the key is null or the member is null.
    const Json::Value* GetRemoteValue(const char* key) const;
    // Whether a remote document (saved or fetched) is held.
    bool HasRemoteConfig() const;
    // The integer "update" of the remote document; 0 until one is read.
    int GetUpdateLevel() const;
    // Reads the key store item "configOverride" and applies a changed one.
    void LoadOverride();
    // Reads the saved copy "<remoteName>.dat" / ".sig".
    void LoadSavedUpdate(const char* remoteName);
    // Writes the saved copy under name.
    void SaveUpdate(const char* name, const uint8_t* signature, int signatureLength, const uint8_t* data, int length);
    // Rebuilds the live document from the remote document and the override,
    // reads the update level and notifies the "IVersionService" aggregate.
    void ApplyRemoteConfig();
    // Starts an HTTP or DNS request for the request name.
    void StartRemoteConfigRequest();
    // The result handler of a request.
    void OnRemoteConfigReply(RemoteConfigResult result, const char* requestName, const char* jsonText,
                             const uint8_t* signature, const uint8_t* data, int length, int64_t expiry);
    // Whether the signature differs from the applied remote signature.
    bool IsNewSignature(const uint8_t* signature) const;
    // Merges source over destination: objects member by member, everything
    // else (arrays too) replaced; a null or object member merges into the
    // destination's member of that key.
    static void MergeJson(const Json::Value& source, Json::Value& destination);

    const AsciiString& GetRemoteName() const { return remoteName; }
    const AsciiString& GetRequestName() const { return requestName; }

protected:
    // Tells the owner's "IVersionService" aggregate that a remote document
    // was applied (ApplyRemoteConfig calls it last).
    void NotifyRemoteConfigApplied();

private:
    // The remote part of construction (ServiceManagerConfigRemote.cpp): the
    // first runs before the manager document is read (the override, the
    // fetch and override-read times), the second after it (the saved copy of
    // the document the manager document names).
    void BeginRemoteConfig();
    void EndRemoteConfig();

    // Files (ServiceManagerConfig.cpp).
    void LoadManagerDocument();
    void ResolveFilters(TiXmlElement& element);
    void ResolveIncludes(TiXmlElement& element, const AsciiString& baseFolder, IncludeChain& chain);
    static void MergeDuplicateSections(TiXmlElement& root);
    bool FilterPasses(const TiXmlElement& filter) const;

    ServiceManager* owner;
    AsciiString folder;
    TiXmlDocument managerDocument;
    Defines defines;
    std::map<AsciiString, std::unique_ptr<TiXmlDocument>> providerDocuments;

    // Remote configuration (ServiceManagerConfigRemote.cpp).
    AsciiString remoteName;
    AsciiString requestName;
    std::unique_ptr<Json::Value> remoteDocument;
    Signature remoteSignature{};
    int64_t expiry = 0;
    int64_t nextFetch = 0;
    int method = 0; // 0: HTTP, 1: DNS; toggles after every failed request
    std::unique_ptr<Json::Value> overrideDocument;
    Signature overrideSignature{};
    int64_t nextOverrideRead = 0;
    std::unique_ptr<Json::Value> liveDocument;
    // Deletes a request; defined with the remote part, which owns the type.
    struct RequestDeleter
    {
        void operator()(RemoteConfigRequest* request) const;
    };
    std::unique_ptr<RemoteConfigRequest, RequestDeleter> request;
    // The addresses and keys from the settings; off without them.
    struct SettingsDeleter
    {
        void operator()(RemoteConfigSettings* settings) const;
    };
    std::unique_ptr<RemoteConfigSettings, SettingsDeleter> remoteSettings;
    bool pending = false;
    bool done = false;
    int updateLevel = 0;
};

} // namespace Pelvane
