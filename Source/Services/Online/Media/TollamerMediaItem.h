// One piece of media the online service pushes to the game (a news text, an
// interstitial image, a banner, a zipped UI package, HTML, a video or a game
// asset) and what the game has done with it.
//
// Items are made and owned by the TollamerMediaManager; the campaigns, the
// news feed's read callbacks and the interstitials point at them and are told
// (or cleared) before an item goes.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace Pelvane
{

class Texture2D;
class TollamerMediaManager;

// "contentType" of the server data.
enum TollamerContentType : int32_t
{
    kContentImage = 0,
    kContentUIZip = 2,
    kContentText = 3,
    kContentHtml = 4,
    kContentOther = 5,
    kContentVideo = 6,
};

// "mediaType" of the server data.
enum TollamerMediaType : int32_t
{
    kMediaNews = 0,
    kMediaInterstitial = 1,
    kMediaBanner = 2,
    kMediaGameAsset = 4,
    kMediaOther = 5,
};

class TollamerMediaItem
{
public:
    explicit TollamerMediaItem(TollamerMediaManager& owner);
    // A payload still awaited is cancelled: nothing calls the item back.
    ~TollamerMediaItem();
    TollamerMediaItem(const TollamerMediaItem&) = delete;
    TollamerMediaItem& operator=(const TollamerMediaItem&) = delete;

    // A read by the player (a news post opened, an interstitial shown): the
    // read count grows, the list is saved and a statistics event
    // "MEDIA_<id>" is queued.
    void MarkRead();
    // A read counted without showing (an interstitial's suppression): the
    // read count grows and the list is saved.
    void CountRead();

    TollamerMediaManager& GetOwner() const { return owner; }

    int32_t mediaType = kMediaOther;
    int32_t contentType = kContentOther;
    AsciiString mediaID;
    AsciiString link;
    // The payload's URL.
    AsciiString payload;
    // The downloaded payload's host path; empty until it is stored.
    AsciiString localFile;
    int32_t readCount = 0;
    int32_t linkedCount = 0;
    int32_t weight = 1;
    // Reads after which the item is no longer chosen; 0: no limit.
    int32_t maxRead = 0;
    // Choices skipped (counted as reads) before the item is first shown.
    int32_t suppressCount = 0;
    // An interstitial's picture, made when first shown.
    SmartPtr<Texture2D> image;

private:
    // The download manager's callback: the payload is stored at path.
    void OnDownloaded(const AsciiString& path);

    TollamerMediaManager& owner;
    // The download manager's ticket of the payload (0: none waiting).
    uint64_t downloadTicket = 0;
    friend class TollamerMediaManager;
};

} // namespace Pelvane
