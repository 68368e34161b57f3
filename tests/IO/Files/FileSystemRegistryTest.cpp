/*
 * Checks in which order the registry asks its mounted file systems, and how ids, priorities and
 * repeated mounts change that. The file systems are in-memory stand-alone ones that append their
 * name to a list shared by the whole fixture, so one vector shows the order of queries across all
 * of them. The registry is a single instance that outlives each test, so the fixture empties it
 * before and after.
 */
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// An in-memory file system that notes every query it is asked.
class MemoryFileSystem : public IFileSystem
{
public:
    // The log is borrowed and may be null, in which case nothing is noted. When given, it must
    // outlive the file system.
    MemoryFileSystem(std::string fsName, std::vector<std::string>* queryLog) : name(std::move(fsName)), log(queryLog) {}

    // Public so that a test can add files after mounting.
    std::map<std::string, std::string> files;

    bool Exists(const char* path) override
    {
        Note();
        return files.count(path) != 0;
    }
    // A missing file gives InvalidFileSize rather than 0, which keeps it apart from an empty file.
    uint32_t GetFileSize(const char* path) override
    {
        Note();
        auto found = files.find(path);
        return found == files.end() ? InvalidFileSize : uint32_t(found->second.size());
    }
    // With a null pointer it allocates the block by new[] and hands it to the caller through
    // ownsData; otherwise it fills the caller's own block. A missing file leaves all three outputs
    // untouched.
    bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData) override
    {
        Note();
        auto found = files.find(path);
        if (found == files.end())
            return false;
        // Has to be decided before the allocation below, because after it the pointer is no longer
        // null and the two cases look alike.
        ownsData = data == nullptr;
        if (data == nullptr)
            data = new uint8_t[found->second.size()];
        size = uint32_t(found->second.size());
        std::memcpy(data, found->second.data(), size);
        return true;
    }
    // Notes the query and then finds nothing, so a registry looking for a stream goes on to the
    // next file system.
    IFileStream* Open(const char*, uint32_t) override
    {
        Note();
        return nullptr;
    }
    bool Delete(const char*) override { return false; }

private:
    void Note()
    {
        if (log != nullptr)
            log->push_back(name);
    }

    std::string name;
    std::vector<std::string>* log;
};

class FileSystemRegistryTest : public testing::Test
{
protected:
    void SetUp() override { FileSystemRegistry::GetInstance().UnmountAll(); }
    void TearDown() override { FileSystemRegistry::GetInstance().UnmountAll(); }

    // Mounts an in-memory file system that logs into this fixture's list. Tests use the returned
    // pointer to add files or compare results, and do not delete it.
    MemoryFileSystem* MountMemory(const char* name, uint32_t id, int32_t priority)
    {
        auto* fs = new MemoryFileSystem(name, &queries);
        FileSystemRegistry::GetInstance().Mount(fs, id, priority);
        return fs;
    }

    // Still alive when TearDown unmounts everything, so the pointers the file systems hold to it
    // stay valid for as long as they are mounted.
    std::vector<std::string> queries;
};

} // namespace

// B leads with priority 2 and D comes last with 0. A and C share 1 and keep the order in which
// they were mounted. The file is missing everywhere, so the walk reaches all four.
TEST_F(FileSystemRegistryTest, ConsultsByDescendingPriorityThenMountOrder)
{
    MountMemory("A", 0, 1);
    MountMemory("B", 0, 2);
    MountMemory("C", 0, 1);
    MountMemory("D", 0, 0);
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    EXPECT_FALSE(registry.Exists("missing"));
    EXPECT_EQ(queries, (std::vector<std::string>{"B", "A", "C", "D"}));

    queries.clear();
    EXPECT_EQ(registry.OpenStream("missing", FileModeRead), nullptr);
    EXPECT_EQ(registry.GetFileSize("missing"), InvalidFileSize);
    // Two full walks, one for the open and one for the size, each in the same order.
    EXPECT_EQ(queries, (std::vector<std::string>{"B", "A", "C", "D", "B", "A", "C", "D"}));
}

TEST_F(FileSystemRegistryTest, HigherPriorityWinsUnlessAnIdIsGiven)
{
    // An id is the hash of a name, and the second argument is the name's length without its
    // terminator.
    const uint32_t lowId = HashString("low", 3);
    const uint32_t highId = HashString("high", 4);
    MemoryFileSystem* low = MountMemory("low", lowId, 1);
    MemoryFileSystem* high = MountMemory("high", highId, 2);
    low->files["x.txt"] = "from low";
    high->files["x.txt"] = "from high!";

    File fromAny("x.txt");
    ASSERT_TRUE(fromAny.Load());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromAny.GetData()), fromAny.GetSize()), "from high!");

    File fromLow("x.txt", FileModeRead, lowId);
    ASSERT_TRUE(fromLow.Load());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromLow.GetData()), fromLow.GetSize()), "from low");
    // "from low" has 8 characters and "from high!" has 10, so the size also tells which file
    // system answered.
    EXPECT_EQ(File::GetFileSize("x.txt", lowId), 8u);

    // The walk stops at the first answer.
    queries.clear();
    EXPECT_TRUE(File::Exists("x.txt"));
    EXPECT_EQ(queries, std::vector<std::string>{"high"});
    // No mounted file system has this id, so the file is not found although both hold it.
    EXPECT_FALSE(File::Exists("x.txt", 12345));
}

TEST_F(FileSystemRegistryTest, FindUnmountAndRemount)
{
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    registry.Mount(nullptr, 7, 5); // ignored
    MemoryFileSystem* back = MountMemory("back", 7, 0);
    MemoryFileSystem* front = MountMemory("front", 7, 3);
    // Both carry id 7. The one with the higher priority is returned, although it was mounted
    // later.
    EXPECT_EQ(registry.Find(7), front);
    EXPECT_EQ(registry.Find(8), nullptr);

    registry.Unmount(front);
    EXPECT_EQ(registry.Find(7), back);
    ASSERT_EQ(registry.GetMounted().size(), 1u);

    // Lives on the stack and was never handed over, so the registry must neither remove anything
    // nor touch this object's lifetime.
    MemoryFileSystem stranger("stranger", nullptr);
    registry.Unmount(&stranger); // not mounted: nothing happens
    EXPECT_EQ(registry.GetMounted().size(), 1u);

    // Mounting again moves the file system rather than listing it twice.
    MemoryFileSystem* other = MountMemory("other", 9, 1);
    // Raises the priority from 0 to 2, which puts it ahead of the one at 1. The count stays at 2.
    registry.Mount(back, 7, 2);
    ASSERT_EQ(registry.GetMounted().size(), 2u);
    EXPECT_EQ(registry.GetMounted()[0], back);
    EXPECT_EQ(registry.GetMounted()[1], other);
    char out[8];
    // MemoryFileSystem does not override anything for user folders, so no mounted file system can
    // supply a path and the call fails.
    EXPECT_FALSE(registry.GetUserFolderPath(out, "save", true));
}
