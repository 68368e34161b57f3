// Attribute reading and number text of the consumables' files and saved
// state, independent of the C locale: decimals through from_chars and
// to_chars, never through the locale's separator.
#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

namespace ConsumableXml
{

// A leading whole number, held at the ends of the int32 range; absent or not
// a number leaves value alone. True when a number was read.
bool ReadInt(const TiXmlElement& element, const char* name, int32_t& value);
// A leading decimal; absent or not a number leaves value alone. True when a
// number was read (which may be infinite or not a number).
bool ReadFloat(const TiXmlElement& element, const char* name, float& value);
// value with six decimals ("%f" in the C locale).
std::string FormatFloat(float value);

} // namespace ConsumableXml
