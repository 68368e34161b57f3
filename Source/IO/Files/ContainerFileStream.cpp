/*
 * Gives byte-stream access to one entry whose data is spread over a chain of blocks in a shared
 * memory image. The place (block, offsetInBlock) is the physical counterpart of position, and
 * reads, writes and seeks must move the two together. Writing first reserves room along the chain,
 * then copies, then raises the entry's recorded size. Blocks are given back only at the end: Close
 * either trims and saves through the container or restores the old bytes, and then clears the
 * stream.
 */
#include "IO/Files/ContainerFileStream.h"

#include "Core/Log.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/ContainerImage.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

ContainerFileStream::ContainerFileStream(ContainerFileSystem* owner, ContainerImage* containerImage, uint32_t entryRecord,
                                         bool writingStream, bool createdEntry)
    : IFileStream(owner),
      container(owner),
      image(containerImage),
      size(containerImage->GetEntryDataSize(entryRecord)),
      entry(entryRecord),
      block(ContainerImage::GetEntryBlock(entryRecord)),
      offsetInBlock(ContainerImage::FirstBlockDataStart),
      dirty(writingStream),
      writing(writingStream),
      created(createdEntry)
{
    if (!writing)
        return;
    // The blocks stay in the chain and are written over, so the old bytes are
    // kept aside until Close decides whether the rewrite stands.
    previous.resize(size);
    image->CopyEntryData(entry, previous.data(), size);
    size = 0;
    image->SetEntryDataSize(entry, 0);
}

ContainerFileStream::~ContainerFileStream()
{
    // A closed stream has a null image and is left alone. A writing stream is dirty from its
    // construction, so dropping it restores the entry even if nothing was written.
    if (image != nullptr && dirty)
        Restore();
}

void ContainerFileStream::Clear()
{
    // The null image marks the stream as closed: Read, Write and Seek then return false, and a
    // second Close returns true.
    image = nullptr;
    size = 0;
    position = 0;
    entry = 0;
    block = 0;
    offsetInBlock = 0;
    dirty = false;
    writing = false;
    created = false;
    writeFailed = false;
    // Assigning an empty vector lets go of the old bytes' memory, which clear() would keep as
    // capacity.
    previous = std::vector<uint8_t>();
}

bool ContainerFileStream::PlaceAt(uint32_t target, bool grow)
{
    uint32_t b = ContainerImage::GetEntryBlock(entry);
    uint32_t remaining = target;
    for (;;)
    {
        const uint32_t dataStart = ContainerImage::GetDataStart(b, entry);
        const uint32_t capacity = image->GetBlockSize(b) - dataStart;
        // A target exactly at a block's end stays in that block instead of moving to the next.
        // With capacities of 100 and 50, target 100 is the end of the first block and target 120
        // is 20 bytes into the second. TrimToSize relies on this to keep no empty last block.
        if (remaining <= capacity)
        {
            block = b;
            offsetInBlock = dataStart + remaining;
            return true;
        }
        const uint32_t next = image->GetNext(b);
        if (next == 0)
        {
            if (!grow || !image->GrowChain(b, remaining - capacity))
                return false;
            continue; // b may have grown in place; look at it again
        }
        remaining -= capacity;
        b = next;
    }
}

bool ContainerFileStream::Reserve(uint32_t count)
{
    // The walk uses local copies, so the stream's place stays where it was whether or not the room
    // is found. With 10 bytes left in the block and a count of 25, the remaining 15 are looked for
    // further on.
    uint32_t b = block;
    uint32_t start = offsetInBlock;
    uint32_t need = count;
    for (;;)
    {
        const uint32_t available = image->GetBlockSize(b) - start;
        if (available >= need)
            return true;
        const uint32_t next = image->GetNext(b);
        if (next == 0)
        {
            if (!image->GrowChain(b, need - available))
                return false;
            continue;
        }
        need -= available;
        b = next;
        start = ContainerImage::GetDataStart(b, entry);
    }
}

void ContainerFileStream::CopyIn(const uint8_t* source, uint32_t count)
{
    // Blocks are byte offsets into the image, so an address is the image's start plus the block
    // plus the offset within it.
    uint8_t* bytes = image->GetBytes();
    while (count > 0)
    {
        const uint32_t available = image->GetBlockSize(block) - offsetInBlock;
        // The place may rest at the end of a full block; the step to the next one is taken only
        // when there are more bytes to copy.
        if (available == 0)
        {
            const uint32_t next = image->GetNext(block);
            if (next == 0)
                return;
            block = next;
            offsetInBlock = ContainerImage::GetDataStart(next, entry);
            continue;
        }
        const uint32_t chunk = std::min(available, count);
        if (source != nullptr)
        {
            std::memcpy(bytes + block + offsetInBlock, source, chunk);
            source += chunk;
        }
        else
        {
            std::memset(bytes + block + offsetInBlock, 0, chunk);
        }
        offsetInBlock += chunk;
        count -= chunk;
    }
}

