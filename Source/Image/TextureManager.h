// The process-wide texture cache: textures by file name, each decoded once
// and shared while somebody outside the cache holds it. The cache keeps only
// weak references, so a texture lives exactly as long as its holders. Names
// are normalised and hashed case-insensitively with '\' read as '/', so
// variants of one path reach one entry. On a memory warning every live
// cached texture gives up its GPU object and reads its file again on its next
// bind.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Memory/WeakPtr.h"
#include "Core/Threads/Mutex.h"
#include "Image/Texture2D.h"

#include <cstdint>
#include <unordered_map>

namespace Pelvane
{

class TextureSource;

class TextureManager
{
public:
    static TextureManager& GetInstance();

    TextureManager();
    ~TextureManager();

    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Listens for memory warnings and becomes the model readers' texture lookup.
    void Init();
    // Stops listening and empties the geometry arena registry.
    void Shutdown();

    // The texture of a file; null for a null or empty name, a missing or
    // empty file, or a picture that is not one decodable 2-D image.
    SmartPtr<Texture> GetTexture(const char* name);
    // A texture over a source, decoding it once; null when the source has no
    // 2-D image.
    static SmartPtr<Texture2D> MakeTexture(TextureSource* source, uint32_t mode);

    // Every live cached texture drops its GPU object.
    void ReleaseGPUObjects();
    void OnMemoryWarning(int32_t level);

    size_t GetEntryCount() const { return entries.size(); }

private:
    std::unordered_map<uint32_t, WeakPtr<Texture2D>> entries;
    Mutex mutex;
    bool listening = false;
};

} // namespace Pelvane
