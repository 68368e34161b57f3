// The video tests' side of the media peer: the test clip (made by the
// build with tools/clipwrite, every frame showing its number) and the feed
// entries of tests/fixtures/media, served as the video service serves them:
// the entry of video ID at "/feeds/api/videos/ID" and its media at
// "/media/ID.webm" (byte ranges answered).
#pragma once

#include "support/Peers/MediaPeer.h"

#include <string>

namespace PelvaneTest
{

class MediaClips
{
public:
    // The bytes of the clip; empty when the build has not made it.
    static const std::string& Clip();
    // The bytes of a fixture of tests/fixtures/media ("intro.xml").
    static std::string Feed(const std::string& name);

    // The feed's and the media's base addresses on the peer, as the
    // settings "video_feed_base" and "video_media_base" take them.
    static std::string FeedBase(const MediaPeer& peer) { return peer.Url("/"); }
    static std::string MediaBase(const MediaPeer& peer) { return peer.Url("/media/"); }

    // Serves video id with the entry of tests/fixtures/media/intro.xml and
    // the clip.
    static void ServeVideo(MediaPeer& peer, const std::string& id = "intro");

    static std::string FeedPath(const std::string& id) { return "/feeds/api/videos/" + id; }
    static std::string MediaPath(const std::string& id) { return "/media/" + id + ".webm"; }
};

} // namespace PelvaneTest
