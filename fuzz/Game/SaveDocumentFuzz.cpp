// Save documents arrive from the player's disk: reading any bytes (text or
// binary XML) must stay within them and leave a record that the writer
// turns into a document the reader takes back whole.
#include "Core/Log.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Quiet(Pelvane::LogLevel, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The save container holds 100 KB at most.
    if (size > 102400)
        return 0;
    static const bool quiet = (Pelvane::SetLogSink(&Quiet), true);
    (void)quiet;
    game_work.Reset();

    SaveData record;
    ReadSaveDocument(data, static_cast<uint32_t>(size), record, "fuzz");
    const std::string written = PrintSaveDocument(record);
    SaveData again;
    if (ReadSaveDocument(reinterpret_cast<const uint8_t*>(written.data()), static_cast<uint32_t>(written.size()),
                         again, "written") != 0)
        __builtin_trap();
    return 0;
}
