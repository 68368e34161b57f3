// The GL driver (Mesa, loaded through SDL) keeps allocations for the
// process's lifetime, and its stacks cannot be told apart from ours with the
// fast unwinder (the slow one deadlocks inside the driver's threads). Leak
// checking is therefore off for the programs that open a GL context; address
// and undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
