// Path functions shared by the file layer and the loaders.
//
// Both '/' and '\\' separate components; results are always joined with '/'.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

// Where the file name and its extension start in a path: SplitPath(path).
// The extension is [extensionDot, end), the bare name [nameStart,
// extensionDot); a leading dot of a file name counts as its extension's dot.
struct SplitPath
{
    SplitPath() = default;
    explicit SplitPath(const AsciiString& path);

    int32_t nameStart = 0;    // index just after the last '/' or '\\'
    int32_t extensionDot = 0; // index of the extension's '.', or the length when there is none
    AsciiString path;
};

// The components of path between separators (each separator a string, tried
// in the order given). With keepEmpty, runs of separators give empty
// components; without it no component is ever empty.
void SplitPathComponents(std::vector<AsciiString>& out, const AsciiString& path,
                         const AsciiString* separators, uint32_t separatorCount, bool keepEmpty);

// Components first .. first + count - 1 joined with '/'.
AsciiString JoinPathComponents(const std::vector<AsciiString>& components, uint32_t first, uint32_t count);

// "." dropped and ".." cancelling the previous component; leading ".." kept.
// The result never starts or ends with a separator.
AsciiString NormalisePath(const AsciiString& path);

// NormalisePath(a + "/" + b).
AsciiString CombinePaths(const AsciiString& a, const AsciiString& b);

// All components but the last; empty when the path has fewer than two.
AsciiString GetParentFolder(const AsciiString& path);

// Creates the folder and every missing parent. True when it exists afterwards.
bool CreateDirectories(const char* path);

// Removes a file or a whole folder with its contents.
bool RemoveItem(const char* path);

} // namespace Pelvane
