/*
 * Turns the setting's text into an integer level, hands it to the collision drawing and returns
 * the level that is then in force.
 */
#include "Game/App/Debug/CollisionDebugSetup.h"

#include "Game/Session/Core/CollisionDebug.h"

#include "Core/Log.h"
#include "IO/Saving/KeyValueFile.h"

#include <charconv>

int32_t ApplyCollisionDebugSetting(const Pelvane::KeyValueFile& debugSettings)
{
    const Pelvane::AsciiString text = debugSettings.GetValue("drawCollision");
    int32_t level = 0;
    if (text.Length() != 0)
    {
        const char* const end = text.CStr() + text.Length();
        const auto [stop, error] = std::from_chars(text.CStr(), end, level);
        if (error != std::errc() || stop != end)
        {
            PELVANE_LOG_WARNING("drawCollision '%s' is not a number: collision debug drawing stays off", text.CStr());
            // from_chars has already stored 2 when the text is "2x", so the level must be put back
            // to 0.
            level = 0;
        }
    }
    SetCollisionDebugLevel(level);
    return GetCollisionDebugLevel();
}
