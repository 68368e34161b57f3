// The five messages of online versus, ids 100 to 104, each one match packet:
// the 13-byte header and a body that starts with the id again. Every
// multi-byte field is big-endian.
//
//   combo   100  33 bytes  id, wave, value, x, y (i32; -500 -500: no popup)
//   slice   101  33 bytes  id, wave, fruit id (u16), angle (u16), speed
//                          (f32 bits), points (i32)
//   wave    102  34 bytes  id, wave, score (i32), time left (f32 bits),
//                          nonce, final (u8; any non-zero byte is set)
//   control 103  89 bytes  id, value, command, player name (64 bytes)
//   quit    104  85 bytes  id, reason, text (64 bytes)
//
// A received message is read no further than the smaller of its header's
// total length and the bytes that arrived. A message whose body id is not
// its header's, or that is shorter than its fixed body, is refused; only the
// control message's name may be missing (it then reads as empty). The
// 64-byte texts always end with a NUL in their last byte, whatever the
// sender put there. Main thread only.
#pragma once

#include "Network/NetworkPacket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Pelvane
{
struct PacketReader;
}

// What the five messages share: the bounded reading of a received body.
class VersusPacket : public Pelvane::NetworkPacket
{
public:
    static constexpr size_t kTextSize = 64;

protected:
    VersusPacket(uint32_t id, uint32_t capacity) : NetworkPacket(id, capacity) {}

    // Reads header's bytes again into this message (its header fields and
    // capacity) and the body's leading id; false, with nothing usable, when
    // fewer than bodyLength bytes are there or the body names another id.
    // reader is then left on the first field after the id.
    bool BeginRead(const NetworkPacket& header, uint32_t bodyLength, Pelvane::PacketReader& reader);
    // The bounded reader over header's bytes.
    static Pelvane::PacketReader ReaderOf(const NetworkPacket& header);
};

class VersusComboPacket final : public VersusPacket
{
public:
    static constexpr uint32_t kId = 100;
    static constexpr uint32_t kCapacity = 44;
    static constexpr uint32_t kLength = 33;
    // x and y of a combo that shows no popup; any coordinate below
    // kLowestPopupCoordinate means none.
    static constexpr int32_t kNoPopup = -500;
    static constexpr int32_t kLowestPopupCoordinate = -499;

    VersusComboPacket() : VersusPacket(kId, kCapacity) {}
    VersusComboPacket(uint32_t waveNumber, int32_t value, int32_t x, int32_t y);

    bool ReadFrom(const NetworkPacket& header) override;
    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override;

    bool HasPopup() const { return x >= kLowestPopupCoordinate && y >= kLowestPopupCoordinate; }

    uint32_t waveNumber = 0;
    int32_t value = 0;
    int32_t x = 0;
    int32_t y = 0;
};

class VersusSlicePacket final : public VersusPacket
{
public:
    static constexpr uint32_t kId = 101;
    static constexpr uint32_t kCapacity = 44;
    static constexpr uint32_t kLength = 33;

    VersusSlicePacket() : VersusPacket(kId, kCapacity) {}

    bool ReadFrom(const NetworkPacket& header) override;
    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override;

    uint32_t waveNumber = 0;
    uint16_t fruitId = 0;
    // A binary angle: 65536 a full turn.
    uint16_t angle = 0;
    float speed = 0.0f;
    int32_t points = 0;
};

class VersusWavePacket final : public VersusPacket
{
public:
    static constexpr uint32_t kId = 102;
    static constexpr uint32_t kCapacity = 48;
    static constexpr uint32_t kLength = 34;

    VersusWavePacket() : VersusPacket(kId, kCapacity) {}
    VersusWavePacket(uint32_t waveNumber, int32_t score, float timeLeft);

    bool ReadFrom(const NetworkPacket& header) override;
    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override;

    uint32_t waveNumber = 0;
    int32_t score = 0;
    float timeLeft = 0.0f;
    uint32_t nonce = 0;
    bool final = false;
};

class VersusControlPacket final : public VersusPacket
{
public:
    static constexpr uint32_t kId = 103;
    static constexpr uint32_t kCapacity = 100;
    static constexpr uint32_t kLength = 89;
    // The fixed body without the name.
    static constexpr uint32_t kLengthWithoutName = 25;
    static constexpr uint32_t kDefaultValue = 101304;

    enum Command : uint32_t
    {
        kRematch = 1,
        kRandomSeed = 2,
        kReady = 3,
    };

    VersusControlPacket() : VersusPacket(kId, kCapacity) {}
    explicit VersusControlPacket(uint32_t command) : VersusPacket(kId, kCapacity), command(command) {}

    bool ReadFrom(const NetworkPacket& header) override;
    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override;

    // Keeps at most the first 63 bytes of name (null: empty).
    void SetPlayerName(const char* name);
    // The name up to its first NUL (at most 63 bytes; not checked as UTF-8).
    std::string GetPlayerName() const;

    uint32_t value = kDefaultValue;
    uint32_t command = 0;

private:
    char playerName[kTextSize] = {};
};

class VersusQuitPacket final : public VersusPacket
{
public:
    static constexpr uint32_t kId = 104;
    static constexpr uint32_t kCapacity = 96;
    static constexpr uint32_t kLength = 85;

    VersusQuitPacket() : VersusPacket(kId, kCapacity) {}
    // Keeps at most the first 63 bytes of text (null: empty).
    VersusQuitPacket(uint32_t reason, const char* text);

    bool ReadFrom(const NetworkPacket& header) override;
    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override;

    // The text up to its first NUL (at most 63 bytes).
    std::string GetText() const;

    uint32_t reason = 0;

private:
    char text[kTextSize] = {};
};

class VersusPacketFactory
{
public:
    // The message the received header names (ids 100 to 104), read from the
    // header's bytes; null for any other id, and for a message its type
    // refuses.
    static std::unique_ptr<VersusPacket> Create(const Pelvane::NetworkPacket& header);
};
