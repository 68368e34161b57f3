/*
 * Takes the text out of a TXT record's raw data, where a length byte precedes the characters.
 */
#include "Network/DnsTxtRecord.h"

namespace Pelvane
{

bool DnsTxtRecord::GetText(std::string& out) const
{
    out.clear();
    if (record == nullptr || record->data.empty())
    {
        return false;
    }
    const size_t length = static_cast<uint8_t>(record->data[0]);
    // Data 3 a b fails, as only two bytes follow the length; a length of 0 succeeds with empty
    // text.
    if (record->data.size() - 1 < length)
    {
        return false;
    }
    out.assign(record->data, 1, length);
    return true;
}

} // namespace Pelvane
