/*
 * Keeps a picture header and a byte block, either copied or borrowed, and mirrors both into the
 * image that listeners see. Each change runs in the same order: free the old bytes, take the new
 * ones, refresh the image, then raise the event, so that a listener finds the new state.
 */
#include "Picture/Pixels/MemoryBlockTextureSource.h"

#include <cstring>

namespace Pelvane
{

MemoryBlockTextureSource::MemoryBlockTextureSource(const ImageData& headerTemplate, const uint8_t* bytes,
                                                   uint32_t size, uint8_t ownership)
{
    // No event is raised during construction.
    header.CopyHeader(headerTemplate);
    TakeBytes(bytes, size, ownership);
    Refresh();
}

MemoryBlockTextureSource::~MemoryBlockTextureSource()
{
    FreeBytes();
}

void MemoryBlockTextureSource::SetData(const uint8_t* bytes, uint32_t size, uint8_t ownership)
{
    FreeBytes();
    TakeBytes(bytes, size, ownership);
    Refresh();
    RaiseRegionChanged(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
}

void MemoryBlockTextureSource::SetImage(const ImageData& headerTemplate, const uint8_t* bytes, uint32_t size,
                                        uint8_t ownership)
{
    header.CopyHeader(headerTemplate);
    FreeBytes();
    TakeBytes(bytes, size, ownership);
    Refresh();
    RaiseChanged();
}

void MemoryBlockTextureSource::Describe(AsciiString& out)
{
    out = name.IsEmpty() ? AsciiString("<MemoryBlockTextureSource>") : name;
}

void MemoryBlockTextureSource::TakeBytes(const uint8_t* bytes, uint32_t size, uint8_t ownership)
{
    ownsData = ownership;
    dataSize = size;
    // Copying needs real bytes; a null pointer or zero size takes the other branch even with
    // ownership 1.
    if (ownership == 1 && bytes != nullptr && size > 0)
    {
        data = new uint8_t[size];
        std::memcpy(data, bytes, size);
    }
    else
    {
        data = const_cast<uint8_t*>(bytes);
        // Ownership 1 becomes 0 here because nothing was allocated; otherwise FreeBytes would
        // delete the caller's pointer.
        ownsData = ownership == 1 ? 0 : ownership;
        if (bytes == nullptr)
        {
            dataSize = 0;
        }
    }
}

void MemoryBlockTextureSource::FreeBytes()
{
    if (ownsData == 1)
    {
        delete[] data;
    }
    // Resetting all three fields makes a second call harmless.
    data = nullptr;
    dataSize = 0;
    ownsData = 0;
}

void MemoryBlockTextureSource::Refresh()
{
    // The image holds its own copy of the pointer, which would dangle after FreeBytes if this step
    // were left out.
    image.CopyHeader(header);
    image.data = data;
    image.dataSize = dataSize;
}

} // namespace Pelvane
