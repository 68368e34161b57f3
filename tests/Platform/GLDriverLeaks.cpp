// The GL driver (Mesa, loaded through SDL) keeps allocations for the
// process's lifetime; they are not ours to free. Full unwinding lets the
// leak checker see that they come from the driver's loaders and skip them,
// while leaks of our own still fail the run.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL2\n"
           "leak:libGLdispatch\n"
           "leak:libEGL\n"
           "leak:libGLX\n"
           "leak:libgallium\n"
           "leak:__pthread_once_slow\n";
}
