/*
 * Keeps the open loans as a linked stack, with the innermost in current. Loans must end in reverse
 * order of their start, as nested scopes do, and the lent document must outlive its loan, which
 * holds just a reference.
 */
#include "Services/Social/SharedSettingsDocument.h"

namespace Pelvane
{

namespace
{

SharedSettingsDocument* current = nullptr;

} // namespace

SharedSettingsDocument::SharedSettingsDocument(const char* documentPath, const TiXmlDocument& lent)
    : path(documentPath != nullptr ? documentPath : ""), document(lent), previous(current)
{
    current = this;
}

SharedSettingsDocument::~SharedSettingsDocument()
{
    current = previous;
}

const TiXmlDocument* SharedSettingsDocument::Find(const char* wanted)
{
    if (wanted == nullptr)
    {
        return nullptr;
    }
    // Searches from the innermost loan outwards, so a nested loan of the same path hides the outer
    // one.
    for (const SharedSettingsDocument* loan = current; loan != nullptr; loan = loan->previous)
    {
        if (loan->path == wanted)
        {
            return &loan->document;
        }
    }
    return nullptr;
}

} // namespace Pelvane
