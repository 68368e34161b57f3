// The mpv player on Mesa against the media peer: ready once the entry and
// the first picture are there, with one completion; the pictures it draws
// into its texture show the clip's frames in rising order; every way the
// feed or the media can fail ends in one failed completion; bad ids and
// missing settings fail at once; the engine's GL state survives it; and the
// player the game installs for first use is this one, from the module.
#include "Media/EmbeddedPlayerMpv.h"

#include "Media/MediaViews.h"
#include "Media/VideoFeed.h"
#include "Render/Device/GLES2.h"
#include "tools/clipwrite/ClipCode.h"
#include "support/Graphics/GLTestContext.h"
#include "support/Peers/MediaClips.h"
#include "support/Peers/MediaPeer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

using namespace Pelvane::Video;
using PelvaneTest::MediaClips;
using PelvaneTest::MediaPeer;
using Clock = std::chrono::steady_clock;

namespace
{

// How long a test waits for something that should come much sooner.
constexpr std::chrono::seconds kDeadline{30};

struct Completions
{
    int calls = 0;
    int status = -1;
    bool hadEntry = false;
    uint32_t pictures = 0;

    void OnDone(EmbeddedPlayer& player)
    {
        ++calls;
        status = player.GetStatus();
        auto& mpv = static_cast<EmbeddedPlayerMpv&>(player);
        hadEntry = mpv.HasEntry();
        pictures = mpv.GetPicturesDrawn();
    }
};

class EmbeddedPlayerMpvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context = GLTestContext::Get();
        if (context == nullptr)
            GTEST_SKIP() << "no GL context: " << GLTestContext::LastError();
        ASSERT_FALSE(MediaClips::Clip().empty()) << "the build did not make the test clip";
    }

    EmbeddedPlayerMpv::Config Config() const
    {
        return {MediaClips::FeedBase(peer), MediaClips::MediaBase(peer), true};
    }

    std::unique_ptr<EmbeddedPlayerMpv> Open(const char* id, EmbeddedPlayerMpv::Config config)
    {
        auto player = std::make_unique<EmbeddedPlayerMpv>(std::move(config));
        player->Open(Pelvane::AsciiString(id), EmbeddedPlayer::Completion(&done, &Completions::OnDone));
        return player;
    }

    // Updates the player as a game's frames would until until() holds;
    // false when the deadline passed first.
    bool UpdateUntil(EmbeddedPlayerMpv& player, const std::function<bool()>& until)
    {
        const auto giveUp = Clock::now() + kDeadline;
        while (!until())
        {
            if (Clock::now() > giveUp)
                return false;
            player.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The code the player's texture shows now; -1 for none.
    static int ReadTexture(EmbeddedPlayerMpv& player)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        const uint32_t texture = player.GetFrameTexture(width, height);
        if (texture == 0)
            return -1;
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        // GL reads the texture's first row first: the picture's top.
        return ClipCode::Read(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                              static_cast<int>(width), true);
    }

    GLTestContext* context = nullptr;
    MediaPeer peer;
    Completions done;
};

TEST_F(EmbeddedPlayerMpvTest, IsReadyWithTheEntryAndTheFirstPictureAndShowsTheClipInOrder)
{
    MediaClips::ServeVideo(peer);
    auto player = Open("intro", Config());
    EXPECT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusLoading);
    EXPECT_EQ(player->GetVideoEntry(), nullptr);

    ASSERT_TRUE(UpdateUntil(*player, [&] { return player->GetStatus() != EmbeddedPlayer::kStatusLoading; }));
    ASSERT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusReady);
    // One completion, once both had arrived.
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.status, EmbeddedPlayer::kStatusReady);
    EXPECT_TRUE(done.hadEntry);
    EXPECT_GT(done.pictures, 0u);
    ASSERT_NE(player->GetVideoEntry(), nullptr);
    EXPECT_EQ(player->GetVideoEntry()->title, "Intro: the blade is sharp");

    // The media came from the media address, the entry from the feed's.
    const std::vector<MediaPeer::Request> requests = peer.Requests();
    bool feedAsked = false;
    for (const MediaPeer::Request& request : requests)
        feedAsked = feedAsked || request.target == "/feeds/api/videos/intro?v=2";
    EXPECT_TRUE(feedAsked);
    EXPECT_TRUE(peer.WaitForRequest(MediaClips::MediaPath("intro"), std::chrono::seconds(1)));

    // The texture shows the clip's frames, in rising order.
    std::vector<int> codes;
    ASSERT_TRUE(UpdateUntil(*player, [&] {
        const int code = ReadTexture(*player);
        if (code >= 0 && (codes.empty() || code != codes.back()))
            codes.push_back(code);
        return codes.size() >= 5;
    })) << "codes read: " << codes.size();
    for (size_t i = 1; i < codes.size(); ++i)
        EXPECT_GT(codes[i], codes[i - 1]) << "picture " << i;
    EXPECT_EQ(done.calls, 1);
}

