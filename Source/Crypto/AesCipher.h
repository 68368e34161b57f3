// AES-128 in CBC mode over whole buffers, for local documents, sync payloads
// and the remote configuration.
//
// Every call starts its chain from the object's IV, so the same input always
// gives the same output. A partial last block is padded with zero bytes and no
// padding length is recorded: callers that encrypt text pad it themselves and
// cut the decrypted text at its first NUL. Subclasses choose the schedule mode
// and the CBC routines. The cipher fails only when libcrypto does (out of
// memory): that is logged, answered with false, and out is zero-filled so no
// half-made text is taken for a result.
#pragma once

#include "Crypto/AesBlock.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class AesCipher
{
public:
    AesCipher();
    virtual ~AesCipher();

    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    // Copies 16 key bytes and 16 IV bytes; both are cleared when the object goes.
    void SetKey(const uint8_t key16[kAesKeySize], const uint8_t iv16[kAesBlockSize]);

    // n rounded up to a whole number of blocks.
    static size_t PaddedSize(size_t n);

    // Writes PaddedSize(n) bytes of ciphertext to out.
    bool Encrypt(const void* in, size_t n, void* out) const;
    // Writes exactly n bytes of plaintext to out; in and out may be the same buffer.
    bool Decrypt(const void* in, size_t n, void* out) const;

protected:
    // A mode of 2 or less also builds the decryption keys.
    virtual int GetScheduleMode() const = 0;
    virtual AesCbcRoutine GetEncryptRoutine() const = 0;
    virtual AesCbcRoutine GetDecryptRoutine() const = 0;

private:
    uint8_t key[kAesKeySize];
    uint8_t iv[kAesBlockSize];
};

// The standard cipher: mode 1 and the standard CBC routines.
class AesCbcCipher final : public AesCipher
{
protected:
    int GetScheduleMode() const override { return 1; }
    AesCbcRoutine GetEncryptRoutine() const override { return &AesCbcEncrypt; }
    AesCbcRoutine GetDecryptRoutine() const override { return &AesCbcDecrypt; }
};

} // namespace Pelvane
