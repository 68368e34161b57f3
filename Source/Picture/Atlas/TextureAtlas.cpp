/*
 * Fills fixed-size pages with small pictures and finds them again by key, asking the pages in the
 * order they were opened. Pictures arrive through Allocate, which opens a page when the present
 * ones refuse, or through LoadAtlasData, which parses a file, replaces the pages and hands the
 * parsed records to BuildPages. Describe goes the other way and turns live nodes back into
 * records. The page list is the shared state: the atlas deletes its pages in Clear, and the
 * recursive mutex lets a locked operation call another one. Pixel changes reach a texture when
 * UploadChangedPages runs.
 */
#include "Picture/Atlas/TextureAtlas.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "Picture/Atlas/AtlasFile.h"
#include "Picture/Formats/TextureLoader.h"
#include "Picture/Pixels/TextureSourceLock.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

TextureAtlas::TextureAtlas(int32_t w, int32_t h, int32_t pad, uint32_t code)
    : pageWidth(w), pageHeight(h), padding(std::max(pad, 0)), formatCode(code)
{
}

TextureAtlas::~TextureAtlas()
{
    Clear();
}

// An unknown code falls back to RGBA8 here and to 4 bytes in GetBytesPerPixel, so the two switches
// have to change together.
PixelFormat TextureAtlas::GetPixelFormat(uint32_t code)
{
    switch (code)
    {
    case FormatA8:
        return PixelFormatA8;
    case FormatLA8:
        return PixelFormatLA8;
    case FormatRGBA4444:
        return PixelFormat::Uncompressed(2, {4, ChannelAlpha}, {4, ChannelBlue}, {4, ChannelGreen}, {4, ChannelRed});
    case FormatRGB8:
        return PixelFormat::Uncompressed(3, {8, ChannelBlue}, {8, ChannelGreen}, {8, ChannelRed});
    case FormatPVRTC4:
        return PVRTC_RGBA_4;
    default:
        return PixelFormatRGBA8;
    }
}

uint32_t TextureAtlas::GetBytesPerPixel(uint32_t code)
{
    switch (code)
    {
    case FormatA8:
        return 1;
    case FormatLA8:
    case FormatRGBA4444:
        return 2;
    case FormatRGB8:
        return 3;
    default:
        return 4;
    }
}

void TextureAtlas::KeyForName(const char* entryName, uint8_t key[AtlasNode::KeyBytes])
{
    std::memset(key, 0, AtlasNode::KeyBytes);
    // Shifting the hash out byte by byte fixes the order on any processor: 0x11223344 becomes 44
    // 33 22 11, followed by 8 zero bytes.
    const uint32_t hash = HashString(entryName, static_cast<unsigned>(std::strlen(entryName)));
    for (int i = 0; i < 4; ++i)
    {
        key[i] = static_cast<uint8_t>(hash >> (8 * i));
    }
}

AtlasPage* TextureAtlas::NewPage()
{
    return new AtlasPage(this, pageWidth, pageHeight, padding, formatCode);
}

// Takes no lock itself; Allocate and LoadAtlasData already hold the mutex when they get here. The
// page comes from the virtual NewPage, so a derived atlas gets its own page type in the list.
AtlasPage* TextureAtlas::AddPage()
{
    AtlasPage* page = NewPage();
    pages.push_back(page);
    return page;
}

AtlasNode* TextureAtlas::Allocate(const uint8_t* pixels, int32_t w, int32_t h, const uint8_t key[AtlasNode::KeyBytes])
{
    ScopedLock lock(mutex);
    AtlasNode zero;
    // Checked before any page is asked, so a picture that can never fit does not open a page. An
    // atlas whose page size is 0 refuses every picture here, since w is at least 1.
    if (w > pageWidth || h > pageHeight || w < 1 || h < 1 || std::memcmp(key, zero.key, AtlasNode::KeyBytes) == 0)
    {
        return nullptr;
    }
    for (AtlasPage* page : pages)
    {
        // The first page with room wins, so gaps in older pages are filled before a new one is
        // opened.
        if (AtlasNode* node = page->Allocate(pixels, w, h, key))
        {
            return node;
        }
    }
    AtlasPage* page = AddPage();
    // An empty page has nothing to split until one node spans its whole area, and nowhere to copy
    // to until its pixels exist; both must be in place before the page is asked to allocate.
    AtlasNode* root = page->AddNode();
    root->x1 = pageWidth;
    root->y1 = pageHeight;
    page->AllocatePixels();
    return page->Allocate(pixels, w, h, key);
}

// When two pages hold the same key, the page opened earlier answers.
AtlasNode* TextureAtlas::Find(const uint8_t key[AtlasNode::KeyBytes])
{
    ScopedLock lock(mutex);
    for (AtlasPage* page : pages)
    {
        if (AtlasNode* node = page->Find(key))
        {
            return node;
        }
    }
    return nullptr;
}

