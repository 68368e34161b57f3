// The video service's feed: which video ids may be asked for, where a
// video's entry and media are, and reading an entry from the feed's reply.
//
// An entry is XML with the root element "entry", whose "title" and
// "media:group" children are read; inside "media:group" the children
// "media:title" (which wins over the entry's own "title" when it comes
// later), "media:description", "media:thumbnail", "yt:duration" (attribute
// "seconds") and "yt:videoid". A thumbnail carries "url", "height", "width",
// "time" (hours:minutes:seconds, fields from the left, seconds may have a
// fraction) and "yt:name".
//
// The reply is outside input: it is refused, with the reason, when it is
// larger than kMaxFeedBytes, binary, nested deeper than kMaxFeedDepth, not
// well-formed, or not an entry. A reply that is refused gives no entry at
// all (never an empty one that would pass for a video).
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Platform/Views/EmbeddedPlayer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pelvane::Video
{

// The largest reply read as an entry.
constexpr size_t kMaxFeedBytes = 64 * 1024;
// The deepest nesting of elements read; an entry needs three.
constexpr int kMaxFeedDepth = 16;
// The longest field of a thumbnail's time attribute, in characters.
constexpr size_t kMaxTimeFieldLength = 15;

// Whether id may name a video: 1 to 64 of A-Z, a-z, 0-9, '_' and '-', so
// that it can go into an address as it stands.
bool IsValidVideoId(const AsciiString& id);

// The entry's address: base (the setting "video_feed_base", with or without
// its final '/') + "feeds/api/videos/" + id + "?v=2"; and the media's:
// base ("video_media_base") + id + ".webm". The id must be valid.
std::string FeedAddress(const std::string& base, const AsciiString& id);
std::string MediaAddressOf(const std::string& base, const AsciiString& id);

// A thumbnail's "time": up to three fields separated by ':' (hours,
// minutes, seconds), a missing field 0, so "12" is twelve hours. A field
// reads as much of a decimal number as it starts with (nothing: 0). -1
// when the text has a field longer than kMaxTimeFieldLength or the result
// is not a finite number of seconds.
float ParseThumbnailTime(const char* text);

// Fills out from the reply's bytes; false, with error set and out left as
// it was, when the reply is refused (see above).
bool ReadVideoEntry(const uint8_t* data, size_t size, VideoEntry& out, std::string& error);

} // namespace Pelvane::Video
