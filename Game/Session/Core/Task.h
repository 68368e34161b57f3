// The game's controllers and the list that runs them once a frame.
//
// A Task is added to a TaskList, which calls its OnStart once it is linked,
// its Update every frame (a task answering false is unlinked and deleted in
// that frame) and its HandleEvent on broadcasts (a task answering true is
// unlinked and deleted too, so a task owned elsewhere never answers true).
// Draw and Clear are hooks the list never calls; tasks that need them give
// them bodies and their owners call them.
//
// The list keeps tasks in insertion order and owns none of them, except
// that Update, Broadcast and DeleteAll delete the tasks they drop. A walk
// reads the next task after each call returns, so a task added during a
// walk is visited in that same walk; tasks may add, remove or delete other
// tasks of the list from inside these calls, but a task never removes or
// deletes itself from inside its own Update (it answers false instead).
// Deleting a listed task unlinks it first. Main thread only.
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

    // Called by TaskList::Add once the task is in the list.
    virtual void OnStart() {}
    // dt in seconds. True keeps the task in its list.
    virtual bool Update(float dt);
    virtual void Draw() {}
    virtual void Clear() {}
    // True takes the task out of its list and deletes it.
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

    // Appends the task, calls its OnStart and answers the same pointer, so a
    // creator writes the result straight into its own field. A null task is
    // skipped; a task listed already (here or elsewhere) stays where it is
    // and is not started again.
    template <typename T>
    T* Add(T* task)
    {
        Append(task);
        return task;
    }
    // Updates every task from the front; those answering false are unlinked
    // and deleted at once, never updated again.
    void Update(float dt);
    // Calls every task's HandleEvent from the front; those answering true
    // are unlinked and deleted at once.
    void Broadcast(int32_t arg);
    // Unlinks the task without deleting it or undoing its start; nothing
    // when it is not listed here.
    void Remove(Task* task);
    // Unlinks and deletes the first task until the list is empty.
    void DeleteAll();

    bool Contains(const Task* task) const { return task != nullptr && task->list == this; }
    uint32_t GetCount() const { return count; }

private:
    // One walk in progress (walks nest when a task updates or broadcasts
    // from inside a call). When the task being called leaves the list,
    // resume holds the task the walk goes on with.
    struct Walk
    {
        Task* current = nullptr;
        Task* resume = nullptr;
        bool currentGone = false;
        Walk* outer = nullptr;
    };
    template <typename Call>
    void WalkAll(Call call);

    void Append(Task* task);
    void Unlink(Task* task);

    Task* head = nullptr;
    Task* tail = nullptr;
    uint32_t count = 0;
    Walk* walks = nullptr;
};
