// Per-type numbers that stand in for run-time type information.
//
// Every type that asks gets a u32 id taken from one global counter the first
// time its id is needed (at the latest during static initialisation of the
// module that uses it). Ids are distinct within one run and serve only for
// equality tests: their values depend on the order of initialisation.
#pragma once

#include <cstdint>

namespace Pelvane
{

// The one global counter from which ids are taken. Thread-safe.
uint32_t __INIT_TYPE_ID();

template <typename T>
struct TypeInfo
{
    // The id, taken on first use; safe to call from static initialisers.
    static uint32_t Get()
    {
        static const uint32_t id = __INIT_TYPE_ID();
        return id;
    }

    // The same id, read directly once static initialisation is done.
    static inline const uint32_t ID = Get();
};

} // namespace Pelvane
