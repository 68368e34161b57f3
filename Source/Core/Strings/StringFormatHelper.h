// Helpers of the {n} placeholder formatter: converting printf formats to the
// placeholder form, and appending argument texts.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

namespace StringFormatHelper
{

// Writes the {n} form of a printf format into out (replacing its contents)
// and returns the number of arguments the format consumes.
uint32_t ConvertPrintfFormat(const char* format, std::string& out);

// Appends length bytes of text; a null text appends "<NULL>".
void AppendString(AsciiString& out, const char* text, uint32_t length);

struct UnsignedFormatter
{
    static void Append(AsciiString& out, uint32_t value);
};

template <typename T>
struct IntFormatter
{
    template <typename S>
    static void Append(S& out, T value);
};

template <>
template <>
void IntFormatter<int>::Append<AsciiString>(AsciiString& out, int value);

} // namespace StringFormatHelper

// The debug text sink that formatted log messages are passed to. Does nothing.
void LogOutput(const char* text);

} // namespace Pelvane
