// The task list: start after linking, deletion of finished tasks in the
// frame they finish, walks that see tasks added on the way, broadcasts that
// unlink and delete the tasks answering true.
#include "Game/Session/Core/Task.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// A task that writes what happens to it into a shared journal and runs an
// optional action inside its update or its event.
class JournalTask : public Task
{
public:
    JournalTask(std::vector<std::string>& journal, std::string name) : journal(journal), name(std::move(name)) {}
    ~JournalTask() override { journal.push_back(name + " deleted"); }

    void OnStart() override
    {
        journal.push_back(name + " start" + (GetList() != nullptr && GetList()->Contains(this) ? " listed" : ""));
    }
    bool Update(float) override
    {
        journal.push_back(name + " update");
        if (onUpdate)
            onUpdate();
        return keep;
    }
    bool HandleEvent(int32_t arg) override
    {
        journal.push_back(name + " event " + std::to_string(arg));
        return leaveOn == arg;
    }

    std::vector<std::string>& journal;
    std::string name;
    bool keep = true;
    int32_t leaveOn = -1;
    std::function<void()> onUpdate;
};

class TaskListTest : public testing::Test
{
protected:
    JournalTask* Make(const std::string& name) { return new JournalTask(journal, name); }

    std::vector<std::string> journal;
    TaskList list;
};

TEST_F(TaskListTest, AddStartsTheTaskOnceLinkedAndAnswersIt)
{
    JournalTask* a = Make("a");
    JournalTask* added = list.Add(a);
    EXPECT_EQ(added, a);
    EXPECT_EQ(journal, (std::vector<std::string>{"a start listed"}));
    EXPECT_TRUE(list.Contains(a));

    // A null task is skipped; a listed one is neither linked twice nor
    // started again.
    EXPECT_EQ(list.Add(static_cast<JournalTask*>(nullptr)), nullptr);
    EXPECT_EQ(list.Add(a), a);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(TaskListTest, FinishedTaskIsDeletedInItsFrameAndNeverUpdatedAgain)
{
    list.Add(Make("a"));
    JournalTask* b = list.Add(Make("b"));
    list.Add(Make("c"));
    b->keep = false;
    journal.clear();

    list.Update(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a update", "b update", "b deleted", "c update"}));
    EXPECT_EQ(list.GetCount(), 2u);

    journal.clear();
    list.Update(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a update", "c update"}));
}

TEST_F(TaskListTest, TaskAddedDuringTheWalkRunsInIt)
{
    // Added by the last task in the update where it finishes.
    list.Add(Make("a"));
    JournalTask* b = list.Add(Make("b"));
    JournalTask* late = nullptr;
    b->onUpdate = [&] { late = list.Add(Make("late")); };
    b->keep = false;
    journal.clear();
    list.Update(0.016f);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a update", "b update", "late start listed", "b deleted", "late update"}));

    // Added by the last task, which stays.
    ASSERT_NE(late, nullptr);
    late->onUpdate = [&] {
        late->onUpdate = nullptr;
        list.Add(Make("later"));
    };
    journal.clear();
    list.Update(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a update", "late update", "later start listed", "later update"}));
    EXPECT_EQ(list.GetCount(), 3u);
}

TEST_F(TaskListTest, TasksRemovedOrDeletedByOthersDuringTheWalkAreSkipped)
{
    JournalTask* a = list.Add(Make("a"));
    JournalTask* b = list.Add(Make("b"));
    JournalTask* c = list.Add(Make("c"));
    // a takes b out (b is a's now) and deletes c; the walk ends cleanly.
    a->onUpdate = [&] {
        list.Remove(b);
        delete c;
    };
    journal.clear();
    list.Update(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a update", "c deleted"}));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_FALSE(list.Contains(b));
    delete b;
}

// A finished task that owns the next one and deletes it with itself.
class OwningTask : public JournalTask
{
public:
    using JournalTask::JournalTask;
    ~OwningTask() override { delete owned; }
    Task* owned = nullptr;
};

TEST_F(TaskListTest, ATaskDeletedWithAFinishedOneIsNotVisited)
{
    auto* a = new OwningTask(journal, "a");
    list.Add(a);
    JournalTask* b = list.Add(Make("b"));
    list.Add(Make("c"));
    a->owned = b;
    a->keep = false;
    journal.clear();
    list.Update(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a update", "b deleted", "a deleted", "c update"}));
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(TaskListTest, BroadcastUnlinksAndDeletesThoseAnsweringTrue)
{
    JournalTask* a = list.Add(Make("a"));
    JournalTask* b = list.Add(Make("b"));
    JournalTask* c = list.Add(Make("c"));
    b->leaveOn = 3;
    journal.clear();

    // Nobody answers 2: the list stays as it is.
    list.Broadcast(2);
    EXPECT_EQ(list.GetCount(), 3u);

    journal.clear();
    list.Broadcast(3);
    // b is deleted before the walk goes on to c.
    EXPECT_EQ(journal, (std::vector<std::string>{"a event 3", "b event 3", "b deleted", "c event 3"}));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(list.Contains(a));
    EXPECT_TRUE(list.Contains(c));
}

TEST_F(TaskListTest, RemoveUnlinksOnlyTasksOfThisList)
{
    JournalTask* a = list.Add(Make("a"));
    JournalTask* stranger = Make("stranger");
    TaskList other;
    JournalTask* elsewhere = other.Add(Make("elsewhere"));
    journal.clear();

    list.Remove(stranger);  // never listed
    list.Remove(elsewhere); // in another list
    list.Remove(nullptr);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(other.Contains(elsewhere));

    list.Remove(a);
    list.Remove(a); // absent by now
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(journal.empty()); // nothing was deleted
    // Added again, a is started again.
    list.Add(a);
    EXPECT_EQ(journal, (std::vector<std::string>{"a start listed"}));
    delete stranger;
}

TEST_F(TaskListTest, DeleteAllDeletesEveryTaskInOrder)
{
    list.Add(Make("a"));
    list.Add(Make("b"));
    list.Add(Make("c"));
    journal.clear();
    list.DeleteAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"a deleted", "b deleted", "c deleted"}));
    EXPECT_EQ(list.GetCount(), 0u);
    list.Update(0.016f);
    EXPECT_EQ(journal.size(), 3u);
}

} // namespace
