/*
 * Cuts GLSL text into lines and each line into at most four words, then appends a ShaderVariable
 * for a line that opens with attribute or uniform. Nothing carries over between lines, so a
 * declaration has to fit on one.
 */
#include "Render/Device/ShaderDeclarationScanner.h"

#include <cstring>
#include <string_view>

namespace Pelvane
{

namespace
{

bool IsSeparator(char c)
{
    // ';' ends a declaration; '[' starts an array size, which is dropped.
    return c == ' ' || c == '\t' || c == '[' || c == ';' || c == '\r';
}

bool IsPrecision(std::string_view word)
{
    return word == "mediump" || word == "lowp" || word == "highp";
}

void ScanLine(std::string_view line, std::vector<ShaderVariable>& out)
{
    // Four words cover qualifier, precision, type and name. "uniform vec4 bones[8];" gives
    // uniform, vec4, bones, 8, and the 8 is never read as a name.
    std::string_view tokens[4];
    size_t count = 0;
    size_t i = 0;
    while (i < line.size() && count < 4)
    {
        while (i < line.size() && IsSeparator(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        if (i > start)
            tokens[count++] = line.substr(start, i - start);
    }
    if (count < 3)
        return;

    const bool attribute = tokens[0] == "attribute";
    if (!attribute && tokens[0] != "uniform")
        return;

    std::string_view type = tokens[1];
    std::string_view name = tokens[2];
    // Without a fourth word there would be no name after the precision, so the second and third
    // words stand.
    if (IsPrecision(tokens[1]) && count > 3)
    {
        type = tokens[2];
        name = tokens[3];
    }

    ShaderVariable variable;
    variable.type.Assign(type.data(), static_cast<unsigned>(type.size()));
    variable.name.Assign(name.data(), static_cast<unsigned>(name.size()));
    variable.attribute = attribute;
    out.push_back(std::move(variable));
}

} // namespace

void ScanShaderDeclarations(const char* text, size_t length, std::vector<ShaderVariable>& out)
{
    size_t start = 0;
    while (start < length)
    {
        const void* feed = std::memchr(text + start, '\n', length - start);
        const size_t end = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - text) : length;
        ScanLine(std::string_view(text + start, end - start), out);
        // Steps over the line feed; with none left, end equals length and the loop stops.
        start = end + 1;
    }
}

} // namespace Pelvane
