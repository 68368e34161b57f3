// Finds the most recent online-service login that another device recorded in
// the cloud key-value store, under "tollamerUserLoginInfo": a dictionary from
// device identifier to a dictionary of "tollamerId", "timestamp", "service"
// and "deviceName" texts.
//
// One object for the process, made on first use. It owns one login record,
// which each read that finds a login overwrites: a pointer it handed out stays
// valid until exit and always shows the latest login found. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"
#include "IO/Saving/LoginRecord.h"

#include <string>

namespace Pelvane
{

class CloudKeyValueStoreFile;

class AppleICloudHelper
{
public:
    static constexpr const char* LoginInfoKey = "tollamerUserLoginInfo";

    using Completion = Delegate1<void, LoginRecord*>;
    // Answers this device's identifier in out, or false when it has none.
    using DeviceIdSource = Delegate1<bool, AsciiString&>;

    static AppleICloudHelper& GetInstance();

    // Called with each latest login of another device that UpdateKVStoreItems finds.
    void SetCompletion(const Completion& done) { completion = done; }
    // The device layer installs where this device's identifier comes from.
    void SetDeviceIdSource(const DeviceIdSource& source) { deviceIdSource = source; }

    // This device's identifier; false when it has none.
    bool GetCurrentDeviceId(AsciiString& out) const;
    // Now, as "yyyy-MM-dd HH:mm:ss" in UTC: the form of the stored timestamps.
    static std::string GetCurrentUTCTime();

    // The latest login in store when another device made it, else null. The
    // record is the helper's one record, overwritten by the next read that
    // finds a login.
    LoginRecord* ReadLatestLogin(const CloudKeyValueStoreFile& store);
    // Reads the latest login and, when there is one, calls the completion.
    void UpdateKVStoreItems(const CloudKeyValueStoreFile& store);

    // The login the last successful read found (empty before the first).
    const LoginRecord& GetLatestRecord() const { return latest; }

    AppleICloudHelper(const AppleICloudHelper&) = delete;
    AppleICloudHelper& operator=(const AppleICloudHelper&) = delete;

private:
    AppleICloudHelper() = default;

    Completion completion;
    DeviceIdSource deviceIdSource;
    LoginRecord latest;
};

} // namespace Pelvane
