// An open entry of a ContainerFileSystem.
//
// Reads and writes go straight to the container's memory image; a Close after
// a write trims the entry's chain to its data and saves the whole container.
// A writing stream keeps the entry's old bytes until then: after a failed
// write, Close puts them back and saves nothing (false), and so does
// destroying the stream without Close. The stream must be closed or destroyed
// before its file system is deleted.
#pragma once

#include "IO/Files/FileSystem.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class ContainerFileSystem;
class ContainerImage;

class ContainerFileStream : public IFileStream
{
public:
    // writing: the stream empties the entry now and Close saves even when
    // nothing is written. created: the entry was made for this stream.
    ContainerFileStream(ContainerFileSystem* owner, ContainerImage* image, uint32_t entry, bool writing,
                        bool created = false);
    ~ContainerFileStream() override;

    uint32_t GetSize() const override { return size; }
    // After a write: trims the chain at the data size and saves the
    // container; false when the save failed (the image keeps the data) or a
    // write had failed (the entry is as it was before the open).
    bool Close() override;
    bool Read(void* buffer, uint32_t count) override;
    // False, with nothing changed, when the container has no room; Close
    // then restores the entry. Always false on a reading stream.
    bool Write(const void* buffer, uint32_t count) override;
    // Beyond the end: with clampFlag 1, or on a reading stream, the position
    // stops at the end (false); otherwise the entry grows, the new bytes
    // reading as zeros.
    bool Seek(int32_t whence, int32_t offset, uint32_t clampFlag = 0) override;
    uint32_t Tell() const override { return position; }

private:
    // Places (block, offsetInBlock) at target, walking the chain from its
    // start. With grow, a chain that ends first is grown; false when it
    // cannot be.
    bool PlaceAt(uint32_t target, bool grow);
    // Makes the chain hold count bytes from the current place on.
    bool Reserve(uint32_t count);
    // Copies count bytes (zeros when source is null) from the current place
    // on, moving the place; the room must be reserved.
    void CopyIn(const uint8_t* source, uint32_t count);
    // Frees the chain's room beyond the data size.
    void TrimToSize();
    // Puts the entry back as it was before the open (or removes it when the
    // open created it).
    void Restore();
    void Clear();

    ContainerFileSystem* container; // not owned
    ContainerImage* image;          // not owned
    uint32_t size = 0;
    uint32_t position = 0;
    uint32_t entry = 0;
    uint32_t block = 0;
    uint32_t offsetInBlock = 0;
    bool dirty = false;
    bool writing = false;
    bool created = false;
    bool writeFailed = false;
    std::vector<uint8_t> previous; // the entry's bytes before a writing open
};

} // namespace Pelvane
