// The AES-128 block cipher and its CBC routines, on libcrypto.
//
// A key schedule is built per call and lives on the caller's stack; it holds
// libcrypto's cipher contexts, keyed for encryption and, when asked for, for
// decryption. CBC routines carry the chaining value in `chain` (16 bytes,
// updated to the last ciphertext block) and need a multiple of 16 bytes.
// Failures of libcrypto are logged and answered with false.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

constexpr size_t kAesBlockSize = 16;
constexpr size_t kAesKeySize = 16;

// Holds the expanded key, so it is never copied; libcrypto clears the key
// material when the schedule goes.
struct AesKeySchedule
{
    AesKeySchedule() = default;
    ~AesKeySchedule();
    AesKeySchedule(const AesKeySchedule&) = delete;
    AesKeySchedule& operator=(const AesKeySchedule&) = delete;

    bool HasDecrypt() const { return decrypt != nullptr; }

    EVP_CIPHER_CTX* encrypt = nullptr;
    EVP_CIPHER_CTX* decrypt = nullptr; // only when the mode asks for it
};

// Schedule modes of 2 or less also build the decryption keys. Replaces what
// the schedule held; on failure it holds nothing.
bool AesExpandKey(const uint8_t key[kAesKeySize], int mode, AesKeySchedule& schedule);

// One block through the bare cipher (a CBC pass with a zero chain).
bool AesEncryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16]);
// Needs a schedule built with the decryption keys.
bool AesDecryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16]);

// A CBC pass over `size` bytes (a multiple of 16). Both standard routines work
// in place when in == out.
using AesCbcRoutine = bool (*)(const AesKeySchedule& schedule, uint8_t chain[16],
                               const uint8_t* in, uint8_t* out, size_t size);

bool AesCbcEncrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size);
bool AesCbcDecrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size);

} // namespace Pelvane
