// The texture source that turns a file, or a block of bytes, into a decoded
// image: it reads the bytes when the first user asks, tries the decoders in
// a fixed order (".tex", DDS, the two raw formats, then the image library)
// and keeps the first image one accepts; it drops image and bytes when the
// last user gives the image back.
#pragma once

#include "Core/Delegate.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Picture/Pixels/TextureSource.h"

#include <cstdint>

namespace Pelvane
{

class File;

// A decoder: (bytes, byte count) to a new image, or null. Decoders may keep
// pointers into the bytes; the loader keeps them until the image goes.
using TextureDecoder = ImageData* (*)(const uint8_t* bytes, uint32_t size);

class TextureLoader : public TextureSource
{
public:
    using Deleter = Delegate1<void, uint8_t*>;

    // Null when no mounted file system holds the path; '\\' is read as '/'.
    // Nothing is read yet.
    static SmartPtr<TextureLoader> CreateFromFile(const char* path);
    // The loader owns the block from now on and frees it through the
    // deleter (plain delete[] when none is given).
    static SmartPtr<TextureLoader> CreateFromMemory(uint8_t* data, uint32_t size, const Deleter& deleter);
    static SmartPtr<TextureLoader> CreateFromMemory(uint8_t* data, uint32_t size);

    // Runs the decoders in order over the bytes; the first image wins.
    static ImageData* Decode(const uint8_t* bytes, uint32_t size);
    static const TextureDecoder* GetDecoders(uint32_t& count);

    ~TextureLoader() override;

    ImageData* GetImage() override;
    void ReleaseImage(ImageData* image) override;
    uint32_t GetNameHash() override { return nameHash; }
    void Describe(AsciiString& out) override;

    uint32_t GetCount() const { return count; }
    bool IsLoaded() const { return image != nullptr; }
    const AsciiString& GetPath() const { return path; }

private:
    TextureLoader() = default;

    AsciiString path;
    File* file = nullptr;
    ImageData* image = nullptr;
    uint32_t count = 0;
    uint32_t nameHash = 0;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    Deleter deleter;
};

} // namespace Pelvane
