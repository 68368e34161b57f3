#include "IO/Files/FileMutex.h"

namespace Pelvane
{

Mutex& GetFileMutex()
{
    // Built on first use; the language makes that first use safe from any thread.
    static Mutex mutex;
    return mutex;
}

} // namespace Pelvane
