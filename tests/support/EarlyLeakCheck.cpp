// Runs the leak check when the tests are done instead of at exit.
//
// At exit the GL driver winds down its threads while the leak checker stops
// the world, and under a busy parallel test run the checker's own tracer has
// been seen to crash there ("Tracer caught signal 11") after every test had
// passed. Checking once the tests have ended, with every thread idle, finds
// the same leaks; the checker then skips its exit-time run.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define PELVANE_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PELVANE_LEAK_CHECKER 1
#endif
#endif

#if defined(PELVANE_LEAK_CHECKER)
#include <sanitizer/lsan_interface.h>

namespace
{

class EarlyLeakCheck : public ::testing::Environment
{
public:
    void TearDown() override { __lsan_do_leak_check(); }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new EarlyLeakCheck);

} // namespace
#endif
