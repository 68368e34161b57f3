// A shared library of the system opened when it is first needed rather than
// with the program: a start that never needs it does not pay for loading it
// and every library it brings.
//
// The name is a fixed soname ("libcurl.so.4"), found where the dynamic
// loader looks for the program's own libraries: never a path from outside
// input. The library stays loaded until the program ends, so the functions
// found in it never go stale.
#pragma once

namespace Pelvane
{

class SystemLibrary
{
public:
    // Opens soname, every symbol bound at once; false, the cause logged with
    // what fails for want of it (consequence), when it cannot be loaded.
    bool Open(const char* soname, const char* consequence);

    // Points function at the library's symbol name; false, the cause logged,
    // when the library has none (an older version than the build's).
    template <typename Function>
    bool Find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(Lookup(name));
        return function != nullptr;
    }

private:
    void* Lookup(const char* name);

    void* handle = nullptr;
    const char* soname = "";
    const char* consequence = "";
};

} // namespace Pelvane
