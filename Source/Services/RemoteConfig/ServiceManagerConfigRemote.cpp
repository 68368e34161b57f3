// The remote configuration of ServiceManagerConfig: the signed, encrypted
// JSON document fetched from the content servers (or through DNS), its saved
// copy in the "save" file system, the key-store override merged over it, and
// the live document providers read.
//
// Off, with one log line, when the settings name no content servers or their
// keys are unusable: nothing is then fetched, read or saved.
#include "Services/Framework/ServiceManagerConfig.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Core/Time/Clock.h"
#include "Core/TypeInfo.h"
#include "Crypto/SignatureCheck.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/File.h"
#include "Network/Reachability.h"
#include "Services/RemoteConfig/RemoteConfigDnsRequest.h"
#include "Services/RemoteConfig/RemoteConfigEnvelope.h"
#include "Services/RemoteConfig/RemoteConfigHttpRequest.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"
#include "Services/Users/KeyStore.h"

#include <json/value.h>

#include <cstring>
#include <string>

namespace Pelvane
{

namespace
{

constexpr const char* kOverrideItem = "configOverride";
// A saved copy read at start-up counts as expired long ago, so the first
// reachable frame fetches a fresh one.
constexpr int64_t kSavedCopyExpiry = 10;
constexpr int64_t kRetrySeconds = 5;
constexpr int64_t kOverrideReadSeconds = 10;
constexpr int64_t kFirstOverrideReadSeconds = 5;
constexpr int64_t kFirstFetchSeconds = 1;
constexpr int64_t kStaleGraceSeconds = 5;

uint32_t SaveFileSystemId()
{
    static const uint32_t id = HashString("save", 4);
    return id;
}

// Reads a whole file of the save file system; false when it is missing,
// empty or larger than limit.
bool ReadSaved(const std::string& path, size_t limit, std::vector<uint8_t>& out)
{
    File file(path.c_str(), FileModeRead, SaveFileSystemId());
    if (!file.Load() || file.GetSize() == 0 || file.GetSize() > limit)
        return false;
    out.assign(file.GetData(), file.GetData() + file.GetSize());
    return true;
}

// Writes a whole file of the save file system: a temporary file renamed over
// the old one, so a reader finds the old bytes or the new ones.
bool WriteSaved(const std::string& path, const uint8_t* data, size_t size)
{
    File file(path.c_str(), FileModeWriteNew, SaveFileSystemId());
    if (!file.Open())
        return false;
    const bool written = file.Write(data, static_cast<uint32_t>(size));
    return file.Close() && written;
}

// Decrypts, bounds and parses a verified document; it must be an object.
bool ReadDocument(const RemoteConfigSettings& settings, const uint8_t* data, size_t size, Json::Value& out,
                  const char* what)
{
    std::string text;
    if (!settings.Decrypt(data, size, text))
        return false;
    Json::Value parsed;
    if (!ParseBoundedJson(text.data(), text.size(), parsed, what))
        return false;
    if (!parsed.isObject())
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s is not a JSON object", what);
        return false;
    }
    out.swap(parsed);
    return true;
}

// The signature test handed to requests: a const member has no delegate form
// of its own.
class SignatureTestCallee final : public RemoteConfigSignatureTest::BaseDelegate
{
public:
    explicit SignatureTestCallee(const ServiceManagerConfig* owner) : config(owner) {}

    void Clone(RemoteConfigSignatureTest::Holder& dst) const override
    {
        dst.template Construct<SignatureTestCallee>(*this);
    }
    bool Call(const uint8_t* signature) override { return config->IsNewSignature(signature); }
    uint32_t GetTypeID() const override { return TypeInfo<SignatureTestCallee>::Get(); }
    int Compare(const BaseDelegate& other) const override
    {
        return static_cast<const SignatureTestCallee&>(other).config == config ? 1 : 0;
    }

private:
    const ServiceManagerConfig* config;
};

} // namespace

void ServiceManagerConfig::RequestDeleter::operator()(RemoteConfigRequest* doomed) const
{
    delete doomed;
}

void ServiceManagerConfig::SettingsDeleter::operator()(RemoteConfigSettings* doomed) const
{
    delete doomed;
}

ServiceManagerConfig::~ServiceManagerConfig() = default;

void ServiceManagerConfig::BeginRemoteConfig()
{
    remoteSettings.reset(new RemoteConfigSettings);
    remoteSettings->Load(Settings::GetInstance());
    LoadOverride();
    const int64_t now = GetTimeSeconds();
    nextOverrideRead = now + kFirstOverrideReadSeconds;
    nextFetch = now + kFirstFetchSeconds;
}

