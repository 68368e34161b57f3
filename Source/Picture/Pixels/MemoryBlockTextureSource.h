// A texture source whose pixels are a block of memory that its owner fills
// and replaces (atlas pages, pictures drawn by the program). It always has
// its image; every change of the bytes is announced to the listeners.
#pragma once

#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/TextureSource.h"

namespace Pelvane
{

class MemoryBlockTextureSource : public TextureSource
{
public:
    // ownership 1 copies the bytes into a block the source owns; 0 keeps the
    // caller's pointer, and the caller keeps the bytes alive and frees them.
    MemoryBlockTextureSource(const ImageData& header, const uint8_t* data, uint32_t size, uint8_t ownership = 1);
    ~MemoryBlockTextureSource() override;

    // New bytes of the same picture; fires regionChanged over everything.
    void SetData(const uint8_t* data, uint32_t size, uint8_t ownership);
    // A new picture; fires changed.
    void SetImage(const ImageData& header, const uint8_t* data, uint32_t size, uint8_t ownership);

    ImageData* GetImage() override { return &image; }
    void ReleaseImage(ImageData*) override {}
    uint32_t GetNameHash() override { return 0; }
    void Describe(AsciiString& out) override;

    void SetName(const char* text) { name = text; }
    const uint8_t* GetData() const { return data; }

private:
    void TakeBytes(const uint8_t* bytes, uint32_t size, uint8_t ownership);
    void FreeBytes();
    void Refresh();

    uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint8_t ownsData = 0;
    MemoryBlockImage header;
    MemoryBlockImage image;
    AsciiString name;
};

} // namespace Pelvane
