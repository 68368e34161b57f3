// The platform's video player: the feed through HttpClient, the media
// through libmpv's render API (see the header).
#include "Media/EmbeddedPlayerMpv.h"

#include "Core/Log.h"
#include "IO/Documents/Settings.h"
#include "Media/GLStateKeeper.h"
#include "Media/MediaAddress.h"
#include "Media/VideoFeed.h"
#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"
#include "Network/HttpResponse.h"
#include "Network/LoopbackHost.h"
#include "Render/Device/GLES2.h"

#include <SDL2/SDL.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <cstring>
#include <fstream>
#include <utility>

namespace Pelvane::Video
{

namespace
{

// mpv calls this once for each GL function it needs; the ignored first argument is the context
// pointer from the init params, null here.
void* GetProcAddress(void*, const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

// Sets an option before the player starts; an option this version of mpv
// does not know is noted and skipped.
bool SetOption(mpv_handle* mpv, const char* name, const char* value)
{
    const int error = mpv_set_option_string(mpv, name, value);
    if (error < 0)
    {
        PELVANE_LOG_DEBUG("video: mpv option %s: %s", name, mpv_error_string(error));
        return false;
    }
    return true;
}

// The protocols a stream or a demuxer of the player may open itself: none
// of the network's (the media comes through our stream).
void LimitProtocols(mpv_handle* mpv, const char* option)
{
    // These options are key/value lists, so the single pair goes in as a node map. The map only
    // points at the locals value, key and list, which must stay alive until mpv_set_option
    // returns.
    mpv_node value;
    value.format = MPV_FORMAT_STRING;
    value.u.string = const_cast<char*>("none");
    char* key = const_cast<char*>("protocol_whitelist");
    mpv_node_list list;
    list.num = 1;
    list.values = &value;
    list.keys = &key;
    mpv_node map;
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &list;
    const int error = mpv_set_option(mpv, option, MPV_FORMAT_NODE, &map);
    if (error < 0)
        PELVANE_LOG_WARNING("video: mpv option %s: %s", option, mpv_error_string(error));
}

// https, or http to this machine.
bool IsSecureEnough(const std::string& url)
{
    // An address that cannot be parsed is refused. With https any host passes; otherwise the host
    // must be this machine.
    Media::MediaAddress address;
    if (!Media::ParseMediaAddress(url, address))
        return false;
    return address.scheme == "https" || IsLoopbackHost(address.host);
}

// A property mpv cannot supply yet, such as the picture size before any video is decoded, reads as
// 0, which DrawPicture takes as "no size".
int64_t IntProperty(mpv_handle* mpv, const char* name)
{
    int64_t value = 0;
    if (mpv_get_property(mpv, name, MPV_FORMAT_INT64, &value) < 0)
        return 0;
    return value;
}

} // namespace

// The local folder is not a setting: it stays empty here and InstallEmbeddedPlayerMpv fills it in
// afterwards.
EmbeddedPlayerMpv::Config EmbeddedPlayerMpv::ConfigFromSettings()
{
    Config config;
    const Settings& settings = Settings::GetInstance();
    config.feedBase = settings.GetString(kFeedBaseSetting).CStr();
    config.mediaBase = settings.GetString(kMediaBaseSetting).CStr();
    // SDL returns null when no video driver is running. Both that and the offscreen driver make
    // StartMedia choose mpv's null audio output.
    const char* driver = SDL_GetCurrentVideoDriver();
    config.silent = driver == nullptr || std::strcmp(driver, "offscreen") == 0;
    return config;
}

EmbeddedPlayerMpv::EmbeddedPlayerMpv(Config settings) : config(std::move(settings))
{
    // Reads the member config, because the parameter has been moved from. The hosts gathered here
    // are the ones IsAllowed and the redirect rule accept.
    for (const std::string* base : {&config.feedBase, &config.mediaBase})
    {
        const std::string host = Media::MediaHostOf(*base);
        if (!host.empty())
            hosts.push_back(host);
    }
}

EmbeddedPlayerMpv::~EmbeddedPlayerMpv()
{
    Close();
}

// The order matters: mpv requires its render context to be freed before the core is destroyed, and
// once it is gone no callback can raise pictureDue again. Needs the GL context, for the render
// context and the target alike. Calling it twice is harmless, as each pointer and GL name is
// cleared. Status, entry and completion are left as they were.
void EmbeddedPlayerMpv::Close()
{
    if (render != nullptr)
    {
        mpv_render_context_free(render);
        render = nullptr;
    }
    if (mpv != nullptr)
    {
        mpv_terminate_destroy(mpv);
        mpv = nullptr;
    }
    ReleaseTarget();
    delete client;
    client = nullptr;
    pictureDue = false;
    picturesDrawn = 0;
}

// Failures here only set the status; the completion is called from a later Update, never from
// inside Open.
void EmbeddedPlayerMpv::Open(const AsciiString& id, const Completion& done)
{
    // Must come before streamSource is overwritten, since the old player was given a pointer to
    // that member.
    Close();
    streamSource = Media::MediaStreamSource();
    completion = done;
    status = kStatusLoading;
    entry = VideoEntry();
    entryReady = false;
    completed = false;
    // Cleared until the id has passed the check, so the log shows "-" and a length rather than a
    // malformed id.
    videoId = AsciiString();

    if (!IsValidVideoId(id))
    {
        Fail("the video id is not 1 to 64 letters, digits, '_' or '-' (" +
             std::to_string(std::strlen(id.CStr())) + " characters)");
        return;
    }
    videoId = id;
    // Local playback needs both bases empty. If just one is set, the next check fails and names
    // the empty one.
    if (config.feedBase.empty() && config.mediaBase.empty() && !config.localFolder.empty())
    {
        OpenLocal(id);
        return;
    }
    if (config.feedBase.empty() || config.mediaBase.empty())
    {
        Fail(std::string("the video view is off: the setting ") +
             (config.feedBase.empty() ? kFeedBaseSetting : kMediaBaseSetting) + " is empty");
        return;
    }
    const std::string feed = FeedAddress(config.feedBase, id);
    const std::string media = MediaAddressOf(config.mediaBase, id);
    if (!IsAllowed(feed) || !IsAllowed(media))
    {
        Fail("the feed and media addresses must be https, or http to this machine");
        return;
    }

    // Redirects are held to the same rule as the first addresses.
    const std::vector<std::string> allowedHosts = hosts;
    // Captures a copy of the hosts instead of this, so the rule does not depend on the player's
    // lifetime. It repeats the test in IsAllowed; change both together.
    const auto rule = [allowedHosts](const std::string& url) {
        return Media::IsAllowedMediaAddress(url, allowedHosts) && IsSecureEnough(url);
    };
    client = HttpClient::Create();
    client->SetMaxResponseSize(kMaxFeedBytes);
    client->SetRedirectRule(rule);
    // Set before StartMedia, which compares its argument with this address to recognise network
    // media.
    streamSource = Media::MediaStreamSource{media, rule, 10};
    HttpRequest request(feed.c_str(), HttpRequest::MethodGet);
    request.SetTimeout(kFeedTimeoutSeconds);
    request.SetCompletion(HttpCompletion(this, &EmbeddedPlayerMpv::OnFeed));
    client->Send(request);

    // Feed and media load side by side. If the media cannot start, the status is failed and OnFeed
    // ignores the reply that comes later.
    if (!StartMedia(media))
        Fail("the media player could not start");
}

void EmbeddedPlayerMpv::OpenLocal(const AsciiString& id)
{
    // The id "intro" needs intro.xml for the entry and intro.webm for the media, both inside the
    // folder.
    const std::string entryFile = Media::FileAddressOf(config.localFolder + "/" + id.CStr() + ".xml");
    const std::string mediaFile = Media::FileAddressOf(config.localFolder + "/" + id.CStr() + ".webm");
    std::string entryPath;
    std::string mediaPath;
    const bool inside =
        Media::IsFileInFolder(entryFile, config.localFolder) && Media::IsFileInFolder(mediaFile, config.localFolder);
    if (!inside || !Media::FilePathOf(entryFile, entryPath) || !Media::FilePathOf(mediaFile, mediaPath))
    {
        Fail("no video of that id in the local folder");
        return;
    }
    std::ifstream in(entryPath, std::ios::binary);
    std::vector<uint8_t> body;
    char chunk[4096];
    while (in && body.size() <= kMaxFeedBytes)
    {
        // The last read usually comes up short and ends the loop, but gcount still tells how much
        // arrived: 5000 bytes come as 4096, then 904.
        in.read(chunk, sizeof chunk);
        body.insert(body.end(), chunk, chunk + in.gcount());
    }
    // TakeEntry has already recorded the failure, so there is nothing to report here.
    if (!TakeEntry(body, "the local entry"))
        return;
    if (!StartMedia(mediaPath))
        Fail("the media player could not start");
}

// On false the caller reports the failure, and whatever was created stays in mpv and render until
// Close frees it. Options are set before mpv_initialize, because some, such as config, have no
// effect after it.
bool EmbeddedPlayerMpv::StartMedia(const std::string& address)
{
    mpv = mpv_create();
    if (mpv == nullptr)
        return false;
    // Nothing from the user's files or the network: network media comes
    // through our stream alone.
    SetOption(mpv, "config", "no");
    SetOption(mpv, "load-scripts", "no");
    SetOption(mpv, "ytdl", "no");
    SetOption(mpv, "osc", "no");
    SetOption(mpv, "load-stats-overlay", "no");
    SetOption(mpv, "load-osd-console", "no");
    SetOption(mpv, "load-auto-profiles", "no");
    SetOption(mpv, "load-unsafe-playlists", "no");
    SetOption(mpv, "access-references", "no");
    // These three stop mpv from searching a local file's folder for subtitles, audio tracks and
    // cover art with similar names.
    SetOption(mpv, "sub-auto", "no");
    SetOption(mpv, "audio-file-auto", "no");
    SetOption(mpv, "cover-art-auto", "no");
    SetOption(mpv, "input-default-bindings", "no");
    SetOption(mpv, "input-vo-keyboard", "no");
    SetOption(mpv, "terminal", "no");
    SetOption(mpv, "network-timeout", "10");
    // Streams and demuxers each open files through libavformat with their own options, so the
    // limit has to be set on both.
    LimitProtocols(mpv, "stream-lavf-o");
    LimitProtocols(mpv, "demuxer-lavf-o");
    // Drawn into our texture, decoded in software; the last picture stays.
    SetOption(mpv, "vo", "libmpv");
    SetOption(mpv, "hwdec", "no");
    SetOption(mpv, "gpu-hwdec-interop", "no");
    SetOption(mpv, "keep-open", "yes");
    // Without idle the core could shut down while it has no file, and PollEvents treats a shutdown
    // as a failure.
    SetOption(mpv, "idle", "yes");
    if (config.silent)
        SetOption(mpv, "ao", "null");
    mpv_request_log_messages(mpv, "error");
    // OpenLocal leaves streamSource empty, so a local path is never taken for network media. The
    // stream protocol is registered after mpv_initialize and before loadfile names it.
    const bool network = !streamSource.address.empty() && address == streamSource.address;
    if (mpv_initialize(mpv) < 0 || (network && !Media::MediaStreamCurl::Register(mpv, &streamSource)))
        return false;

    mpv_opengl_init_params gl{&GetProcAddress, nullptr};
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    int created = 0;
    {
        // The inner block ends the keeper's life as soon as mpv has made its GL calls.
        GLStateKeeper keeper;
        created = mpv_render_context_create(&render, mpv, params);
    }
    if (created < 0)
    {
        PELVANE_LOG_WARNING("video: mpv cannot draw into this GL context: %s", mpv_error_string(created));
        render = nullptr;
        return false;
    }
    mpv_render_context_set_update_callback(render, &EmbeddedPlayerMpv::OnRenderUpdate, this);

    // Network media: mpv names only our stream, which keeps the address.
    const std::string name = network ? std::string(Media::MediaStreamCurl::kProtocol) + "://media" : address;
    const char* command[] = {"loadfile", name.c_str(), nullptr};
    // Success only means the command was accepted. A file that fails to open shows up later as an
    // end-file event in PollEvents.
    return mpv_command(mpv, command) >= 0;
}

bool EmbeddedPlayerMpv::IsAllowed(const std::string& url) const
{
    return Media::IsAllowedMediaAddress(url, hosts) && IsSecureEnough(url);
}

// mpv may call this from any of its threads and forbids calling its API from here, so it only
// raises the atomic flag that Update takes down.
void EmbeddedPlayerMpv::OnRenderUpdate(void* context)
{
    static_cast<EmbeddedPlayerMpv*>(context)->pictureDue = true;
}

void EmbeddedPlayerMpv::OnFeed(HttpRequest*, HttpResponse* response)
{
    // A reply that arrives after a failure is dropped, so it cannot bring the entry back.
    if (status != kStatusLoading)
        return;
    if (response == nullptr || !response->IsReceived())
    {
        Fail("the feed's request did not finish");
        return;
    }
    const int code = response->GetStatusCode();
    if (code != 200)
    {
        // Positive codes are HTTP answers, others mean the request itself failed: 404 gives "the
        // feed answered HTTP 404", -1 gives "the feed's request failed (-1)".
        Fail(code > 0 ? "the feed answered HTTP " + std::to_string(code)
                      : "the feed's request failed (" + std::to_string(code) + ")");
        return;
    }
    TakeEntry(response->ReleaseBody(), "the feed's reply");
}

// Parses into a local, so a bad document leaves entry untouched. A document without an id takes
// the requested one.
bool EmbeddedPlayerMpv::TakeEntry(const std::vector<uint8_t>& body, const char* what)
{
    std::string error;
    VideoEntry read;
    if (!ReadVideoEntry(body.data(), body.size(), read, error))
    {
        Fail(std::string(what) + ": " + error);
        return false;
    }
    if (read.videoId.IsEmpty())
        read.videoId = videoId;
    entry = std::move(read);
    entryReady = true;
    return true;
}

// The first reason wins; later ones are neither logged nor stored. It frees nothing and calls
// nobody, so it can be used in the middle of the event loop or a feed callback; Update reports the
// result.
void EmbeddedPlayerMpv::Fail(const std::string& reason)
{
    if (status == kStatusFailed)
        return;
    PELVANE_LOG_WARNING("video %s: %s", videoId.IsEmpty() ? "-" : videoId.CStr(), reason.c_str());
    status = kStatusFailed;
    entryReady = false;
}

void EmbeddedPlayerMpv::PollEvents()
{
    while (mpv != nullptr)
    {
        // A timeout of 0 never waits: an empty queue gives MPV_EVENT_NONE. The event is valid only
        // until the next call.
        const mpv_event* event = mpv_wait_event(mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        if (event->event_id == MPV_EVENT_LOG_MESSAGE)
        {
            const auto* message = static_cast<const mpv_event_log_message*>(event->data);
            PELVANE_LOG_DEBUG("video: mpv %s: %s", message->prefix, message->text);
        }
        else if (event->event_id == MPV_EVENT_END_FILE)
        {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                Fail(std::string("the media cannot be played: ") + mpv_error_string(end->error));
            else if (end->reason == MPV_END_FILE_REASON_EOF && picturesDrawn == 0)
                Fail("the media ended before its first picture");
        }
        else if (event->event_id == MPV_EVENT_SHUTDOWN)
        {
            Fail("the media player stopped");
        }
    }
}

// Runs the feed, then mpv's events, then drawing, and judges the status last, so whatever those
// steps bring counts in the same call.
void EmbeddedPlayerMpv::Update()
{
    if (client != nullptr)
        client->Update();
    PollEvents();
    // After a failure the last picture stays as it is.
    if (render != nullptr && pictureDue.exchange(false) && status != kStatusFailed)
    {
        // The flag was cleared before this call, so a callback arriving meanwhile raises it again
        // for the next Update. Not each callback means a new picture, hence the frame bit.
        const uint64_t flags = mpv_render_context_update(render);
        if ((flags & MPV_RENDER_UPDATE_FRAME) != 0)
            DrawPicture();
    }
    // Entry and first picture may come in either order: with the entry on the third Update and a
    // picture on the fifth, the fifth turns ready.
    if (status == kStatusLoading && entryReady && picturesDrawn > 0)
        status = kStatusReady;
    if (!completed && (status == kStatusReady || status == kStatusFailed))
    {
        // Marked before the call and called through a copy, because the callback may Open another
        // video, which replaces completion and resets completed.
        completed = true;
        const Completion done = completion;
        done.Call(*this);
    }
}

void EmbeddedPlayerMpv::DrawPicture()
{
    int width = static_cast<int>(IntProperty(mpv, "dwidth"));
    int height = static_cast<int>(IntProperty(mpv, "dheight"));
    if (width <= 0 || height <= 0)
        return;
    width = width < kMaxPictureSide ? width : kMaxPictureSide;
    height = height < kMaxPictureSide ? height : kMaxPictureSide;
    // Covers the binds in EnsureTarget as well as mpv's own drawing.
    GLStateKeeper keeper;
    if (!EnsureTarget(width, height))
        return;
    mpv_opengl_fbo target{static_cast<int>(framebuffer), width, height, 0};
    // The first row of the texture is the picture's top, as an uploaded
    // picture's is.
    int flip = 0;
    // Zero makes the render call return without waiting for the picture's display time, which
    // would stall the thread running Update.
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render, params) >= 0)
        ++picturesDrawn;
}

// Keeps the target while the size is unchanged. A new size gives a new texture name, so users
// should ask GetFrameTexture again rather than store it.
bool EmbeddedPlayerMpv::EnsureTarget(int width, int height)
{
    if (texture != 0 && width == textureWidth && height == textureHeight)
        return true;
    ReleaseTarget();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 exists, so the default mipmap filter would leave the texture incomplete. OpenGL
    // ES 2 also demands edge clamping for sides that are not powers of two, such as 1280 x 720.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        PELVANE_LOG_WARNING("video: no framebuffer of %dx%d for the pictures", width, height);
        // Clears the names and sizes, so the next picture tries again from the start.
        ReleaseTarget();
        return false;
    }
    textureWidth = width;
    textureHeight = height;
    return true;
}

