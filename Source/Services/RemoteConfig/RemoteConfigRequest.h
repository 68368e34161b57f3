// One fetch of the remote configuration document: started with the request
// name (a DNS name ending with "."), updated every frame until it has called
// its result delegate, which it does exactly once.
//
// Both kinds end the same way: a signature the owner already applied is
// reported Unchanged without any signature arithmetic; a new one is checked
// in 500 µs slices, one a frame, and the document decrypted and reported
// Updated, or the request reports Failed.
#pragma once

#include "Core/Delegate.h"
#include "Crypto/SignatureCheck.h"
#include "Services/RemoteConfig/RemoteConfigResult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class RemoteConfigSettings;

// result, request name, JSON text, signature (128 bytes), encrypted data, its
// length, expiry in seconds since 1970. The texts and bytes are null and the
// length 0 unless the result is Updated; the expiry is 0 when it is Failed.
using RemoteConfigResultDelegate =
    Delegate<void, RemoteConfigResult, const char*, const char*, const uint8_t*, const uint8_t*, int, int64_t>;
// Answers whether the 128 signature bytes differ from the applied ones.
using RemoteConfigSignatureTest = Delegate<bool, const uint8_t*>;

class RemoteConfigRequest
{
public:
    explicit RemoteConfigRequest(const RemoteConfigSettings& settings);
    virtual ~RemoteConfigRequest();
    RemoteConfigRequest(const RemoteConfigRequest&) = delete;
    RemoteConfigRequest& operator=(const RemoteConfigRequest&) = delete;

    virtual void Start(const char* requestName, const RemoteConfigResultDelegate& onResult,
                       const RemoteConfigSignatureTest& isNewSignature) = 0;
    virtual void Update() = 0;

    // Whether the result has been delivered.
    bool IsFinished() const { return finished; }

protected:
    void Begin(const char* requestName, const RemoteConfigResultDelegate& onResult,
               const RemoteConfigSignatureTest& isNewSignature);
    // The shared end: Unchanged for a known signature, else the sliced check.
    void Verify(std::vector<uint8_t> signature, std::vector<uint8_t> data, int64_t expiry);
    // Advances a running check by one slice; reports once it has finished.
    void UpdateVerification();
    bool IsVerifying() const { return verifying; }
    // Reports Failed, logging why (never secrets or addresses).
    void Fail(const char* why);

    const RemoteConfigSettings& settings;
    std::string name;

private:
    void Report(RemoteConfigResult result, const char* text, int64_t expiry);

    RemoteConfigResultDelegate resultDelegate;
    RemoteConfigSignatureTest signatureTest;
    SignatureCheck check;
    std::vector<uint8_t> pendingSignature;
    std::vector<uint8_t> pendingData;
    int64_t pendingExpiry = 0;
    bool verifying = false;
    bool finished = false;
};

} // namespace Pelvane
