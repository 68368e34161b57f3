// The menus' lines for the game trace: the flying coins ("coins COUNT
// PERCOIN" per launch, "coin VALUE" per arrival), the results counters and
// the top bar's starfruit ("counter NAME VALUE" whenever one shows a new
// value). The application installs the writer while its trace runs;
// without one nothing is written.
// Main thread only.
#pragma once

#include <string>

using MenusTraceWriter = void (*)(const char* line);

// Installs the writer (null: none); returns the previous one.
MenusTraceWriter SetMenusTraceWriter(MenusTraceWriter writer);
// Hands the line to the writer, if any.
void WriteMenusTrace(const std::string& line);
