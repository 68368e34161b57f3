// Finds the uniform and attribute declarations in GLSL source text, so that a
// program knows the names it can bind without asking GL for each one.
//
// The scan is line-based and forgiving: a line it does not understand is
// skipped. Each declaration is "uniform"/"attribute", an optional precision
// word, a type and a name; an array size after the name is dropped.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pelvane
{

// One declaration found in a program's source.
struct ShaderVariable
{
    AsciiString type;       // as written: "vec4", "sampler2D"
    AsciiString name;
    int32_t location = -1;  // -1 until the program is linked and bound
    bool attribute = false; // false for a uniform
};

// Appends the declarations of text (length bytes, NUL not needed) to out in
// the order they appear. The last line counts even without a line feed.
void ScanShaderDeclarations(const char* text, size_t length, std::vector<ShaderVariable>& out);

} // namespace Pelvane
