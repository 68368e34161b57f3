// An online video played over a rectangle of the game's view: given a
// video id it fetches the video's entry from the video service's feed and
// loads the video itself, and reports ready only when both have arrived.
// The platform's implementation is installed with SetEmbeddedPlayerFactory;
// until one is, every player fails at once (logged).
//
// A player either shows itself over the frame it was given (a native view)
// or hands out the texture of its last picture for the owner to draw
// (GetFrameTexture); the owner draws that texture when there is one.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane::Video
{

struct MediaGroup
{
    struct Thumbnail
    {
        std::string url;
        int height = 0;
        int width = 0;
        // Seconds into the video; -1 when not given.
        float time = -1.0f;
        std::string name;
    };
};

// The feed's entry of one video.
struct VideoEntry
{
    std::vector<MediaGroup::Thumbnail> thumbnails;
    std::string title;
    std::string description;
    int duration = 0;
    AsciiString videoId;
};

class EmbeddedPlayer
{
public:
    // GetStatus values.
    static constexpr int kStatusNone = 0;
    static constexpr int kStatusLoading = 1;
    static constexpr int kStatusReady = 2;
    static constexpr int kStatusFailed = 0x8000;

    using Completion = Delegate1<void, EmbeddedPlayer&>;

    virtual ~EmbeddedPlayer() = default;

    virtual void Update() = 0;
    virtual void Open(const AsciiString& videoId, const Completion& completion) = 0;
    // The entry while the status is ready, else null.
    virtual VideoEntry* GetVideoEntry() = 0;
    virtual void SetFrame(int x, int y, uint32_t width, uint32_t height) = 0;
    virtual void Hide() = 0;
    virtual int GetStatus() const = 0;

    // The GL texture holding the last picture shown (its rows top first, as
    // an uploaded picture's), and its size in pixels; 0 while there is none,
    // while hidden, or for a player that shows itself. The texture belongs
    // to the player and lives until its next Open or its end.
    virtual uint32_t GetFrameTexture(uint32_t& width, uint32_t& height)
    {
        width = height = 0;
        return 0;
    }

    // A new player from the installed factory (a failing one without it).
    static std::unique_ptr<EmbeddedPlayer> Create();
};

using EmbeddedPlayerFactory = std::function<std::unique_ptr<EmbeddedPlayer>()>;

// Installs the platform's players; an empty factory restores the failing one.
void SetEmbeddedPlayerFactory(EmbeddedPlayerFactory factory);

} // namespace Pelvane::Video
