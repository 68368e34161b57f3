// The saved game's "powers" element arrives from the player's disk: any
// element restores only powers of the list, and what is written of them
// reads back into the same text.
#include "Core/Log.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Waves/PowerUpManager.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Quiet(Pelvane::LogLevel, const char*) {}

// Mixes time, score and wave modifiers, with and without a length, one power marked single and one
// automatic, so that a fuzzed element can meet each of these forms.
const char* const kList = "<powerInfoFile>"
                          "<power name=\"freeze\" single=\"true\"><time_mod length=\"5\" stopClock=\"true\">"
                          "<dt_speed dt=\"0.5\" transitionTime=\"0.5\"/></time_mod></power>"
                          "<power name=\"double\"><score_mod length=\"5\"><multiplier gainMultiply=\"2\"/>"
                          "</score_mod></power>"
                          "<power name=\"bank\"><score_mod length=\"4\"><multiplier deferPoints=\"true\"/>"
                          "</score_mod></power>"
                          "<power name=\"auto\" automatic=\"true\"><wave_mod fruitMultiplyer=\"2\"/></power>"
                          "<power name=\"steady\"><wave_mod/></power>"
                          "</powerInfoFile>";

std::string Written(const PowerUpManager& powers)
{
    TiXmlElement element("powers");
    powers.SaveRunningPowers(element);
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.CStr();
}

// False means the text did not parse or had no root element; the manager is then left untouched.
// The reset comes first so that powers from an earlier restore cannot mix into this one.
bool Restore(PowerUpManager& powers, const std::string& text, int32_t mode)
{
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.Error() || document.RootElement() == nullptr)
        return false;
    powers.Reset(0);
    powers.RestoreRunningPowers(*document.RootElement(), mode);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    // Runs once per process: the manager is a singleton, so later inputs restore against the same
    // list.
    static const bool ready = [] {
        Pelvane::SetLogSink(&Quiet);
        game_work.Reset();
        TiXmlDocument list;
        list.Parse(kList);
        PowerUpManager::GetInstance().ReadPowerList(*list.RootElement());
        return true;
    }();
    (void)ready;

    PowerUpManager& powers = PowerUpManager::GetInstance();
    powers.meterLog.clear();
    // The first byte picks a mode from 0 to 8 (20 gives 2) and the rest is the XML text, hence the
    // minimum size of 1.
    const int32_t mode = data[0] % 9;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!Restore(powers, text, mode))
        return 0;
    const std::string first = Written(powers);
    // The input itself is not compared, since it may hold things the manager drops or writes
    // differently; only the manager's own text must survive a second round. Restore has to run
    // before Written here.
    if (!Restore(powers, first, mode) || Written(powers) != first)
        __builtin_trap();
    powers.Reset(0);
    return 0;
}
