/*
 * Makes video players through a replaceable factory kept in one static. Create falls back to a
 * player that only fails, so its callers get an object to use and never null.
 */
#include "Platform/Views/EmbeddedPlayer.h"

#include "Core/Log.h"

#include <utility>

namespace Pelvane::Video
{

namespace
{

// What a program without a platform player gets: every video fails at once.
class UnavailablePlayer final : public EmbeddedPlayer
{
public:
    void Update() override {}
    void Open(const AsciiString&, const Completion&) override
    {
        // The completion is not called; the failure shows in GetStatus.
        PELVANE_LOG_WARNING("video: this program has no video player; the video fails");
        status = kStatusFailed;
    }
    VideoEntry* GetVideoEntry() override { return nullptr; }
    void SetFrame(int, int, uint32_t, uint32_t) override {}
    void Hide() override {}
    int GetStatus() const override { return status; }

private:
    int status = kStatusNone;
};

EmbeddedPlayerFactory& Factory()
{
    static EmbeddedPlayerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<EmbeddedPlayer> EmbeddedPlayer::Create()
{
    // Calling an empty std::function throws, so it is tested first. A factory that returns null
    // leads to the fallback too.
    if (Factory())
    {
        if (std::unique_ptr<EmbeddedPlayer> player = Factory()())
            return player;
    }
    return std::make_unique<UnavailablePlayer>();
}

void SetEmbeddedPlayerFactory(EmbeddedPlayerFactory factory)
{
    Factory() = std::move(factory);
}

} // namespace Pelvane::Video
