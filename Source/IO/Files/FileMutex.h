// The file module's lock: held around every read of a shared archive handle,
// which is not safe to use from two threads at once.
#pragma once

#include "Core/Threads/Mutex.h"

namespace Pelvane
{

// The one recursive mutex of the file module.
Mutex& GetFileMutex();

} // namespace Pelvane
