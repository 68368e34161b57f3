// The video player of this platform: the video's entry comes from the
// video service's feed through an HttpClient, the video itself is played by
// libmpv and drawn by its render API into a texture of the game's own GL
// context, which the owner draws where it wants the video (GetFrameTexture).
//
// Addresses: the entry from the setting "video_feed_base" +
// "feeds/api/videos/" + id + "?v=2", the media from "video_media_base" +
// id + ".webm"; both must be https (or http to this machine), and the
// player reaches only those two hosts, redirects included: a redirect
// elsewhere fails the video. With either setting empty every video
// fails (logged), unless the player has a local folder: then the entry is
// that folder's file id + ".xml" and the media id + ".webm" (each a file
// inside the folder once links are followed), and nothing else is read.
// An id that is not 1 to 64 of A-Z, a-z, 0-9, '_' and '-' fails at once.
//
// The player is ready once the entry has arrived and the first picture is
// drawn; it fails (status 0x8000) when the feed's reply is missing, too
// large, cut short or not an entry, or when the media cannot be played.
// Either outcome calls the completion once, from Update. The last picture
// stays after the video has ended, until the player is closed.
//
// mpv reads no configuration, runs no scripts, follows no playlists and
// opens no network address itself: the media reaches it through a stream of
// ours (MediaStreamCurl) that holds every address to the same rule (the
// local folder's one file aside). It decodes in software. A silent player
// (headless runs) sends its sound nowhere.
//
// Main thread only, with the game's GL context current for Open, Update
// and the destructor.
#pragma once

#include "Media/MediaStreamCurl.h"
#include "Platform/Views/EmbeddedPlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mpv_handle;
struct mpv_render_context;

namespace Pelvane
{
class HttpClient;
class HttpRequest;
class HttpResponse;
} // namespace Pelvane

namespace Pelvane::Video
{

class EmbeddedPlayerMpv final : public EmbeddedPlayer
{
public:
    static constexpr const char* kFeedBaseSetting = "video_feed_base";
    static constexpr const char* kMediaBaseSetting = "video_media_base";
    // Seconds the feed's request may take.
    static constexpr int kFeedTimeoutSeconds = 20;
    // The largest picture drawn, either way, in pixels.
    static constexpr int kMaxPictureSide = 2048;

    struct Config
    {
        std::string feedBase;
        std::string mediaBase;
        // No sound device: the sound goes nowhere.
        bool silent = false;
        // Where the videos are when both bases are empty (the data folder's
        // own); empty: nowhere.
        std::string localFolder;
    };

    // The program's settings; silent when the window is offscreen.
    static Config ConfigFromSettings();

    explicit EmbeddedPlayerMpv(Config config);
    ~EmbeddedPlayerMpv() override;
    EmbeddedPlayerMpv(const EmbeddedPlayerMpv&) = delete;
    EmbeddedPlayerMpv& operator=(const EmbeddedPlayerMpv&) = delete;

    void Update() override;
    void Open(const AsciiString& videoId, const Completion& completion) override;
    VideoEntry* GetVideoEntry() override;
    void SetFrame(int x, int y, uint32_t width, uint32_t height) override;
    void Hide() override;
    int GetStatus() const override { return status; }
    uint32_t GetFrameTexture(uint32_t& width, uint32_t& height) override;

    bool HasEntry() const { return entryReady; }
    // Pictures drawn into the texture since Open.
    uint32_t GetPicturesDrawn() const { return picturesDrawn; }
    bool IsHidden() const { return hidden; }

private:
    void Close();
    void Fail(const std::string& reason);
    void OnFeed(HttpRequest* request, HttpResponse* response);
    // Reads the entry from its bytes; fails, naming what they were, when
    // they are refused.
    bool TakeEntry(const std::vector<uint8_t>& body, const char* what);
    // address: a local file's path, or the network media's (then read
    // through our stream).
    bool StartMedia(const std::string& address);
    void OpenLocal(const AsciiString& id);
    void PollEvents();
    void DrawPicture();
    bool EnsureTarget(int width, int height);
    void ReleaseTarget();
    static void OnRenderUpdate(void* context);

    // https, or http to this machine, and one of hosts.
    bool IsAllowed(const std::string& url) const;

    Config config;
    std::vector<std::string> hosts;
    // What mpv's media stream reads; outlives each mpv.
    Media::MediaStreamSource streamSource;
    HttpClient* client = nullptr;
    Completion completion;
    int status = kStatusNone;
    VideoEntry entry;
    bool entryReady = false;
    bool completed = false;
    bool hidden = false;
    AsciiString videoId;

    mpv_handle* mpv = nullptr;
    mpv_render_context* render = nullptr;
    // Set by mpv's thread when a new picture is due.
    std::atomic<bool> pictureDue{false};
    uint32_t framebuffer = 0;
    uint32_t texture = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    uint32_t picturesDrawn = 0;
};

// Installs the mpv player as the platform's video player, each made from
// the settings and the local folder given.
void InstallEmbeddedPlayerMpv(const std::string& localFolder = std::string());

} // namespace Pelvane::Video
