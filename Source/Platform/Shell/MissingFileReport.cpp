/*
 * Keeps the reported paths in one process-wide set behind a mutex; a null path counts as the empty
 * one.
 */
#include "Platform/Shell/MissingFileReport.h"

#include <mutex>
#include <set>
#include <string>

namespace Pelvane
{

bool IsFirstMissingFileReport(const char* path)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    return reported.insert(path != nullptr ? path : "").second;
}

} // namespace Pelvane