AtlasNode* TextureAtlas::FindByName(const char* entryName)
{
    uint8_t key[AtlasNode::KeyBytes];
    KeyForName(entryName, key);
    return Find(key);
}

void TextureAtlas::UploadChangedPages()
{
    ScopedLock lock(mutex);
    for (AtlasPage* page : pages)
    {
        page->Update();
    }
}

void TextureAtlas::Invalidate()
{
    ScopedLock lock(mutex);
    for (AtlasPage* page : pages)
    {
        page->Invalidate();
    }
}

void TextureAtlas::Clear()
{
    ScopedLock lock(mutex);
    // Textures are dropped while the pages still exist. Invalidate takes the mutex a second time
    // on this thread, which works because the mutex is recursive.
    Invalidate();
    for (AtlasPage* page : pages)
    {
        delete page;
    }
    // Emptying the list keeps the destructor's Clear from deleting the same pages again after an
    // explicit Clear.
    pages.clear();
}

size_t TextureAtlas::GetPageCount()
{
    ScopedLock lock(mutex);
    return pages.size();
}

AtlasPage* TextureAtlas::GetPage(size_t index)
{
    ScopedLock lock(mutex);
    return index < pages.size() ? pages[index] : nullptr;
}

bool TextureAtlas::LoadAtlasFile(File& file)
{
    // The atlas file is read before the mutex is taken, and a failed read returns with the present
    // pages untouched.
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("Atlas file %s cannot be read", file.GetPath().CStr());
        return false;
    }
    return LoadAtlasData(file.GetData(), file.GetSize(), file.GetPath().CStr());
}

bool TextureAtlas::LoadAtlasData(const uint8_t* bytes, uint32_t size, const char* path)
{
    ScopedLock lock(mutex);
    AtlasFileData data;
    // Parsing goes into a local record first, so damaged data is refused before Clear has thrown
    // anything away.
    if (!ReadAtlasFile(bytes, size, data))
    {
        PELVANE_LOG_ERROR("Atlas file %s is damaged and was not loaded", path != nullptr ? path : "");
        return false;
    }
    Clear();
    name = path;
    pageWidth = static_cast<int32_t>(data.pageWidth);
    pageHeight = static_cast<int32_t>(data.pageHeight);
    // A stored padding above the int32_t range would turn negative in the cast: 0xFFFFFFFF would
    // become -1. The limit keeps it at 0 or more, as the constructor does.
    padding = static_cast<int32_t>(std::min<uint32_t>(data.padding, 0x7FFFFFFF));
    formatCode = data.formatCode;
    // NewPage reads the page size, padding and format from the members, so they must be set before
    // this call.
    BuildPages(data, path);
    UploadChangedPages();
    return true;
}