TEST_F(EmbeddedPlayerMpvTest, TheClipsLastPictureStaysAfterItEnds)
{
    MediaClips::ServeVideo(peer);
    auto player = Open("intro", Config());
    int last = -1;
    ASSERT_TRUE(UpdateUntil(*player, [&] {
        last = ReadTexture(*player);
        return last >= ClipCode::kFrames - 3;
    }));
    const uint32_t drawn = player->GetPicturesDrawn();
    for (int i = 0; i < 20; ++i)
        player->Update();
    EXPECT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusReady);
    EXPECT_GE(ReadTexture(*player), last);
    EXPECT_GE(player->GetPicturesDrawn(), drawn);
    EXPECT_EQ(done.calls, 1);
}

TEST_F(EmbeddedPlayerMpvTest, TheCompletionWaitsForAFeedThatComesAfterTheFirstPicture)
{
    std::atomic<bool> release{false};
    peer.Serve(MediaClips::MediaPath("intro"), MediaClips::Clip(), "video/webm");
    peer.Route("GET", MediaClips::FeedPath("intro"), [&](const MediaPeer::Request&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return MediaPeer::Reply{200, MediaClips::Feed("intro.xml"), "application/atom+xml", {}};
    });
    auto player = Open("intro", Config());
    ASSERT_TRUE(UpdateUntil(*player, [&] { return player->GetPicturesDrawn() > 0; }));
    player->Update();
    EXPECT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusLoading);
    EXPECT_EQ(done.calls, 0);
    release = true;
    ASSERT_TRUE(UpdateUntil(*player, [&] { return done.calls > 0; }));
    EXPECT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusReady);
    for (int i = 0; i < 10; ++i)
        player->Update();
    EXPECT_EQ(done.calls, 1);
}

TEST_F(EmbeddedPlayerMpvTest, EveryFailureOfTheFeedOrTheMediaCompletesOnceAsFailed)
{
    const struct
    {
        const char* prefix;
        MediaPeer::Hostile mode;
        // In place of the clip.
        const char* media;
    } cases[] = {
        {"/feeds/", MediaPeer::Hostile::NotFound, nullptr},
        {"/feeds/", MediaPeer::Hostile::Truncated, nullptr},
        {"/feeds/", MediaPeer::Hostile::Oversized, nullptr},
        {"/feeds/", MediaPeer::Hostile::Malformed, nullptr},
        {"/media/", MediaPeer::Hostile::NotFound, nullptr},
        {"/media/", MediaPeer::Hostile::None, "\x1a\x45\xdf\xa3 these bytes are no video"},
    };
    for (const auto& c : cases)
    {
        MediaPeer hostile;
        MediaClips::ServeVideo(hostile);
        if (c.media != nullptr)
            hostile.Serve(MediaClips::MediaPath("intro"), c.media, "video/webm");
        hostile.SetHostile(c.prefix, c.mode);
        done = Completions();
        auto player = std::make_unique<EmbeddedPlayerMpv>(
            EmbeddedPlayerMpv::Config{MediaClips::FeedBase(hostile), MediaClips::MediaBase(hostile), true});
        player->Open(Pelvane::AsciiString("intro"), EmbeddedPlayer::Completion(&done, &Completions::OnDone));
        const std::string what = std::string(c.prefix) + " mode " + std::to_string(static_cast<int>(c.mode));
        ASSERT_TRUE(UpdateUntil(*player, [&] { return done.calls > 0; })) << what;
        for (int i = 0; i < 10; ++i)
            player->Update();
        EXPECT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusFailed) << what;
        EXPECT_EQ(done.calls, 1) << what;
        EXPECT_EQ(done.status, EmbeddedPlayer::kStatusFailed) << what;
        EXPECT_EQ(player->GetVideoEntry(), nullptr) << what;
    }
}

