// Pictures of the partners (ad creatives, deal logos, maps): PNGs fetched
// through a download manager of their own into the cache folder
// "partners", once a run, and made into
// textures. A picture larger than kMaxSide a side, or no PNG, is refused with
// a log line; so is an address the download manager refuses.
//
// The handler of a fetch runs once, with the texture, when the picture is
// ready: at once when it is in the cache already, else from a later Update.
// A picture that cannot be had is logged and its handler never runs, so an
// owner never waits on one: it shows what it has.
//
// Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Image/Texture2D.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class AsciiString;
class TollamerDownloadManager;

class PartnerPictures
{
public:
    static constexpr uint32_t kMaxSide = 2048;
    // The cache root's folder of the pictures. Their mapping is kept in
    // memory: a run starts with the folder emptied and fetches afresh.
    static constexpr const char* kFolder = "partners";

    // rgba: the decoded pixels, first row at the top (width x height x 4).
    using Handler = std::function<void(SmartPtr<Texture2D> texture, int width, int height,
                                       const std::vector<uint8_t>& rgba)>;

    // downloads: the manager to fetch through (owned); null opens one over
    // the cache root's "partners" folder, and without a cache root pictures
    // are off (logged once).
    explicit PartnerPictures(std::unique_ptr<TollamerDownloadManager> downloads = nullptr);
    ~PartnerPictures();
    PartnerPictures(const PartnerPictures&) = delete;
    PartnerPictures& operator=(const PartnerPictures&) = delete;

    // A ticket for Cancel; 0 when refused (or when the handler ran already).
    uint64_t Fetch(const std::string& url, Handler handler);
    void Cancel(uint64_t ticket);
    void Update();

    // A texture over a copy of width x height RGBA pixels (first row at the
    // top); null when none can be made.
    static SmartPtr<Texture2D> MakeTexture(const uint8_t* rgba, uint32_t width, uint32_t height, const char* name);
    // Decodes a PNG file into a texture; false (logged) when it is none.
    static bool Decode(const char* path, SmartPtr<Texture2D>& texture, int& width, int& height,
                       std::vector<uint8_t>& rgba);

private:
    struct Wait
    {
        PartnerPictures* owner = nullptr;
        uint64_t id = 0;
        Handler handler;
        void OnStored(const AsciiString& path);
    };

    void Stored(uint64_t id, const char* path);

    std::map<uint64_t, std::unique_ptr<Wait>> waits;
    // Our ids to the download manager's tickets.
    std::map<uint64_t, uint64_t> tickets;
    std::unique_ptr<TollamerDownloadManager> downloads;
    uint64_t nextId = 1;
};

} // namespace Pelvane