// Rebuilds each page in a fixed order: nodes, child links, keys, blank pixels, then the picture. A
// page whose picture is missing or unsuitable keeps its entries and zero pixels, and the result is
// still true.
bool TextureAtlas::BuildPages(const AtlasFileData& data, const char* path)
{
    // The atlas's folder, up to and including its last separator.
    std::string folder = path != nullptr ? path : "";
    const size_t slash = folder.find_last_of("/\\");
    // "data/ui/hud.atlas" gives "data/ui/"; a path without a separator gives an empty folder.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);

    for (const AtlasFilePage& record : data.pages)
    {
        AtlasPage* page = AddPage();
        for (const AtlasFileNode& stored : record.nodes)
        {
            AtlasNode* node = page->AddNode();
            node->width = stored.width;
            node->height = stored.height;
            node->x0 = stored.rect[0];
            node->y0 = stored.rect[1];
            node->x1 = stored.rect[2];
            node->y1 = stored.rect[3];
            node->uMin = stored.uv[0];
            node->vMin = stored.uv[1];
            node->uMax = stored.uv[2];
            node->vMax = stored.uv[3];
            node->extra[0] = Vector2{stored.extra[0], stored.extra[1]};
            node->extra[1] = Vector2{stored.extra[2], stored.extra[3]};
        }
        const std::vector<AtlasNode*>& nodes = page->GetNodes();
        // Links need a second pass because a child may be stored after its parent. Nodes were
        // added in record order, so a stored index is also the position in nodes. A negative
        // childA marks a leaf.
        for (size_t i = 0; i < record.nodes.size(); ++i)
        {
            if (record.nodes[i].childA >= 0)
            {
                nodes[i]->childA = nodes[size_t(record.nodes[i].childA)];
                nodes[i]->childB = nodes[size_t(record.nodes[i].childB)];
            }
        }
        for (const AtlasFileEntry& entry : record.entries)
        {
            AtlasNode* node = nodes[entry.node];
            // Stored keys lack their trailing zeros, so the rest is cleared first: a 4-byte key of
            // a named entry becomes the 12 bytes KeyForName builds. AddLookup reads the key from
            // the node, so this has to come before it.
            std::memset(node->key, 0, AtlasNode::KeyBytes);
            std::memcpy(node->key, entry.key, entry.keyLength);
            page->AddLookup(node);
        }
        page->AllocatePixels();

        SmartPtr<TextureLoader> loader;
        if (data.pagesEmbedded != 0)
        {
            // The extra byte keeps the buffer from having zero length when the record holds no
            // picture bytes; it is not counted in the size passed on.
            uint8_t* copy = new uint8_t[record.pictureBytes.size() + 1];
            std::memcpy(copy, record.pictureBytes.data(), record.pictureBytes.size());
            loader = TextureLoader::CreateFromMemory(copy, static_cast<uint32_t>(record.pictureBytes.size()));
        }
        else
        {
            std::string pictureName = record.pictureName;
            // The folder already ends in a separator, so one leading separator is dropped:
            // "data/ui/" and "/page0.png" join to "data/ui/page0.png".
            if (!pictureName.empty() && (pictureName[0] == '/' || pictureName[0] == '\\'))
            {
                pictureName.erase(0, 1);
            }
            const std::string picturePath = folder + pictureName;
            loader = TextureLoader::CreateFromFile(picturePath.c_str());
            if (!loader)
            {
                PELVANE_LOG_WARNING("Atlas %s: page picture %s is missing", path, picturePath.c_str());
            }
        }
        TextureSourceLock picture(loader.Get());
        ImageData* image = picture.GetImage();
        if (image == nullptr)
        {
            continue;
        }
        // The pixels are copied raw below, without scaling or conversion, so size and format must
        // match exactly.
        if (image->width != pageWidth || image->height != pageHeight ||
            PixelFormat::Compare(image->format, GetPixelFormat(formatCode)) != 0)
        {
            PELVANE_LOG_ERROR("Atlas %s: a page picture of %u x %u does not match the page's size or format", path,
                              image->width, image->height);
            continue;
        }
        uint32_t levelSize = 0;
        const uint8_t* level = image->GetLevel(0, 0, levelSize);
        if (level != nullptr)
        {
            // Copies the top level of the first face, limited to the smaller of the two sizes so
            // that neither buffer is overrun.
            std::memcpy(page->GetPixels(), level, std::min(levelSize, page->GetByteCount()));
            // The copy went straight into the page's memory, so the page has to be told about it.
            page->PixelsChanged();
        }
    }
    return true;
}

// The reverse of BuildPages for nodes and keys. The picture fields of each record stay at their
// defaults.
void TextureAtlas::Describe(AtlasFileData& out)
{
    ScopedLock lock(mutex);
    out.pageWidth = static_cast<uint32_t>(pageWidth);
    out.pageHeight = static_cast<uint32_t>(pageHeight);
    out.padding = static_cast<uint32_t>(padding);
    out.formatCode = formatCode;
    out.pages.assign(pages.size(), AtlasFilePage{});
    for (size_t p = 0; p < pages.size(); ++p)
    {
        AtlasFilePage& record = out.pages[p];
        for (const AtlasNode* node : pages[p]->GetNodes())
        {
            AtlasFileNode stored;
            stored.width = node->width;
            stored.height = node->height;
            stored.rect[0] = node->x0;
            stored.rect[1] = node->y0;
            stored.rect[2] = node->x1;
            stored.rect[3] = node->y1;
            stored.uv[0] = node->uMin;
            stored.uv[1] = node->vMin;
            stored.uv[2] = node->uMax;
            stored.uv[3] = node->vMax;
            stored.extra[0] = node->extra[0].x;
            stored.extra[1] = node->extra[0].y;
            stored.extra[2] = node->extra[1].x;
            stored.extra[3] = node->extra[1].y;
            stored.index = node->index;
            // Pointers become list positions, with -1 for no child, the form BuildPages reads
            // back.
            stored.childA = node->childA != nullptr ? int32_t(node->childA->index) : -1;
            stored.childB = node->childB != nullptr ? int32_t(node->childB->index) : -1;
            record.nodes.push_back(stored);
            if (node->IsLeaf() && node->HasKey())
            {
                AtlasFileEntry entry;
                // Trailing zero bytes of a key need not be stored.
                uint8_t length = AtlasNode::KeyBytes;
                // A named entry's key 44 33 22 11 followed by 8 zeros shrinks to length 4. Zeros
                // before the last nonzero byte stay, since the scan starts at the end.
                while (length > 0 && node->key[length - 1] == 0)
                {
                    --length;
                }
                entry.keyLength = length;
                std::memcpy(entry.key, node->key, length);
                entry.node = node->index;
                record.entries.push_back(entry);
            }
        }
    }
}

} // namespace Pelvane
