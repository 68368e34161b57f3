/*
 * Checks the key-value store kept as one JSON object in the save folder, with the scratch folder
 * and log of the shared fixture. Values change in memory and reach the disk with Save, so the
 * tests open a second store to see what was written. Saving depends on loading: a store may write
 * after a Load that succeeded, where a missing file counts as empty, and refuses while the last
 * Load failed or none was made. That keeps it from replacing contents it has not read.
 */
#include "IO/Saving/CloudKeyValueStoreFile.h"
#include "SaveFolderTest.h"

#include <gtest/gtest.h>

#include <json/json.h>

using namespace Pelvane;

namespace
{

// Identifies the mounted save folder by the hash of its name; 4 is the name's length without the
// closing zero.
const uint32_t SaveId = HashString("save", 4);

} // namespace

using CloudKeyValueStoreFileTest = SaveFolderTest;

TEST_F(CloudKeyValueStoreFileTest, ValuesSurviveASaveAndLoadOwnerOnly)
{
    CloudKeyValueStoreFile store(SaveId);
    ASSERT_TRUE(store.Load()); // no file yet: an empty store
    EXPECT_TRUE(store.GetValue("score").isNull());

    Json::Value logins(Json::objectValue);
    logins["device-a"]["tollamerId"] = "u1";
    store.SetValue("tollamerUserLoginInfo", logins);
    store.SetValue("score", 42);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(StatOf(CloudKeyValueStoreFile::FileName).st_mode & 0777, 0600u);

    CloudKeyValueStoreFile again(SaveId);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetValue("score").asInt(), 42);
    EXPECT_EQ(again.GetValue("tollamerUserLoginInfo")["device-a"]["tollamerId"].asString(), "u1");

    again.RemoveValue("score");
    ASSERT_TRUE(again.Save());
    CloudKeyValueStoreFile third(SaveId);
    ASSERT_TRUE(third.Load());
    EXPECT_TRUE(third.GetValue("score").isNull());
}

TEST_F(CloudKeyValueStoreFileTest, AFileThatIsNotAJsonObjectIsReportedAndKept)
{
    std::string deepObject = "{";
    for (int i = 0; i < 1500; ++i)
        deepObject += "\"a\":{";
    // The 5000-level case is well-formed JSON and fails through its depth alone. An exception from
    // the reader has to end as a false result, not leave Load.
    const std::string cases[] = {
        "{\"score\": 1",          // truncated
        "[1, 2]",                 // not an object
        "",                       // empty
        "{\"score\": 1} trailing", // junk after the object
        "{\"a\": 1, \"a\": 2}",    // a key twice
        // Nested past the reader's depth limit, which it reports by throwing.
        std::string(1001, '['),
        "{\"a\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
        deepObject,
    };
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text.substr(0, 40));
        WriteText(CloudKeyValueStoreFile::FileName, text);
        log->Clear();

        CloudKeyValueStoreFile store(SaveId);
        // Set before the load, to show that a failed Load does not empty the values in memory.
        store.SetValue("kept", "in memory");
        EXPECT_FALSE(store.Load());
        EXPECT_EQ(store.GetValue("kept").asString(), "in memory");
        EXPECT_NE(AllLines().find(CloudKeyValueStoreFile::FileName), std::string::npos) << AllLines();

        // Saving would lose what the file holds: refused, the file as it was.
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(ReadText(CloudKeyValueStoreFile::FileName), text);
    }
}

TEST_F(CloudKeyValueStoreFileTest, AStoreNeverLoadedDoesNotSaveOverTheFile)
{
    // The file is valid, so the refusal comes from the missing Load alone.
    WriteText(CloudKeyValueStoreFile::FileName, "{\"saved\": \"earlier\"}");
    CloudKeyValueStoreFile store(SaveId);
    store.SetValue("c", "d");
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(ReadText(CloudKeyValueStoreFile::FileName), "{\"saved\": \"earlier\"}");
}

TEST_F(CloudKeyValueStoreFileTest, ALoadThatSucceedsAgainAllowsSaving)
{
    WriteText(CloudKeyValueStoreFile::FileName, "{broken");
    CloudKeyValueStoreFile store(SaveId);
    EXPECT_FALSE(store.Load());
    // The refusal is not permanent: a good Load on the same object lifts it.
    WriteText(CloudKeyValueStoreFile::FileName, "{\"a\": \"b\"}");
    ASSERT_TRUE(store.Load());
    store.SetValue("c", "d");
    EXPECT_TRUE(store.Save());
}
