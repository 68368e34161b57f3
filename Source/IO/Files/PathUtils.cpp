/*
 * Cuts path text into components, joins them again, and creates or deletes items on disk. Most of
 * the text functions share one route: SplitOnSlashes breaks the path at either slash, the list is
 * edited, and JoinPathComponents puts it back together with '/'. SplitPath instead scans the raw
 * text from its end and records only offsets. CreateDirectories and RemoveItem work on the host's
 * disk and report failure through their result, without throwing filesystem errors.
 */
#include "IO/Files/PathUtils.h"

#include "Core/Log.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace Pelvane
{

namespace
{

// Tried in this order, as the splitter tries separators in the order given.
const AsciiString PathSeparators[2] = {AsciiString("\\"), AsciiString("/")};

void SplitOnSlashes(std::vector<AsciiString>& out, const AsciiString& path)
{
    SplitPathComponents(out, path, PathSeparators, 2, false);
}

} // namespace

void SplitPathComponents(std::vector<AsciiString>& out, const AsciiString& path,
                         const AsciiString* separators, uint32_t separatorCount, bool keepEmpty)
{
    const char* text = path.CStr();
    const uint32_t length = path.Length();
    uint32_t start = 0; // first byte of the current component
    uint32_t i = 0;
    // An empty path counts as ended, so with keepEmpty it gives one empty component instead of
    // none.
    bool endedWithSeparator = length == 0;
    while (i < length)
    {
        uint32_t matched = 0;
        for (uint32_t s = 0; s < separatorCount; ++s)
        {
            const uint32_t n = separators[s].Length();
            // An empty separator is passed over: it would match everywhere with length 0 and hide
            // the ones after it. The length test keeps memcmp inside the text.
            if (n > 0 && n <= length - i && std::memcmp(text + i, separators[s].CStr(), n) == 0)
            {
                matched = n;
                break;
            }
        }
        if (matched == 0)
        {
            ++i;
            endedWithSeparator = false;
            continue;
        }
        // For "a//b" split at "/", the second slash finds i equal to start: keepEmpty gives a, "",
        // b, otherwise a, b.
        if (i > start || keepEmpty)
            out.emplace_back(text + start, i - start);
        i += matched;
        start = i;
        endedWithSeparator = true;
    }
    if (length > start)
        out.emplace_back(text + start, length - start);
    else if (keepEmpty && endedWithSeparator)
        out.emplace_back();
}

AsciiString JoinPathComponents(const std::vector<AsciiString>& components, uint32_t first, uint32_t count)
{
    AsciiString out;
    for (uint32_t i = first; i < first + count && i < components.size(); ++i)
    {
        if (i > first)
            out.AppendChar('/');
        out.Append(components[i]);
    }
    return out;
}

AsciiString NormalisePath(const AsciiString& path)
{
    std::vector<AsciiString> parts;
    SplitOnSlashes(parts, path);
    std::vector<AsciiString> kept;
    kept.reserve(parts.size());
    for (const AsciiString& part : parts)
    {
        if (part == ".")
            continue;
        // A ".." with nothing left to cancel is kept, so "a/../../b" becomes "../b": the first
        // removes a, the second stays.
        if (part == ".." && !kept.empty() && !(kept.back() == ".."))
        {
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    return JoinPathComponents(kept, 0, uint32_t(kept.size()));
}

AsciiString CombinePaths(const AsciiString& a, const AsciiString& b)
{
    AsciiString joined(a);
    joined.AppendChar('/');
    joined.Append(b);
    return NormalisePath(joined);
}

AsciiString GetParentFolder(const AsciiString& path)
{
    std::vector<AsciiString> parts;
    SplitOnSlashes(parts, path);
    if (parts.size() < 2)
        return AsciiString();
    return JoinPathComponents(parts, 0, uint32_t(parts.size() - 1));
}

SplitPath::SplitPath(const AsciiString& text) : path(text)
{
    const char* p = text.CStr();
    const int32_t length = int32_t(text.Length());
    nameStart = 0;
    extensionDot = length;
    if (length == 0)
        return;
    // The first dot from the end starts the extension, unless a slash comes first:
    // "dir/name.tar.gz" gives extensionDot 12 and nameStart 4, while "a.b/c" has no extension.
    int32_t i = length - 1;
    for (; i >= 0; --i)
    {
        if (p[i] == '/' || p[i] == '\\')
        {
            nameStart = i + 1;
            return;
        }
        if (p[i] == '.')
            break;
    }
    if (i < 0)
        return;
    extensionDot = i;
    for (--i; i >= 0; --i)
    {
        if (p[i] == '/' || p[i] == '\\')
        {
            nameStart = i + 1;
            return;
        }
    }
}

bool CreateDirectories(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Success is judged by what is on disk, so a folder that already existed counts too.
    if (std::filesystem::is_directory(path, error))
        return true;
    PELVANE_LOG_ERROR("Could not create the folder %s: %s", path, error.message().c_str());
    return false;
}

bool RemoveItem(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::error_code error;
    const std::uintmax_t removed = std::filesystem::remove_all(path, error);
    // A missing path is no error to remove_all, which then returns 0; the count makes that case
    // false.
    return !error && removed > 0;
}

} // namespace Pelvane
