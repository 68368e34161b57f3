#include "UI/ScreenFileLoader.h"

#include "Core/Log.h"

namespace KestUI
{

ComponentDescription* ReadScreenDescription(const char* path)
{
    PELVANE_LOG_ERROR("UI: screen file \"%s\" not read: the screen file reader is not part of this build",
                      path != nullptr ? path : "");
    return nullptr;
}

} // namespace KestUI
