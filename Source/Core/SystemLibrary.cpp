/*
 * Loads a shared library with dlopen and looks up its symbols, logging what fails.
 */
#include "Core/SystemLibrary.h"

#include "Core/Log.h"

#include <dlfcn.h>

namespace Pelvane
{

bool SystemLibrary::Open(const char* name, const char* failing)
{
    // Only the pointers are kept for Lookup's message, so both strings must outlive this object.
    soname = name;
    consequence = failing;
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        PELVANE_LOG_ERROR("%s could not be loaded (%s); %s", name, dlerror(), failing);
        return false;
    }
    return true;
}

void* SystemLibrary::Lookup(const char* name)
{
    // Passed to dlsym, a null handle could search the program's own symbols instead.
    if (handle == nullptr)
        return nullptr;
    void* found = dlsym(handle, name);
    if (found == nullptr)
        PELVANE_LOG_ERROR("%s has no %s (a version older than the one the game was built with); %s", soname, name,
                          consequence);
    return found;
}

} // namespace Pelvane
