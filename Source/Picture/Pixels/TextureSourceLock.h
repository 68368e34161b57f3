// Keeps one image of a source obtained, and gives it back when the source
// is replaced or the lock goes.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Picture/Pixels/TextureSource.h"

namespace Pelvane
{

class TextureSourceLock
{
public:
    TextureSourceLock() = default;
    explicit TextureSourceLock(TextureSource* source) { Set(source); }
    ~TextureSourceLock() { Set(nullptr); }

    TextureSourceLock(const TextureSourceLock&) = delete;
    TextureSourceLock& operator=(const TextureSourceLock&) = delete;

    // Obtains the new source's image before giving the old one back, so that
    // setting the source already held does not unload it in between.
    void Set(TextureSource* source);

    ImageData* GetImage() const { return image; }
    TextureSource* GetSource() const { return source.Get(); }

    SmartPtr<TextureSource> source;
    ImageData* image = nullptr;
};

} // namespace Pelvane
