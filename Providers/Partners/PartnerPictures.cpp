/*
 * Fetches pictures through a download manager, decodes each stored file and hands the texture and
 * its pixels to the caller's handler. Fetch files a Wait under a new id, the manager calls that
 * Wait with the file's path, and Stored takes it out of the maps, decodes the file and runs the
 * handler. The maps waits and tickets share those ids, so Cancel can reach both the manager's
 * request and the handler. The owner must keep calling Update, which drives the manager.
 */
#include "Providers/Partners/PartnerPictures.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Picture/Formats/PngFile.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Services/Online/Media/TollamerDownloadManager.h"

namespace Pelvane
{

PartnerPictures::PartnerPictures(std::unique_ptr<TollamerDownloadManager> manager) : downloads(std::move(manager))
{
    // A folder of their own beside the online service's media: a manager
    // removes from its folder every file it did not fetch itself.
    std::string folder;
    if (!downloads && TollamerDownloadManager::GetCacheFolder(kFolder, folder))
    {
        downloads = std::make_unique<TollamerDownloadManager>(folder, std::string());
        downloads->Load();
    }
    if (!downloads)
        PELVANE_LOG_WARNING("Partners: no pictures (no cache to keep them in)");
}

PartnerPictures::~PartnerPictures()
{
    // The manager goes before the waits it could still call.
    downloads.reset();
}

uint64_t PartnerPictures::Fetch(const std::string& url, Handler handler)
{
    if (!downloads || !handler)
        return 0;
    const uint64_t id = nextId++;
    auto wait = std::make_unique<Wait>();
    wait->owner = this;
    wait->id = id;
    wait->handler = std::move(handler);
    Wait* waiting = wait.get();
    // Filed before the request goes out, because the manager may call OnStored inside Request, and
    // Stored ignores an id that is not in waits.
    waits.emplace(id, std::move(wait));
    const uint64_t ticket = downloads->Request(url, TollamerDownloadManager::Callback(waiting, &Wait::OnStored));
    if (waits.count(id) == 0)
        return 0; // stored already: the handler ran
    if (ticket == 0)
    {
        PELVANE_LOG_WARNING("Partners: the picture %s is refused", url.c_str());
        waits.erase(id);
        return 0;
    }
    // Reached only while the picture is still awaited. Cancel needs the manager's ticket, which is
    // not known until Request has returned.
    tickets[id] = ticket;
    return id;
}

// Ids start at 1, so the 0 of a refused Fetch matches nothing here, and neither does an id already
// told or cancelled.
void PartnerPictures::Cancel(uint64_t id)
{
    auto ticket = tickets.find(id);
    if (ticket != tickets.end())
    {
        if (downloads)
            downloads->Cancel(ticket->second);
        tickets.erase(ticket);
    }
    waits.erase(id);
}

void PartnerPictures::Update()
{
    if (downloads)
        downloads->Update();
}

void PartnerPictures::Wait::OnStored(const AsciiString& path)
{
    // Stored destroys this Wait, so nothing after the call may touch its members.
    owner->Stored(id, path.CStr());
}

void PartnerPictures::Stored(uint64_t id, const char* path)
{
    auto found = waits.find(id);
    if (found == waits.end())
        return;
    // The handler is moved out and both entries go before it runs, so it may call Fetch or Cancel
    // itself, and a second call for the same id finds nothing.
    const Handler handler = std::move(found->second->handler);
    waits.erase(found);
    tickets.erase(id);
    SmartPtr<Texture2D> texture;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    if (Decode(path, texture, width, height, rgba))
        handler(texture, width, height, rgba);
}

bool PartnerPictures::Decode(const char* path, SmartPtr<Texture2D>& texture, int& width, int& height,
                             std::vector<uint8_t>& rgba)
{
    uint32_t w = 0;
    uint32_t h = 0;
    std::string error;
    if (!PngFile::ReadRGBA8(path, kMaxSide, rgba, w, h, error))
    {
        PELVANE_LOG_WARNING("Partners: a picture is not shown: %s", error.c_str());
        return false;
    }
    texture = MakeTexture(rgba.data(), w, h, "partner picture");
    if (!texture)
    {
        PELVANE_LOG_WARNING("Partners: a picture makes no texture");
        return false;
    }
    // The sizes are written only once the texture exists, so after a false the caller must not use
    // them.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

SmartPtr<Texture2D> PartnerPictures::MakeTexture(const uint8_t* rgba, uint32_t width, uint32_t height, const char* name)
{
    MemoryBlockImage header;
    header.format = PixelFormatRGBA8;
    header.textureType = ImageTexture2D;
    // The header holds each side in 16 bits and the byte count is reckoned in 32, so callers must
    // stay within both. A picture from Decode does: at most 2048 x 2048 x 4 = 16777216 bytes.
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.apparentWidth = width;
    header.apparentHeight = height;
    // The source copies the pixels: the texture owns what it draws.
    SmartPtr<MemoryBlockTextureSource> source(new MemoryBlockTextureSource(header, rgba, width * height * 4, 1));
    source->SetName(name);
    return Texture2D::CreateFromSource(source.Get(), Texture2D::ModeScaled);
}

} // namespace Pelvane
