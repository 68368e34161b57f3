// The AES-128 block cipher and its CBC routines.
//
// A key schedule is built per call and lives on the caller's stack; it holds
// the 44 round-key words and, when asked for, the round keys of the
// equivalent inverse cipher. CBC routines carry the chaining value in `chain`
// (16 bytes, updated to the last ciphertext block) and need a multiple of 16
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

constexpr size_t kAesBlockSize = 16;
constexpr size_t kAesKeySize = 16;
constexpr int kAesRounds = 10;
constexpr int kAesRoundKeyWords = 4 * (kAesRounds + 1);

struct AesKeySchedule
{
    uint32_t encrypt[kAesRoundKeyWords];
    uint32_t decrypt[kAesRoundKeyWords];
    bool hasDecrypt;
};

// Schedule modes of 2 or less also build the decryption round keys.
void AesExpandKey(const uint8_t key[kAesKeySize], int mode, AesKeySchedule& schedule);

void AesEncryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16]);
// Needs a schedule built with the decryption round keys.
void AesDecryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16]);

// A CBC pass over `size` bytes (a multiple of 16). Both standard routines work
// in place when in == out.
using AesCbcRoutine = void (*)(const AesKeySchedule& schedule, uint8_t chain[16],
                               const uint8_t* in, uint8_t* out, size_t size);

void AesCbcEncrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size);
void AesCbcDecrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size);

} // namespace Pelvane
