// The driver's extension names, split at spaces and tabs, sorted in the
// engine's string order and searched by binary search with exact equality.
// The process-wide list is read from the GL context on first use.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <vector>

namespace Pelvane
{

class GlExtensionList
{
public:
    explicit GlExtensionList(const char* extensions);

    // Built from glGetString(GL_EXTENSIONS) on first use; needs a current
    // context.
    static const GlExtensionList& GetInstance();

    bool Contains(const char* name) const;
    size_t GetCount() const { return names.size(); }

private:
    std::vector<AsciiString> names;
};

} // namespace Pelvane
