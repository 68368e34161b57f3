/*
 * Shares one decoded image among its users by counting them. The first GetImage finds the bytes,
 * from the given block or by loading the file, and passes them to Decode; further calls return the
 * same image. When ReleaseImage brings the count to zero, the image and the loaded file go, and a
 * later GetImage starts over. A block given from memory stays until the loader is destroyed.
 */
#include "Picture/Formats/TextureLoader.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "Picture/Formats/DdsReader.h"
#include "Picture/Formats/FreeImageReader.h"
#include "Picture/Formats/RawTexture.h"
#include "Picture/Formats/TexContainer.h"

#include <cstdio>
#include <iterator>

namespace Pelvane
{

namespace
{

// The order matters because the first image wins: formats with a signature come before those
// without one. Each entry must keep the same position as its signature in the table below.
const TextureDecoder kDecoders[] = {
    ReadTexContainer, ReadDdsImage, ReadRawTexture16, ReadRawTexture12, ReadImageWithFreeImage,
};

// The signature each decoder's format begins with, 0 for formats without
// one. Bytes that carry a signature are that format's alone: when its
// decoder refuses them they are damaged, and no later decoder may read a
// picture out of them.
const uint32_t kSignatures[] = {TexContainerMagic, DdsMagic, 0, 0, 0};
// Catches a missing entry but not a wrong order, so both tables must be edited together.
static_assert(std::size(kSignatures) == std::size(kDecoders));

void DeleteBlock(uint8_t* block)
{
    delete[] block;
}

} // namespace

SmartPtr<TextureLoader> TextureLoader::CreateFromFile(const char* path)
{
    if (path == nullptr)
    {
        return nullptr;
    }
    AsciiString normalised = AsciiString(path).Replace('\\', '/');
    if (!File::Exists(normalised.CStr()))
    {
        return nullptr;
    }
    SmartPtr<TextureLoader> loader(new TextureLoader);
    // Hashed after the slashes are unified, so "a\b" and "a/b" get the same name hash.
    loader->nameHash = HashPath(normalised.CStr());
    loader->path = normalised;
    return loader;
}

SmartPtr<TextureLoader> TextureLoader::CreateFromMemory(uint8_t* data, uint32_t size, const Deleter& deleter)
{
    SmartPtr<TextureLoader> loader(new TextureLoader);
    loader->data = data;
    loader->size = size;
    loader->deleter = deleter;
    return loader;
}

SmartPtr<TextureLoader> TextureLoader::CreateFromMemory(uint8_t* data, uint32_t size)
{
    return CreateFromMemory(data, size, Deleter(&DeleteBlock));
}

const TextureDecoder* TextureLoader::GetDecoders(uint32_t& count)
{
    count = uint32_t(sizeof(kDecoders) / sizeof(kDecoders[0]));
    return kDecoders;
}

ImageData* TextureLoader::Decode(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size == 0)
    {
        return nullptr;
    }
    for (size_t i = 0; i < std::size(kDecoders); ++i)
    {
        if (ImageData* image = kDecoders[i](bytes, size))
        {
            return image;
        }
        // Reached only after this decoder refused the bytes; the size test keeps the four-byte
        // load inside them.
        if (kSignatures[i] != 0 && size >= 4 && LoadLE32(bytes) == kSignatures[i])
        {
            PELVANE_LOG_ERROR("Texture: damaged picture (signature %08x), not read", kSignatures[i]);
            return nullptr;
        }
    }
    return nullptr;
}

TextureLoader::~TextureLoader()
{
    // The image goes before the bytes, since a decoder may have left pointers into the file or the
    // block.
    delete image;
    delete file;
    if (data != nullptr)
    {
        deleter.Call(data);
    }
}

ImageData* TextureLoader::GetImage()
{
    // The user is counted before the load and taken back if it fails, so a failed call leaves the
    // count at zero and the next call tries again.
    if (count++ != 0)
    {
        return image;
    }
    const uint8_t* bytes = data;
    uint32_t byteCount = size;
    if (data == nullptr)
    {
        file = new File(path.CStr());
        if (file->Load())
        {
            bytes = file->GetData();
            byteCount = file->GetSize();
        }
        else
        {
            bytes = nullptr;
            PELVANE_LOG_ERROR("TextureLoader: cannot read %s", path.CStr());
        }
    }
    image = bytes != nullptr ? Decode(bytes, byteCount) : nullptr;
    if (image == nullptr)
    {
        if (bytes != nullptr)
        {
            AsciiString description;
            Describe(description);
            PELVANE_LOG_ERROR("%s: no decoder accepts these %u bytes", description.CStr(), byteCount);
        }
        --count;
        delete file;
        file = nullptr;
    }
    return image;
}

void TextureLoader::ReleaseImage(ImageData* released)
{
    // A pointer that is not the current image is ignored, so it cannot use up another user's
    // count.
    if (released == nullptr || released != image || count == 0)
    {
        return;
    }
    if (--count == 0)
    {
        delete file;
        file = nullptr;
        delete image;
        image = nullptr;
    }
}

void TextureLoader::Describe(AsciiString& out)
{
    if (data != nullptr || path.IsEmpty())
    {
        char text[64];
        // Only the low 32 bits of the address are printed, so on a 64-bit platform this is a label
        // and not the full pointer.
        std::snprintf(text, sizeof(text), "(TextureLoader) mem: 0x%08x", unsigned(uintptr_t(data)));
        out = text;
        return;
    }
    out = "(TextureLoader)";
    out.Append(path);
}

} // namespace Pelvane
