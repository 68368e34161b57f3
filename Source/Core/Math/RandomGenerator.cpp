#include "Core/Math/RandomGenerator.h"

#include "Core/Log.h"

namespace Pelvane
{

namespace
{
// Constant-initialised, so it holds the initial state before any static
// initialiser can draw from it.
constinit RandomGenerator globalGenerator;
} // namespace

RandomGenerator& RandomGenerator::Global()
{
    return globalGenerator;
}

int32_t WeightedPick(const WeightedTable& table)
{
    if (table.count <= 0 || table.entries == nullptr)
    {
        PELVANE_LOG_ERROR("WeightedPick: empty table (count %d)", table.count);
        return 0;
    }
    const WeightedEntry* entries = table.entries;
    uint32_t r = globalGenerator.Below(entries[table.count - 1].threshold);
    for (int32_t i = 0; i < table.count; ++i)
    {
        if (entries[i].threshold > r)
            return entries[i].value;
    }
    return entries[0].value;
}

} // namespace Pelvane