// The player reaches its two hosts and nothing else, redirects included: a
// redirect of the feed or the media to another address (here the same
// machine by another name, whose peer serves the same video) fails the
// video before anything is asked there; one to the same host is followed.
TEST_F(EmbeddedPlayerMpvTest, ARedirectOffThePlayersHostsFailsTheVideoAndReachesNothing)
{
    MediaPeer elsewhere;
    MediaClips::ServeVideo(elsewhere);
    const std::string elsewhereBase = "http://localhost:" + elsewhere.Host().substr(elsewhere.Host().find(':') + 1);
    struct Case
    {
        const char* what;
        std::string from;
        std::string to;
        bool plays;
    };
    const Case cases[] = {
        {"the feed, elsewhere", MediaClips::FeedPath("intro"), elsewhereBase + MediaClips::FeedPath("intro") + "?v=2",
         false},
        {"the media, elsewhere", MediaClips::MediaPath("intro"), elsewhereBase + MediaClips::MediaPath("intro"), false},
        {"the media, on its own host", MediaClips::MediaPath("intro"), MediaClips::MediaPath("moved"), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MediaPeer allowed;
        MediaClips::ServeVideo(allowed);
        allowed.Serve(MediaClips::MediaPath("moved"), MediaClips::Clip(), "video/webm");
        const std::string to = c.to;
        allowed.Route("GET", c.from, [to](const MediaPeer::Request&) {
            return MediaPeer::Reply{302, "", "text/html", {{"Location", to}}};
        });
        done = Completions();
        auto player = std::make_unique<EmbeddedPlayerMpv>(
            EmbeddedPlayerMpv::Config{MediaClips::FeedBase(allowed), MediaClips::MediaBase(allowed), true});
        player->Open(Pelvane::AsciiString("intro"), EmbeddedPlayer::Completion(&done, &Completions::OnDone));
        ASSERT_TRUE(UpdateUntil(*player, [&] { return done.calls > 0; }));
        EXPECT_EQ(done.status, c.plays ? EmbeddedPlayer::kStatusReady : EmbeddedPlayer::kStatusFailed);
        player.reset();
        EXPECT_TRUE(elsewhere.Requests().empty());
    }
}

TEST_F(EmbeddedPlayerMpvTest, ASlowFeedKeepsThePlayerLoadingPastItsFirstPicture)
{
    MediaClips::ServeVideo(peer);
    peer.SetHostile("/feeds/", MediaPeer::Hostile::Slow);
    auto player = Open("intro", Config());
    ASSERT_TRUE(UpdateUntil(*player, [&] { return player->GetPicturesDrawn() > 0; }));
    player->Update();
    EXPECT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusLoading);
    EXPECT_EQ(done.calls, 0);
}

// Both the feed and the media held: the player ends without waiting for
// either answer.
TEST_F(EmbeddedPlayerMpvTest, ClosingASlowPlayerDoesNotWaitForThePeer)
{
    MediaClips::ServeVideo(peer);
    peer.SetHostile("/", MediaPeer::Hostile::Slow);
    auto player = Open("intro", Config());
    ASSERT_TRUE(peer.WaitForRequest(MediaClips::MediaPath("intro"), std::chrono::seconds(10)));
    for (int i = 0; i < 20; ++i)
        player->Update();
    const auto closing = Clock::now();
    player.reset();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - closing).count(), MediaPeer::kSlowSeconds / 2.0);
}

TEST_F(EmbeddedPlayerMpvTest, BadIdsAndSettingsFailAtOnceWithoutAsking)
{
    MediaClips::ServeVideo(peer);
    const struct
    {
        const char* id;
        // Replaces the media's base address.
        const char* mediaBase;
    } cases[] = {
        {"../intro", nullptr},
        {"intro?x=1", nullptr},
        {"", nullptr},
        {"intro", ""},
        // Plain http to another machine, and another scheme.
        {"intro", "http://192.0.2.7/media/"},
        {"intro", "file:///tmp/"},
    };
    for (const auto& c : cases)
    {
        done = Completions();
        EmbeddedPlayerMpv::Config config = Config();
        if (c.mediaBase != nullptr)
            config.mediaBase = c.mediaBase;
        auto player = Open(c.id, config);
        EXPECT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusFailed) << c.id;
        player->Update();
        player->Update();
        EXPECT_EQ(done.calls, 1) << c.id;
    }
    EXPECT_TRUE(peer.Requests().empty());
}

