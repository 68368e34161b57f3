// A view of one TXT record of a DNS reply; the record must outlive the view.
#pragma once

#include "Network/DnsMessage.h"

#include <string>

namespace Pelvane
{

class DnsTxtRecord
{
public:
    void SetRecord(const DnsResourceRecord* newRecord) { record = newRecord; }

    // out = the record's first character string. False, with out empty,
    // when there is no record or its data is shorter than its length byte.
    bool GetText(std::string& out) const;

private:
    const DnsResourceRecord* record = nullptr;
};

} // namespace Pelvane
