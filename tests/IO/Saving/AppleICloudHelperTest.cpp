/*
 * The tests put login dictionaries, keyed by device, into a key-value store and check which login
 * the helper reports. A login counts only when it is the latest of all and belongs to another
 * device. The helper is a single shared instance, so the fixture gives it a fixed device
 * identifier and a completion that collects records, and takes both away afterwards.
 */
#include "Core/Time/Clock.h"
#include "IO/Saving/AppleICloudHelper.h"
#include "IO/Saving/CloudKeyValueStoreFile.h"

#include <gtest/gtest.h>

#include <json/json.h>

using namespace Pelvane;

namespace
{

// Returning true says that the identifier is known; out carries it.
bool ThisDeviceIsB(AsciiString& out)
{
    out = "device-b";
    return true;
}

// Holds the helper's own pointers, not copies, so a collected record shows whatever the helper
// last wrote to it.
std::vector<LoginRecord*>& Delivered()
{
    static std::vector<LoginRecord*> delivered;
    return delivered;
}

void Deliver(LoginRecord* record)
{
    Delivered().push_back(record);
}

Json::Value Login(const char* tollamerId, const char* timestamp)
{
    Json::Value entry(Json::objectValue);
    entry["tollamerId"] = tollamerId;
    entry["timestamp"] = timestamp;
    entry["service"] = "gc";
    entry["deviceName"] = std::string("phone of ") + tollamerId;
    return entry;
}

class AppleICloudHelperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        helper.SetDeviceIdSource(AppleICloudHelper::DeviceIdSource(&ThisDeviceIsB));
        helper.SetCompletion(AppleICloudHelper::Completion(&Deliver));
        Delivered().clear();
    }
    void TearDown() override
    {
        // The helper outlives the fixture, so empty functions are set to keep this identity and
        // completion out of later tests.
        helper.SetDeviceIdSource(AppleICloudHelper::DeviceIdSource());
        helper.SetCompletion(AppleICloudHelper::Completion());
    }

    void SetLogins(const Json::Value& logins) { store.SetValue(AppleICloudHelper::LoginInfoKey, logins); }

    AppleICloudHelper& helper = AppleICloudHelper::GetInstance();
    CloudKeyValueStoreFile store{0};
};

} // namespace

TEST_F(AppleICloudHelperTest, TheLaterLoginOfAnotherDeviceIsReported)
{
    Json::Value logins(Json::objectValue);
    logins["device-a"] = Login("u1", "2013-01-03 09:00:00");
    logins["device-b"] = Login("u2", "2013-01-02 10:00:00");
    // Its month and day are the highest, but its year is the earliest, so it must lose.
    logins["device-c"] = Login("u3", "2012-12-31 23:59:59");
    SetLogins(logins);

    helper.UpdateKVStoreItems(store);
    ASSERT_EQ(Delivered().size(), 1u);
    const LoginRecord& record = *Delivered()[0];
    EXPECT_EQ(record.deviceId, "device-a");
    EXPECT_EQ(record.tollamerId, "u1");
    EXPECT_EQ(record.deviceName, "phone of u1");
    EXPECT_EQ(record.service, "gc");
    EXPECT_EQ(record.timestamp, "2013-01-03 09:00:00");
    // The completion gets the helper's own record, not a copy.
    EXPECT_EQ(&helper.GetLatestRecord(), Delivered()[0]);
}

// The store is read again whenever it changes: the helper keeps one record,
// not one per read, and a record handed out earlier shows the latest login.
TEST_F(AppleICloudHelperTest, ReadsReuseOneRecordThatShowsTheLatestLogin)
{
    Json::Value logins(Json::objectValue);
    logins["device-a"] = Login("u1", "2013-01-03 09:00:00");
    SetLogins(logins);
    LoginRecord* first = helper.ReadLatestLogin(store);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tollamerId, "u1");

    for (int i = 0; i < 100; ++i)
    {
        logins["device-c"] = Login(("u" + std::to_string(i + 2)).c_str(), "2014-01-01 00:00:00");
        SetLogins(logins);
        // The pointer must stay the same while its contents change on each round; the last one, i
        // = 99, leaves "u101".
        ASSERT_EQ(helper.ReadLatestLogin(store), first);
    }
    EXPECT_EQ(first->deviceId, "device-c");
    EXPECT_EQ(first->tollamerId, "u101");
    EXPECT_EQ(first->deviceName, "phone of u101");

    // A read that finds no login of another device leaves the record alone.
    logins["device-b"] = Login("u0", "2015-01-01 00:00:00");
    SetLogins(logins);
    EXPECT_EQ(helper.ReadLatestLogin(store), nullptr);
    EXPECT_EQ(first->tollamerId, "u101");
}

TEST_F(AppleICloudHelperTest, NoRecordWhenTheLatestLoginIsThisDevicesOrUnknown)
{
    Json::Value logins(Json::objectValue);
    logins["device-a"] = Login("u1", "2013-01-02 10:00:00");
    logins["device-b"] = Login("u2", "2013-01-03 09:00:00");
    SetLogins(logins);
    // The older login of device-a is not offered in place of this device's newer one.
    EXPECT_EQ(helper.ReadLatestLogin(store), nullptr);

    // Without an identifier for this device nothing can be told apart.
    helper.SetDeviceIdSource(AppleICloudHelper::DeviceIdSource());
    // This makes device-a the latest, so a null result can come only from the absent device
    // identifier.
    logins["device-a"]["timestamp"] = "2014-01-01 00:00:00";
    SetLogins(logins);
    EXPECT_EQ(helper.ReadLatestLogin(store), nullptr);
    helper.UpdateKVStoreItems(store);
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(AppleICloudHelperTest, EntriesOtherDevicesCannotHaveWrittenAreSkipped)
{
    Json::Value list(Json::arrayValue);
    list.append(1);
    const Json::Value notDictionaries[] = {Json::Value(), Json::Value("text"), list, Json::Value(7)};
    for (const Json::Value& odd : notDictionaries)
    {
        SCOPED_TRACE(odd.toStyledString());
        Json::Value logins(Json::objectValue);
        // Json::Value keeps object keys sorted, so this entry is met before device-a. The reader
        // has to pass over it and go on, not stop there.
        logins["aaa-first"] = odd;
        logins["device-a"] = Login("u1", "2013-01-01 00:00:00");
        logins["device-a"]["service"] = 5; // not a text: read as ""
        SetLogins(logins);
        LoginRecord* record = helper.ReadLatestLogin(store);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->deviceId, "device-a");
        EXPECT_EQ(record->service, "");
    }
    // The whole value may also be of the wrong kind, or absent as below; both read as no login.
    store.SetValue(AppleICloudHelper::LoginInfoKey, "not a dictionary");
    EXPECT_EQ(helper.ReadLatestLogin(store), nullptr);
    store.RemoveValue(AppleICloudHelper::LoginInfoKey);
    EXPECT_EQ(helper.ReadLatestLogin(store), nullptr);
}

TEST(AppleICloudHelperTime, CurrentTimeIsTheStoredTimestampForm)
{
    // The fixed clock makes the result exact: 1357203600 is two days and nine hours after the
    // start of 2013 in UTC. The earlier source is put back at the end because the setting is
    // shared.
    const CalendarSource previous = SetCalendarSource([]() -> int64_t { return 1357203600; });
    EXPECT_EQ(AppleICloudHelper::GetCurrentUTCTime(), "2013-01-03 09:00:00");
    SetCalendarSource(previous);
}
