// The heap settings both sides of the sprite comparison run under, the
// batcher's program (RenderBench) and the reference's (RenderVertexArrayBench)
// alike: glibc keeps what it was given instead of handing memory back to the
// kernel after every frame, so that neither side's figure is the cost of
// that program's heap trimming (each trim is a page-table change that every
// rasteriser thread has to see) rather than of its drawing.
#include "SteadyHeap.h"

#include <malloc.h>

#include <cstdio>

void ApplySteadyHeap()
{
    // 512 MiB before a trim, 64 MiB more taken from the kernel at a time,
    // and blocks of up to 32 MiB (glibc's most) from the heap rather than
    // from a mapping of their own.
    const bool set = mallopt(M_TRIM_THRESHOLD, 512 << 20) == 1 && mallopt(M_TOP_PAD, 64 << 20) == 1 &&
                     mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
    if (!set)
        std::fprintf(stderr, "warning: the heap settings of the sprite comparison were refused\n");
}

namespace
{

// Before main, in both programs.
struct SteadyHeap
{
    SteadyHeap() { ApplySteadyHeap(); }
};

const SteadyHeap steadyHeap;

} // namespace
