// Where a GPU texture gets its pixels: hands out a decoded image on request
// and takes it back, and announces changes of its pixels through two events.
//
// Rules: sources live on the heap and are held through SmartPtr; every
// successful GetImage is balanced by exactly one ReleaseImage of that image.
// Sources are used on the main thread.
#pragma once

#include "Core/Event.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Strings/AsciiString.h"
#include "Picture/Pixels/ImageData.h"

#include <cstdint>

namespace Pelvane
{

class TextureSource : public virtual __ReferenceCounterData
{
public:
    using RegionChangedEvent = MulticastEvent<int32_t, int32_t, int32_t, uint32_t>;

    ~TextureSource() override = default;

    // Fires `changed`: the whole picture may have changed.
    virtual void RaiseChanged();
    // Fires `regionChanged` with the region.
    virtual void RaiseRegionChanged(int32_t x, int32_t y, int32_t width, uint32_t height);
    // The picture, or null when none can be produced.
    virtual ImageData* GetImage() = 0;
    // Gives back an image obtained from GetImage.
    virtual void ReleaseImage(ImageData* image) = 0;
    // The hash of the file path the pixels come from; 0 when there is none.
    virtual uint32_t GetNameHash() = 0;
    virtual void Describe(AsciiString& out);

    Event0 changed;
    RegionChangedEvent regionChanged;
};

// A source that builds its image on the first GetImage and drops it on the
// ReleaseImage that balances the last one. A failed Load leaves it idle and
// is tried again on the next GetImage.
class LazyTextureSource : public TextureSource
{
public:
    ImageData* GetImage() override;
    void ReleaseImage(ImageData* image) override;

    uint32_t GetCount() const { return count; }

protected:
    // Builds the image; null on failure.
    virtual ImageData* Load() = 0;
    // Disposes of an image built by Load.
    virtual void Unload(ImageData* image) = 0;

private:
    ImageData* image = nullptr;
    uint32_t count = 0;
};

} // namespace Pelvane
