// The engine's log message formatter: a printf-style format filled with text
// arguments through numbered placeholders.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <initializer_list>

namespace Pelvane
{

// Rewrites the format's conversions as "{0}", "{1}", ... (see
// StringFormatHelper::ConvertPrintfFormat), then writes it into out (replacing
// its contents) with each placeholder "{n}", n from 0 to 11, replaced by
// argument n; a larger n, or an n with no argument, leaves the placeholder as
// it stands, and a brace that opens no placeholder is copied. A null argument
// is written "<NULL>". The result is passed to LogOutput.
void StringFormat(const char* format, AsciiString& out, std::initializer_list<const char*> arguments = {});

} // namespace Pelvane
