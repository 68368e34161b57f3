// A read-only stream over one archive entry decompressed into memory.
//
// The stream owns its private copy of the entry and does not depend on the
// archive once open.
#pragma once

#include "IO/Files/FileSystem.h"

#include <cstdint>

namespace Pelvane
{

class ZipMemoryStream : public IFileStream
{
public:
    // Takes ownership of data (allocated with new[]).
    ZipMemoryStream(IFileSystem* owner, uint8_t* data, uint32_t size);
    ~ZipMemoryStream() override;

    uint32_t GetSize() const override { return size; }
    // Frees the data.
    bool Close() override;
    // Copies what is left up to count bytes; true only when all count were.
    bool Read(void* buffer, uint32_t count) override;
    bool Write(const void* buffer, uint32_t count) override;
    // A position at or past the end is refused: the position then moves to
    // the last byte and false is returned. clampFlag is ignored.
    bool Seek(int32_t whence, int32_t offset, uint32_t clampFlag = 0) override;
    uint32_t Tell() const override { return position; }

private:
    uint8_t* data;
    uint32_t size;
    uint32_t position = 0;
};

} // namespace Pelvane
