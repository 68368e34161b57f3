/*
 * Hands each trace line straight to the one installed writer, during the call, and drops it while
 * there is none.
 */
#include "Game/Menus/Results/MenusTrace.h"

namespace
{

MenusTraceWriter installedWriter = nullptr;

} // namespace

MenusTraceWriter SetMenusTraceWriter(MenusTraceWriter writer)
{
    const MenusTraceWriter previous = installedWriter;
    installedWriter = writer;
    return previous;
}

void WriteMenusTrace(const std::string& line)
{
    if (installedWriter != nullptr)
        installedWriter(line.c_str());
}