bool ContainerFileStream::Read(void* buffer, uint32_t count)
{
    if (image == nullptr)
        return false;
    // The comparison keeps the unsigned subtraction from wrapping when the position is not below
    // the size.
    const uint32_t available = position < size ? size - position : 0;
    const uint32_t total = std::min(count, available);
    const uint8_t* bytes = image->GetBytes();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t copied = 0;
    while (copied < total)
    {
        const uint32_t inBlock = image->GetBlockSize(block) - offsetInBlock;
        if (inBlock == 0)
        {
            const uint32_t next = image->GetNext(block);
            if (next == 0)
                break;
            block = next;
            offsetInBlock = ContainerImage::GetDataStart(next, entry);
            continue;
        }
        const uint32_t chunk = std::min(inBlock, total - copied);
        std::memcpy(out + copied, bytes + block + offsetInBlock, chunk);
        offsetInBlock += chunk;
        copied += chunk;
    }
    position += copied;
    // A short read still delivers what there is and moves on. With size 10, position 8 and count
    // 4, two bytes are copied, the position becomes 10 and the result is false.
    return copied == count;
}

bool ContainerFileStream::Write(const void* buffer, uint32_t count)
{
    if (image == nullptr || !writing)
        return false;
    if (count == 0)
        return true;
    // The sum is taken in 64 bits because a large count could wrap 32 bits and pass the test.
    // Reserving before copying means that a refused write has overwritten none of the entry's
    // data.
    if (uint64_t(position) + count > image->GetSize() || !Reserve(count))
    {
        PELVANE_LOG_ERROR("The save container has no room for %u more bytes", count);
        // This stays set until Close, so one failed write discards the whole rewrite, even if
        // later writes succeed.
        writeFailed = true;
        return false;
    }
    CopyIn(static_cast<const uint8_t*>(buffer), count);
    position += count;
    // Overwriting bytes in the middle leaves the length alone; only a write that ends past the old
    // end raises it.
    if (position > size)
    {
        size = position;
        image->SetEntryDataSize(entry, size);
    }
    dirty = true;
    return true;
}

bool ContainerFileStream::Seek(int32_t whence, int32_t offset, uint32_t clampFlag)
{
    if (image == nullptr)
        return false;
    int64_t target;
    switch (whence)
    {
    case SeekFromStart: target = offset; break;
    case SeekFromCurrent: target = int64_t(position) + offset; break;
    // The offset counts backwards from the end: with size 10, an offset of 4 gives position 6, and
    // a negative offset points beyond the end.
    case SeekFromEnd: target = int64_t(size) - offset; break;
    default: target = position; break;
    }
    bool ok = true;
    if (target < 0)
    {
        target = 0;
        ok = false;
    }
    if (target > int64_t(size))
    {
        // A reading stream never changes the entry: it stops at the end too.
        if (clampFlag == 1 || !writing)
        {
            target = size;
            ok = false;
        }
        else
        {
            // The entry grows to the new position; the bytes in between are
            // zeroed so that no stale data of an earlier, longer file shows.
            const uint32_t grow = uint32_t(target - size);
            // Room must be reserved from the end of the data, not from the current position, so
            // the place moves there first.
            if (target > int64_t(image->GetSize()) || !PlaceAt(size, false) || !Reserve(grow))
            {
                PELVANE_LOG_ERROR("The save container has no room to grow a file to %lld bytes", (long long)target);
                // The place was moved to the data's end for the attempt and must match the
                // unchanged position again.
                PlaceAt(position, false);
                return false;
            }
            CopyIn(nullptr, grow);
            size = uint32_t(target);
            image->SetEntryDataSize(entry, size);
            // CopyIn has left the place at the new end, so the position can follow without another
            // walk.
            position = size;
            dirty = true;
            return true;
        }
    }
    PlaceAt(uint32_t(target), false);
    position = uint32_t(target);
    return ok;
}

void ContainerFileStream::TrimToSize()
{
    // Trim at the data size, not the position: a stream moved back before
    // the end must keep every block that holds the entry's data.
    PlaceAt(size, false);
    // The kept length is rounded up to a multiple of 4: an offset of 13 becomes 16, and 16 stays
    // 16.
    image->TrimBlock(block, (offsetInBlock + 3) & ~3u);
    image->FreeChainAfter(block);
}

void ContainerFileStream::Restore()
{
    if (created)
    {
        image->RemoveEntry(entry);
        return;
    }
    // The chain only grew while the stream was open, so the old bytes fit.
    PlaceAt(0, false);
    CopyIn(previous.data(), uint32_t(previous.size()));
    size = uint32_t(previous.size());
    image->SetEntryDataSize(entry, size);
    // Blocks added during the failed rewrite are released here, once the old size is back in
    // force.
    TrimToSize();
}

bool ContainerFileStream::Close()
{
    if (image == nullptr)
        return true;
    bool ok = true;
    if (writeFailed)
    {
        PELVANE_LOG_ERROR("Not saving the save container: a write failed, the file keeps its old contents");
        Restore();
        ok = false;
    }
    else if (dirty)
    {
        // Trimming comes before the save so that the written image already has the shortened
        // chain.
        TrimToSize();
        ok = container->Save();
    }
    Clear();
    return ok;
}

} // namespace Pelvane
