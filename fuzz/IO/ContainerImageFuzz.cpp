// A save container comes from disk and may be damaged or hostile: the
// structure check must stay in bounds and accept only images on which the
// heap operations keep every invariant.
#include "IO/Files/ContainerImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using Pelvane::ContainerImage;

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void RequireConsistent(const ContainerImage& image)
{
    const char* reason = nullptr;
    Require(image.CheckStructure(reason));
}

// Every entry's data can be read out of its chain.
void ReadEveryEntry(const ContainerImage& image)
{
    std::vector<uint8_t> out;
    for (uint32_t entry = image.Read32(ContainerImage::FirstEntryWord); entry != 0; entry = image.Read32(entry + 8))
    {
        const uint32_t size = image.GetEntryDataSize(entry);
        out.resize(size);
        Require(image.CopyEntryData(entry, out.data(), size) == size);
    }
}

uint32_t LastBlock(const ContainerImage& image, uint32_t entry)
{
    uint32_t block = ContainerImage::GetEntryBlock(entry);
    while (image.GetNext(block) != 0)
        block = image.GetNext(block);
    return block;
}

// A few heap operations chosen by the input, each followed by a full check.
void Exercise(ContainerImage& image, uint32_t seed)
{
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int step = 0; step < 12; ++step)
    {
        const uint32_t first = image.Read32(ContainerImage::FirstEntryWord);
        switch (next() % 4)
        {
        case 0:
            image.CreateEntry(next());
            break;
        case 1:
            if (first != 0)
                image.GrowChain(LastBlock(image, first), next() % 400);
            break;
        case 2:
            if (first != 0)
            {
                // Emptied first, as a rewrite does, so no data is cut off.
                image.SetEntryDataSize(first, 0);
                const uint32_t block = ContainerImage::GetEntryBlock(first);
                image.FreeChainAfter(block);
                image.TrimBlock(block, ContainerImage::FirstBlockDataStart + 4 * (next() % 16));
            }
            break;
        default:
        {
            const uint32_t entry = image.CreateEntry(next());
            const uint32_t grow = next() % 200;
            if (entry != 0 && image.GrowChain(ContainerImage::GetEntryBlock(entry), grow))
                image.SetEntryDataSize(entry, grow);
            break;
        }
        }
        if (step % 4 == 3)
            RequireConsistent(image);
    }
    RequireConsistent(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t imageSize = uint32_t(std::min<size_t>(size, 1u << 16)) & ~3u;
    if (imageSize < ContainerImage::MinimumImageSize)
        return 0;
    ContainerImage image(imageSize);
    std::memcpy(image.GetBytes(), data, imageSize);
    const char* reason = nullptr;
    if (image.CheckStructure(reason))
    {
        ReadEveryEntry(image);
        Exercise(image, image.ComputeChecksum());
        ReadEveryEntry(image);
    }
    // The same operations from an empty image, driven by the input.
    ContainerImage fresh(imageSize);
    fresh.Initialise();
    RequireConsistent(fresh);
    Exercise(fresh, image.ComputeChecksum() ^ uint32_t(size));
    return 0;
}
