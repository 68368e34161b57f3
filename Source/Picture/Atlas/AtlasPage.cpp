/*
 * Keeps one page's pixels in memory together with the tree that shares out its area and a lookup
 * from key to node. Allocate reserves a leaf, copies the picture in and marks the page dirty;
 * Update later uploads the page if it is dirty. The pixel buffer and its texture source are
 * created at the first successful placement.
 */
#include "Picture/Atlas/AtlasPage.h"

#include "Picture/Atlas/TextureAtlas.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"

namespace Pelvane
{

AtlasPage::AtlasPage(TextureAtlas* owner, int32_t w, int32_t h, int32_t pad, uint32_t code)
    : width(w), height(h), padding(pad), bytesPerPixel(static_cast<int32_t>(TextureAtlas::GetBytesPerPixel(code))),
      formatCode(code), atlas(owner)
{
}

AtlasPage::~AtlasPage()
{
    // The source was made from pixels, so it is let go before that buffer is freed.
    source = nullptr;
    for (AtlasNode* node : nodes)
    {
        delete node;
    }
    delete[] pixels;
}

AtlasNode* AtlasPage::AddNode()
{
    AtlasNode* node = new AtlasNode();
    node->page = this;
    node->index = static_cast<uint32_t>(nodes.size());
    nodes.push_back(node);
    // The first node added becomes the root. Its rectangle starts empty, so the caller must set it
    // before anything can be placed.
    if (root == nullptr)
    {
        root = node;
    }
    return node;
}

uint32_t AtlasPage::GetByteCount() const
{
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * static_cast<uint32_t>(bytesPerPixel);
}

void AtlasPage::AllocatePixels()
{
    if (pixels != nullptr)
    {
        return;
    }
    // The trailing parentheses zero the buffer, so areas without a picture start as zero bytes.
    pixels = new uint8_t[GetByteCount()]();
    DropTexture();
    dirty = true;

    MemoryBlockImage header;
    header.format = TextureAtlas::GetPixelFormat(formatCode);
    header.textureType = ImageTexture2D;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.apparentWidth = static_cast<uint32_t>(width);
    header.apparentHeight = static_cast<uint32_t>(height);
    source = new MemoryBlockTextureSource(header, pixels, GetByteCount(), 0);
}

void AtlasPage::PixelsChanged()
{
    if (source)
    {
        source->SetData(pixels, GetByteCount(), 0);
    }
}

AtlasNode* AtlasPage::Allocate(const uint8_t* picture, int32_t w, int32_t h, const uint8_t key[AtlasNode::KeyBytes])
{
    AtlasKey wanted;
    std::memcpy(wanted.bytes, key, sizeof(wanted.bytes));
    // An all-zero key marks a free leaf, so a picture stored under one could be overwritten by a
    // later placement.
    if (w > width || h > height || w < 1 || h < 1 || wanted == AtlasKey{} || root == nullptr)
    {
        return nullptr;
    }
    // A picture as wide or high as the page needs no padding on that axis. With padding 1 on a
    // 256-wide page, a width of 256 fits, but 255 needs 257 and is refused below.
    const int32_t px = w == width ? 0 : padding;
    const int32_t py = h == height ? 0 : padding;
    if (w + 2 * px > width || h + 2 * py > height)
    {
        return nullptr;
    }
    AtlasNode* node = AtlasNode::Insert(root, w + 2 * px, h + 2 * py);
    if (node == nullptr)
    {
        return nullptr;
    }
    // Done only after a leaf is found, so a refused picture does not cause the pixels to be
    // allocated.
    AllocatePixels();
    dirty = true;

    std::memcpy(node->key, key, AtlasNode::KeyBytes);
    node->width = w;
    node->height = h;
    // The coordinates leave out the padding. A 30-wide picture in a leaf at x 0, with padding 1
    // and page width 256, spans 1/256 to 31/256.
    node->uMin = static_cast<float>(node->x0 + px) / static_cast<float>(width);
    node->vMin = static_cast<float>(node->y0 + py) / static_cast<float>(height);
    node->uMax = node->uMin + static_cast<float>(w) / static_cast<float>(width);
    node->vMax = node->vMin + static_cast<float>(h) / static_cast<float>(height);

    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bytesPerPixel);
    const size_t pageRow = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    // Source rows must follow each other without gaps. The padding around the picture is not
    // written.
    for (int32_t y = 0; y < h; ++y)
    {
        uint8_t* target = pixels + static_cast<size_t>(node->y0 + py + y) * pageRow +
                          static_cast<size_t>(node->x0 + px) * static_cast<size_t>(bytesPerPixel);
        std::memcpy(target, picture + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
    AddLookup(node);
    return node;
}

void AtlasPage::AddLookup(AtlasNode* node)
{
    AtlasKey key;
    std::memcpy(key.bytes, node->key, sizeof(key.bytes));
    lookup.emplace(key, node);
}

AtlasNode* AtlasPage::Find(const uint8_t key[AtlasNode::KeyBytes]) const
{
    AtlasKey wanted;
    std::memcpy(wanted.bytes, key, sizeof(wanted.bytes));
    auto found = lookup.find(wanted);
    return found != lookup.end() ? found->second : nullptr;
}

void AtlasPage::Update()
{
    if (!dirty)
    {
        return;
    }
    // Several placements since the last call share this one upload.
    dirty = false;
    Upload(source.Get());
}

// Pixels and tree are kept, so the next Update can upload the page again without placing its
// pictures anew.
void AtlasPage::Invalidate()
{
    DropTexture();
    dirty = true;
}

} // namespace Pelvane
