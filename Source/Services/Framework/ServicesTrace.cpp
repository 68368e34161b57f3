/*
 * Logs each line before calling the writer, so the log has it either way; one shared pointer holds
 * the writer, and installing replaces it.
 */
#include "Services/Framework/ServicesTrace.h"

#include "Core/Log.h"

namespace Pelvane
{

namespace
{

ServicesTraceWriter g_writer = nullptr;

} // namespace

ServicesTraceWriter SetServicesTraceWriter(ServicesTraceWriter writer)
{
    const ServicesTraceWriter previous = g_writer;
    g_writer = writer;
    return previous;
}

void WriteServicesTrace(const char* line)
{
    PELVANE_LOG_INFO("Services: %s", line);
    if (g_writer != nullptr)
    {
        g_writer(line);
    }
}

} // namespace Pelvane
