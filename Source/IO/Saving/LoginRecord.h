// One online-service login recorded by a device in the cloud key-value store.
#pragma once

#include <string>

namespace Pelvane
{

struct LoginRecord
{
    std::string deviceId;
    std::string deviceName;
    std::string tollamerId;
    std::string service;
    std::string timestamp; // "yyyy-MM-dd HH:mm:ss", UTC
};

} // namespace Pelvane
