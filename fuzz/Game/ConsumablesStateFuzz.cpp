// The saved game's "consumables" element comes from the player's disk:
// restoring any element must stay within it, and what the restored manager
// writes must read back to the same text.
#include "Core/Log.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Waves/Consumables.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

void Quiet(Pelvane::LogLevel, const char*) {}

std::string Written(const ConsumableManager& manager)
{
    TiXmlPrinter printer;
    manager.SaveActive()->Accept(&printer);
    return printer.CStr();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    static const bool quiet = (Pelvane::SetLogSink(&Quiet), true);
    (void)quiet;
    game_work.Reset();

    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        return 0;
    ConsumableManager first(nullptr);
    first.RestoreActive(*root);
    const std::string written = Written(first);

    TiXmlDocument again;
    again.Parse(written.c_str());
    if (again.RootElement() == nullptr)
        __builtin_trap();
    ConsumableManager second(nullptr);
    second.RestoreActive(*again.RootElement());
    if (Written(second) != written)
        __builtin_trap();
    return 0;
}