void EmbeddedPlayerMpv::ReleaseTarget()
{
    if (framebuffer != 0)
        glDeleteFramebuffers(1, &framebuffer);
    if (texture != 0)
        glDeleteTextures(1, &texture);
    framebuffer = 0;
    texture = 0;
    textureWidth = textureHeight = 0;
}

// Points at the player's own entry, whose contents the next Open replaces.
VideoEntry* EmbeddedPlayerMpv::GetVideoEntry()
{
    return status == kStatusReady ? &entry : nullptr;
}

// Place and size are ignored; this only makes GetFrameTexture hand out the picture again.
void EmbeddedPlayerMpv::SetFrame(int, int, uint32_t, uint32_t)
{
    hidden = false;
}

// Playback goes on while hidden, and Open does not undo it; SetFrame does.
void EmbeddedPlayerMpv::Hide()
{
    hidden = true;
}

// The texture still belongs to the player. After a failure the last picture drawn is still
// returned.
uint32_t EmbeddedPlayerMpv::GetFrameTexture(uint32_t& width, uint32_t& height)
{
    if (hidden || picturesDrawn == 0 || texture == 0)
    {
        width = height = 0;
        return 0;
    }
    width = static_cast<uint32_t>(textureWidth);
    height = static_cast<uint32_t>(textureHeight);
    return texture;
}

void InstallEmbeddedPlayerMpv(const std::string& localFolder)
{
    // The settings are read each time a player is made, so a changed address applies to the next
    // player. The folder is captured by value.
    SetEmbeddedPlayerFactory([localFolder] {
        EmbeddedPlayerMpv::Config config = EmbeddedPlayerMpv::ConfigFromSettings();
        config.localFolder = localFolder;
        return std::unique_ptr<EmbeddedPlayer>(new EmbeddedPlayerMpv(std::move(config)));
    });
}

} // namespace Pelvane::Video
