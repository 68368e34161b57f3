// One page of a texture atlas: a CPU copy of its pixels, the packing tree
// over them and the lookup from 12-byte keys to placed entries. The page
// texture the renderer draws with belongs to a subclass of the GPU layer
// (GpuAtlasPage), which Upload and DropTexture reach; a plain page stays a
// picture in memory, as the packing tools want.
// Owned by its atlas and guarded by the atlas's mutex.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Picture/Atlas/AtlasNode.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Pelvane
{

class MemoryBlockTextureSource;
class TextureAtlas;

// The 12 bytes of an atlas key; hashed by its first word.
struct AtlasKey
{
    uint8_t bytes[AtlasNode::KeyBytes] = {};

    bool operator==(const AtlasKey& other) const { return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0; }
};

struct AtlasKeyHash
{
    size_t operator()(const AtlasKey& key) const
    {
        uint32_t first;
        std::memcpy(&first, key.bytes, sizeof(first));
        return first;
    }
};

class AtlasPage
{
public:
    AtlasPage(TextureAtlas* owner, int32_t width, int32_t height, int32_t padding, uint32_t formatCode);
    virtual ~AtlasPage();

    AtlasPage(const AtlasPage&) = delete;
    AtlasPage& operator=(const AtlasPage&) = delete;

    // Places a w x h picture (rows of w * bytesPerPixel bytes) under key; the
    // node, or null when it does not fit or the key is all zero.
    AtlasNode* Allocate(const uint8_t* picture, int32_t w, int32_t h, const uint8_t key[AtlasNode::KeyBytes]);
    AtlasNode* Find(const uint8_t key[AtlasNode::KeyBytes]) const;
    // Records an entry (the key already in its node); the first node of a key
    // stays.
    void AddLookup(AtlasNode* node);

    // A new node at the end of the list, its index its position.
    AtlasNode* AddNode();
    // Makes the zero-filled pixels and their source when there are none.
    void AllocatePixels();
    // Tells the page source that every pixel may have changed.
    void PixelsChanged();
    // Makes a new page texture when dirty.
    void Update();
    // Drops the texture and marks the page dirty.
    void Invalidate();

    uint32_t GetByteCount() const;
    uint8_t* GetPixels() const { return pixels; }
    AtlasNode* GetRoot() const { return root; }
    const std::vector<AtlasNode*>& GetNodes() const { return nodes; }
    TextureAtlas* GetAtlas() const { return atlas; }
    bool IsDirty() const { return dirty; }

    const int32_t width;
    const int32_t height;
    const int32_t padding;
    const int32_t bytesPerPixel;
    const uint32_t formatCode;

protected:
    // The GPU layer's part: a texture made from the page's pixels, and its
    // release. A page in memory only has neither.
    virtual void Upload(MemoryBlockTextureSource* pixelSource) { (void)pixelSource; }
    virtual void DropTexture() {}

private:
    std::vector<AtlasNode*> nodes;
    std::unordered_map<AtlasKey, AtlasNode*, AtlasKeyHash> lookup;
    TextureAtlas* atlas;
    SmartPtr<MemoryBlockTextureSource> source;
    uint8_t* pixels = nullptr;
    AtlasNode* root = nullptr;
    bool dirty = false;
};

} // namespace Pelvane
