/*
 * Cuts the driver's extension string into names once and sorts them, so that Contains can search
 * by halves; sort and search must share Less.
 */
#include "Image/GlExtensionList.h"

#include "Render/Device/GLES2.h"

#include <algorithm>

namespace Pelvane
{

namespace
{
bool Less(const AsciiString& a, const AsciiString& b)
{
    return AsciiString::Compare(a, b) < 0;
}
} // namespace

GlExtensionList::GlExtensionList(const char* extensions)
{
    const char* p = extensions != nullptr ? extensions : "";
    while (*p != '\0')
    {
        while (*p == ' ' || *p == '\t')
        {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t')
        {
            ++p;
        }
        // Blanks at the end of the string leave nothing between start and p, and no empty name is
        // stored.
        if (p > start)
        {
            AsciiString name;
            name.Append(start, static_cast<uint32_t>(p - start));
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), Less);
}

const GlExtensionList& GlExtensionList::GetInstance()
{
    // The first call decides for the whole process: if glGetString returns null then, the list
    // stays empty.
    static const GlExtensionList instance(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    return instance;
}

bool GlExtensionList::Contains(const char* name) const
{
    const AsciiString wanted(name);
    auto found = std::lower_bound(names.begin(), names.end(), wanted, Less);
    // lower_bound gives the first name not less than the wanted one, possibly a longer name that
    // begins with it, hence the test for equality.
    return found != names.end() && *found == wanted;
}

} // namespace Pelvane
