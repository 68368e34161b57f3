// One device variant (SKU) of the UI: its name, the variant it falls back to
// and its viewport. The UI manager owns the records (its copy of the
// project's SKU table and its root record) and resolves the fallbacks and
// the order at initialisation.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace KestUI
{

// The root record's name, matched without regard to ASCII case.
inline constexpr const char* RootSkuName = "~default";

struct SkuRecord
{
    Pelvane::AsciiString name;
    // The record this one falls back to, by name; "~default" when the project
    // file names none.
    Pelvane::AsciiString fallbackName = RootSkuName;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    // Not owned; null until the UI manager resolves fallbackName.
    SkuRecord* fallback = nullptr;
    // -1 until the UI manager numbers the records.
    int32_t orderIndex = -1;
};

} // namespace KestUI