void ServiceManagerConfig::EndRemoteConfig()
{
    if (!remoteName.IsEmpty())
        LoadSavedUpdate(remoteName.CStr());
}

void ServiceManagerConfig::Update()
{
    if (!remoteSettings || !remoteSettings->IsEnabled())
        return;
    const int64_t now = GetTimeSeconds();
    if (now > nextOverrideRead)
    {
        nextOverrideRead = now + kOverrideReadSeconds;
        LoadOverride();
    }

    if (request)
    {
        if (done)
        {
            request.reset();
            pending = false;
            done = false;
        }
        else
            request->Update();
        return;
    }

    if (GetNetworkStatus() == NotReachable)
        return;
    if (remoteDocument && now <= expiry + kStaleGraceSeconds)
        return;
    if (nextFetch < now)
    {
        nextFetch = now + kRetrySeconds;
        StartRemoteConfigRequest();
    }
}

const Json::Value* ServiceManagerConfig::GetRemoteValue(const char* key) const
{
    if (!remoteDocument || key == nullptr || !liveDocument || !liveDocument->isObject())
        return nullptr;
    const Json::Value* found = liveDocument->find(key, key + std::strlen(key));
    if (found == nullptr || found->isNull())
        return nullptr;
    return found;
}

bool ServiceManagerConfig::HasRemoteConfig() const
{
    return remoteDocument != nullptr;
}

int ServiceManagerConfig::GetUpdateLevel() const
{
    return updateLevel;
}

void ServiceManagerConfig::LoadOverride()
{
    if (!remoteSettings || !remoteSettings->IsEnabled())
        return;
    AsciiString text;
    if (!KeyStore::GetInstance().Read(kOverrideItem, text) || text.IsEmpty())
    {
        // The live document keeps the merged values until the next
        // application of the remote document.
        overrideSignature.fill(0);
        overrideDocument.reset();
        return;
    }
    RemoteConfigEnvelope envelope;
    if (!envelope.Read(text.CStr(), text.Length(), false, "override"))
        return;
    if (std::memcmp(envelope.signature.data(), overrideSignature.data(), kSignatureSize) == 0)
        return;
    Json::Value parsed;
    if (!SignatureCheck::VerifyBytes(remoteSettings->GetPublicKey(), envelope.signature.data(),
                                     envelope.signature.size(), envelope.data.data(), envelope.data.size()) ||
        !ReadDocument(*remoteSettings, envelope.data.data(), envelope.data.size(), parsed, "override"))
    {
        PELVANE_LOG_WARNING("Remote configuration: the override is not applied");
        return;
    }
    overrideDocument = std::make_unique<Json::Value>(std::move(parsed));
    std::memcpy(overrideSignature.data(), envelope.signature.data(), kSignatureSize);
    PELVANE_LOG_INFO("Remote configuration: a new override is applied");
    ApplyRemoteConfig();
}

void ServiceManagerConfig::LoadSavedUpdate(const char* savedName)
{
    if (!remoteSettings || !remoteSettings->IsEnabled() || savedName == nullptr || *savedName == '\0')
        return;
    const std::string base = savedName;
    std::vector<uint8_t> data;
    std::vector<uint8_t> signature;
    if (!ReadSaved(base + ".dat", RemoteConfigLimits::kMaxTextSize, data))
        return;
    if (!ReadSaved(base + ".sig", kSignatureSize, signature) || signature.size() != kSignatureSize)
    {
        PELVANE_LOG_WARNING("Remote configuration: the saved signature is missing or not %zu bytes", kSignatureSize);
        return;
    }
    Json::Value parsed;
    if (!SignatureCheck::VerifyBytes(remoteSettings->GetPublicKey(), signature.data(), signature.size(), data.data(),
                                     data.size()) ||
        !ReadDocument(*remoteSettings, data.data(), data.size(), parsed, "saved copy"))
    {
        // Kept on disk: the next fetched document overwrites it.
        PELVANE_LOG_WARNING("Remote configuration: the saved copy is ignored");
        return;
    }
    remoteDocument = std::make_unique<Json::Value>(std::move(parsed));
    expiry = kSavedCopyExpiry;
    std::memcpy(remoteSignature.data(), signature.data(), kSignatureSize);
    ApplyRemoteConfig();
}

