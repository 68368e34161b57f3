/*
 * Carries the state and the shared ending of a configuration fetch. After Begin, the received
 * signature, data and expiry go to Verify, which either reports at once or starts a check that
 * UpdateVerification then advances slice by slice. Each outcome goes through Report, whose
 * finished flag lets only the first one reach the delegate. The process-wide listener stands
 * apart: no method of the request calls it.
 */
#include "Services/RemoteConfig/RemoteConfigRequest.h"

#include "Core/Log.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <utility>

namespace Pelvane
{

const char* RemoteConfigResultName(RemoteConfigResult result)
{
    // There is no default case, so a value outside the enumeration also leaves the switch and
    // reads "failed".
    switch (result)
    {
    case RemoteConfigResult::Unchanged:
        return "unchanged";
    case RemoteConfigResult::Updated:
        return "updated";
    case RemoteConfigResult::Failed:
        break;
    }
    return "failed";
}

namespace
{
RemoteConfigResultListener resultListener = nullptr;
} // namespace

RemoteConfigResultListener SetRemoteConfigResultListener(RemoteConfigResultListener listener)
{
    return std::exchange(resultListener, listener);
}

void NotifyRemoteConfigResult(RemoteConfigResult result)
{
    if (resultListener != nullptr)
        resultListener(result);
}

RemoteConfigRequest::RemoteConfigRequest(const RemoteConfigSettings& remoteSettings) : settings(remoteSettings)
{
}

RemoteConfigRequest::~RemoteConfigRequest() = default;

void RemoteConfigRequest::Begin(const char* requestName, const RemoteConfigResultDelegate& onResult,
                                const RemoteConfigSignatureTest& isNewSignature)
{
    // A std::string must not be built from a null pointer, so a null name becomes an empty one.
    name = requestName != nullptr ? requestName : "";
    resultDelegate = onResult;
    signatureTest = isNewSignature;
    finished = false;
    verifying = false;
}

void RemoteConfigRequest::Verify(std::vector<uint8_t> signature, std::vector<uint8_t> data, int64_t expiry)
{
    // The size comes first because the signature test receives a bare pointer without a length and
    // counts on 128 bytes behind it.
    if (signature.size() != RemoteConfigSettings::kSignatureSize || data.empty())
    {
        Fail("the signature or the data has the wrong size");
        return;
    }
    // With no test set, each signature counts as new and goes on to the check.
    if (!signatureTest.IsEmpty() && !signatureTest.Call(signature.data()))
    {
        Report(RemoteConfigResult::Unchanged, nullptr, expiry);
        return;
    }
    // IsEnabled must be asked first: GetPublicKey dereferences a pointer that is null while the
    // settings are off.
    if (!settings.IsEnabled() ||
        !check.BeginWithBytes(settings.GetPublicKey(), signature.data(), signature.size(), data.data(), data.size()))
    {
        Fail("the signature cannot be checked");
        return;
    }
    // Moving a vector hands over its buffer, so the addresses given to BeginWithBytes stay valid.
    pendingSignature = std::move(signature);
    pendingData = std::move(data);
    pendingExpiry = expiry;
    verifying = true;
}

void RemoteConfigRequest::UpdateVerification()
{
    if (!verifying || finished)
        return;
    const SignatureCheck::Status status = check.Continue(SignatureCheck::kFrameBudgetMicroseconds);
    if (status == SignatureCheck::Status::Pending)
        return;
    verifying = false;
    if (status != SignatureCheck::Status::Accepted)
    {
        Fail("the signature does not match the document");
        return;
    }
    std::string text;
    if (!settings.Decrypt(pendingData.data(), pendingData.size(), text))
    {
        Fail("the document cannot be decrypted");
        return;
    }
    // The text is local to this call, so the delegate must copy whatever it wants to keep.
    Report(RemoteConfigResult::Updated, text.c_str(), pendingExpiry);
}

void RemoteConfigRequest::Fail(const char* why)
{
    if (finished)
        return;
    PELVANE_LOG_WARNING("Remote configuration: the request for %s failed: %s", name.c_str(), why);
    verifying = false;
    Report(RemoteConfigResult::Failed, nullptr, 0);
}

void RemoteConfigRequest::Report(RemoteConfigResult result, const char* text, int64_t expiry)
{
    if (finished)
        return;
    // Set before the call, so a delegate that reaches back into this request cannot cause a second
    // report.
    finished = true;
    const bool updated = result == RemoteConfigResult::Updated;
    resultDelegate.Call(result, name.c_str(), updated ? text : nullptr,
                        updated ? pendingSignature.data() : nullptr, updated ? pendingData.data() : nullptr,
                        updated ? static_cast<int>(pendingData.size()) : 0, expiry);
}

} // namespace Pelvane
