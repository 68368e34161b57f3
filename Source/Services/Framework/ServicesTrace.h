// One line for the program's trace from the online services ("dialog
// mandatory", "services offline"). The program installs the writer; without
// one the lines only go to the log.
#pragma once

namespace Pelvane
{

using ServicesTraceWriter = void (*)(const char* line);

// Installs the writer (null: none); returns the previous one.
ServicesTraceWriter SetServicesTraceWriter(ServicesTraceWriter writer);
// Logs the line and hands it to the writer.
void WriteServicesTrace(const char* line);

} // namespace Pelvane
