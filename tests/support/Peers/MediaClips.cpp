/*
 * Reads the test media from disk, the clip from the build tree and the feeds from the source tree,
 * and registers them on a media peer.
 */
#include "support/Peers/MediaClips.h"

#include <fstream>
#include <iterator>

namespace PelvaneTest
{

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

const std::string& MediaClips::Clip()
{
    // Read once, on first use; a file missing then stays an empty string for the whole run.
    static const std::string bytes = ReadFile(PELVANE_BINARY_DIR "/tests/fixtures/media/intro.webm");
    return bytes;
}

std::string MediaClips::Feed(const std::string& name)
{
    return ReadFile(std::string(PELVANE_SOURCE_DIR "/tests/fixtures/media/") + name);
}

void MediaClips::ServeVideo(MediaPeer& peer, const std::string& id)
{
    peer.Serve(FeedPath(id), Feed("intro.xml"), "application/atom+xml");
    peer.Serve(MediaPath(id), Clip(), "video/webm");
}

} // namespace PelvaneTest