// The game installs the player for first use: its first player loads the
// media views' module, whose factory makes mpv's.
TEST_F(EmbeddedPlayerMpvTest, ThePlayerInstalledForFirstUseIsMpvsFromTheModule)
{
    Pelvane::Media::InstallVideoPlayerOnFirstUse();
    std::unique_ptr<EmbeddedPlayer> player = EmbeddedPlayer::Create();
    EXPECT_NE(dynamic_cast<EmbeddedPlayerMpv*>(player.get()), nullptr);
    EXPECT_TRUE(Pelvane::Media::MediaViewsLoaded());
    EXPECT_NE(dynamic_cast<EmbeddedPlayerMpv*>(EmbeddedPlayer::Create().get()), nullptr);
    player.reset();
    SetEmbeddedPlayerFactory({});
}

TEST_F(EmbeddedPlayerMpvTest, TheEnginesGLStateIsAsItWasAfterEveryPicture)
{
    MediaClips::ServeVideo(peer);
    // Some state the engine's draws leave behind.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glViewport(3, 4, 50, 40);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glEnableVertexAttribArray(1);

    auto player = Open("intro", Config());
    ASSERT_TRUE(UpdateUntil(*player, [&] { return player->GetPicturesDrawn() >= 3; }));

    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), texture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 4);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(viewport[3], 40);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
    EXPECT_EQ(value, 1);

    player.reset();
    glDisableVertexAttribArray(1);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    glViewport(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
}

} // namespace

namespace
{

// Without a feed, a player with a local folder plays that folder's video:
// the entry and the clip are read from there, and nothing is asked of any
// host. Ids it has no files of, and files that lead out of it, fail.
TEST_F(EmbeddedPlayerMpvTest, WithoutAFeedTheLocalFoldersVideoPlays)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("local-video-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "video");
    std::ofstream(root / "video" / "intro.webm", std::ios::binary) << MediaClips::Clip();
    std::ofstream(root / "video" / "intro.xml") << MediaClips::Feed("intro.xml");
    std::ofstream(root / "outside.xml") << MediaClips::Feed("intro.xml");
    std::ofstream(root / "video" / "away.webm", std::ios::binary) << MediaClips::Clip();
    std::filesystem::create_symlink(root / "outside.xml", root / "video" / "away.xml");
    EmbeddedPlayerMpv::Config local{"", "", true, (root / "video").string()};

    auto player = Open("intro", local);
    ASSERT_TRUE(UpdateUntil(*player, [&] { return player->GetStatus() != EmbeddedPlayer::kStatusLoading; }));
    ASSERT_EQ(player->GetStatus(), EmbeddedPlayer::kStatusReady);
    ASSERT_NE(player->GetVideoEntry(), nullptr);
    EXPECT_EQ(player->GetVideoEntry()->title, "Intro: the blade is sharp");
    int code = -1;
    EXPECT_TRUE(UpdateUntil(*player, [&] { return (code = ReadTexture(*player)) >= 0; }));
    EXPECT_EQ(done.calls, 1);
    player.reset();

    for (const char* id : {"missing", "away"})
    {
        done = Completions();
        auto refused = Open(id, local);
        refused->Update();
        EXPECT_EQ(refused->GetStatus(), EmbeddedPlayer::kStatusFailed) << id;
        EXPECT_EQ(done.calls, 1) << id;
    }
    // A feed that is set wins over the folder.
    MediaClips::ServeVideo(peer);
    done = Completions();
    EmbeddedPlayerMpv::Config both = Config();
    both.localFolder = local.localFolder;
    auto served = Open("intro", both);
    ASSERT_TRUE(UpdateUntil(*served, [&] { return served->GetStatus() != EmbeddedPlayer::kStatusLoading; }));
    EXPECT_EQ(served->GetStatus(), EmbeddedPlayer::kStatusReady);
    EXPECT_TRUE(peer.WaitForRequest(MediaClips::MediaPath("intro"), std::chrono::seconds(1)));
    std::filesystem::remove_all(root);
}

} // namespace