void ServiceManagerConfig::SaveUpdate(const char* savedName, const uint8_t* signature, int signatureLength,
                                      const uint8_t* data, int length)
{
    if (savedName == nullptr || *savedName == '\0' || signature == nullptr || data == nullptr || length <= 0 ||
        signatureLength <= 0)
        return;
    const std::string base = savedName;
    // Each file on its own: one that cannot be written is skipped, and the
    // document is applied all the same.
    if (!WriteSaved(base + ".dat", data, static_cast<size_t>(length)))
        PELVANE_LOG_ERROR("Remote configuration: the saved copy's data could not be written");
    if (!WriteSaved(base + ".sig", signature, static_cast<size_t>(signatureLength)))
        PELVANE_LOG_ERROR("Remote configuration: the saved copy's signature could not be written");
}

void ServiceManagerConfig::ApplyRemoteConfig()
{
    if (!remoteDocument)
        return;
    auto live = std::make_unique<Json::Value>(*remoteDocument);
    if (overrideDocument)
        MergeJson(*overrideDocument, *live);
    liveDocument = std::move(live);
    static const char kUpdate[] = "update";
    const Json::Value* level =
        remoteDocument->isObject() ? remoteDocument->find(kUpdate, kUpdate + sizeof kUpdate - 1) : nullptr;
    if (level != nullptr && level->isInt())
        updateLevel = level->asInt();
    NotifyRemoteConfigApplied();
}

void ServiceManagerConfig::StartRemoteConfigRequest()
{
    if (remoteName.IsEmpty() || pending || !remoteSettings || !remoteSettings->IsEnabled())
        return;
    if (method == 0)
        request.reset(new RemoteConfigHttpRequest(*remoteSettings));
    else
        request.reset(new RemoteConfigDnsRequest(*remoteSettings));
    RemoteConfigSignatureTest signatureTest;
    signatureTest.Emplace<SignatureTestCallee>(this);
    // Pending first: a request may report before Start returns.
    pending = true;
    done = false;
    request->Start(requestName.CStr(), RemoteConfigResultDelegate(this, &ServiceManagerConfig::OnRemoteConfigReply),
                   signatureTest);
}

void ServiceManagerConfig::OnRemoteConfigReply(RemoteConfigResult result, const char* /*requestName*/,
                                               const char* jsonText, const uint8_t* signature, const uint8_t* data,
                                               int length, int64_t newExpiry)
{
    RemoteConfigResult outcome = result;
    switch (result)
    {
    case RemoteConfigResult::Updated:
    {
        Json::Value parsed;
        if (length < 1 || jsonText == nullptr || signature == nullptr || data == nullptr ||
            !ParseBoundedJson(jsonText, std::strlen(jsonText), parsed, "fetched document") || !parsed.isObject())
        {
            PELVANE_LOG_WARNING("Remote configuration: the fetched document is not applied");
            outcome = RemoteConfigResult::Failed;
            break;
        }
        SaveUpdate(remoteName.CStr(), signature, static_cast<int>(kSignatureSize), data, length);
        remoteDocument = std::make_unique<Json::Value>(std::move(parsed));
        expiry = newExpiry;
        std::memcpy(remoteSignature.data(), signature, kSignatureSize);
        ApplyRemoteConfig();
        break;
    }
    case RemoteConfigResult::Failed:
        nextFetch = GetTimeSeconds() + kRetrySeconds;
        method = method == 0 ? 1 : 0;
        break;
    case RemoteConfigResult::Unchanged:
        expiry = newExpiry;
        break;
    }
    done = true;
    PELVANE_LOG_INFO("Remote configuration: %s", RemoteConfigResultName(outcome));
    NotifyRemoteConfigResult(outcome);
}

bool ServiceManagerConfig::IsNewSignature(const uint8_t* signature) const
{
    return signature == nullptr || std::memcmp(signature, remoteSignature.data(), kSignatureSize) != 0;
}

void ServiceManagerConfig::MergeJson(const Json::Value& source, Json::Value& destination)
{
    // A null in the override means "no change", whatever it lies over.
    if (source.isNull())
        return;
    if (!destination.isNull() && !destination.isObject())
    {
        destination = source;
        return;
    }
    // Only an object has members to merge; anything else leaves the
    // destination as it is.
    if (!source.isObject())
        return;
    for (auto it = source.begin(); it != source.end(); ++it)
    {
        const std::string key = it.name();
        const Json::Value& value = *it;
        if (value.isNull() || value.isObject())
        {
            const Json::Value* existing =
                destination.isObject() ? destination.find(key.data(), key.data() + key.size()) : nullptr;
            Json::Value member = existing != nullptr ? *existing : Json::Value();
            MergeJson(value, member);
            destination[key] = std::move(member);
        }
        else
            destination[key] = value;
    }
}

} // namespace Pelvane
