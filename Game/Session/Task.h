// The game's controllers and the list that runs them once a frame.
//
// A Task is added to a TaskList, which calls its OnStart at once, its Update
// every frame (a task answering false is unlinked and deleted) and its
// HandleEvent on broadcasts (a task answering true is unlinked, not deleted:
// whoever broadcast owns it from then on). Tasks may add, remove or delete
// tasks of the same list from inside these calls. Main thread only.
#pragma once

#include <cstdint>

class TaskList;

class Task
{
public:
    Task() = default;
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void OnStart() {}
    // True keeps the task in its list.
    virtual bool Update(float dt);
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    // True takes the task out of its list (without deleting it).
    virtual bool HandleEvent(int32_t arg);

    // The list holding the task, or null.
    TaskList* GetList() const { return list; }

private:
    friend class TaskList;
    TaskList* list = nullptr;
    Task* next = nullptr;
    Task* prev = nullptr;
};

class TaskList
{
public:
    TaskList() = default;
    // Deletes every task still listed.
    ~TaskList();
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // The game's list, run by the game task's update.
    static TaskList& GetInstance();

    // Appends the task and calls its OnStart. A null task, or one listed
    // already (here or elsewhere), is refused.
    bool Add(Task* task);
    // Updates every task in order; those answering false are deleted.
    void Update(float dt);
    // Calls every task's HandleEvent; those answering true are unlinked.
    void Broadcast(int32_t arg);
    // Unlinks the task without deleting it; nothing when it is not listed here.
    void Remove(Task* task);
    // Deletes every listed task.
    void Clear();

    bool Contains(const Task* task) const { return task != nullptr && task->list == this; }
    uint32_t GetCount() const { return count; }

private:
    void Unlink(Task* task);

    Task* head = nullptr;
    Task* tail = nullptr;
    uint32_t count = 0;
    // The task after the one being called, kept valid across removals.
    Task* cursor = nullptr;
};
