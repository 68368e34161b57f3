// Every test program that opens a GL context links this file.
//
// Mesa's drivers (loaded through SDL) keep a few allocations for the life of
// the process and are unloaded at exit, so the leak checker would blame them
// on an unknown module. The driver libraries are pinned before main (so they
// stay mapped and their frames keep their names) and leaks whose allocation
// comes from them are left out. Every other leak is still reported.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n"
           "leak:kms_swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libEGL_mesa.so\n"
           "leak:libEGL.so\n"
           "leak:libGLESv2.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libSDL2\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libdbus\n";
}

namespace
{

__attribute__((constructor)) void PinDriverLibraries()
{
    static const char* const libraries[] = {
        "libEGL.so.1",
        "libEGL_mesa.so.0",
        "libglapi.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
    };
    for (const char* library : libraries)
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE); // a missing one is fine
}

} // namespace
