// Small named texts kept on the device, in the save folder (the serialised
// local users are kept under the name "LocalUsers").
#pragma once

#include "Core/Strings/AsciiString.h"

namespace Pelvane
{

class LocalKeyStore
{
public:
    // The text stored under name. False, and out unchanged, when there is
    // none (a missing or empty file).
    static bool Read(const char* name, AsciiString& out);

    // Stores text under name when nothing is stored yet or the stored text
    // is expected, the text the caller last wrote: a text that someone else
    // changed meanwhile is kept, and the answer is false.
    static bool Write(const char* name, const char* text, const char* expected);
};

} // namespace Pelvane
