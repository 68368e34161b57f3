// Strict JSON parsing of outside text with a bound on its nesting.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace Pelvane
{

// Parses text as one strict JSON document (no comments, no trailing text)
// nested at most maxDepth deep. False with why (one line) when it does not
// parse or nests deeper; the reader throws rather than reports the depth, so
// this is the one place that catches it.
bool ParseJsonBounded(std::string_view text, int maxDepth, Json::Value& out, std::string& why);

} // namespace Pelvane
