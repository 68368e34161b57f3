// Every test program that opens a GL context links this file.
//
// Mesa's drivers (loaded through SDL) keep a few allocations for the life of
// the process and are unloaded at exit, so the leak checker would blame them
// on an unknown module. The driver libraries are pinned before main (so they
// stay mapped and their frames keep their names) and leaks whose allocation
// comes from them are left out. Every other leak is still reported.
//
// The runtime's hook on dynamic TLS lookups is switched off too. The GL
// drivers are loaded with dlopen, so their thread-local blocks are allocated
// at run time; the hook mistakes some of those blocks for an old C library's
// layout (it goes by the block's offset within its page) and records a range
// that is not mapped. The leak checker's tracer then faults while scanning it
// ("Tracer caught signal 11", after every test has passed), which happens by
// chance, more often on a busy machine. Without the hook those blocks are not
// scanned; what the drivers keep there is theirs and left out above anyway.
#include <dlfcn.h>

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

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
           // Its per-display records of X extensions, kept while the
           // display is open (the web view's toolkit never closes it).
           "leak:libXext\n"
           "leak:libxcb\n"
           "leak:libdbus\n"
           // The web view's toolkit keeps its types, settings and display
           // for the process's life.
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libglib-2\n"
           "leak:libgobject-2\n"
           "leak:libgio-2\n"
           "leak:libwebkit2gtk-4\n"
           "leak:libjavascriptcoregtk-4\n"
           "leak:libfontconfig\n"
           "leak:libpango\n"
           "leak:libcairo\n"
           "leak:libatk\n"
           "leak:libharfbuzz\n";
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
