/*
 * Tasks form a doubly linked list whose passes keep the next task in a shared cursor, so that a
 * callback can remove tasks without breaking the walk. Update deletes the tasks that are done,
 * while Broadcast only unlinks them.
 */
#include "Game/Session/Task.h"

Task::~Task()
{
    if (list != nullptr)
        list->Remove(this);
}

bool Task::Update(float)
{
    return true;
}

bool Task::HandleEvent(int32_t)
{
    return false;
}

TaskList::~TaskList()
{
    Clear();
}

TaskList& TaskList::GetInstance()
{
    static TaskList instance;
    return instance;
}

bool TaskList::Add(Task* task)
{
    if (task == nullptr || task->list != nullptr)
        return false;
    task->list = this;
    task->prev = tail;
    task->next = nullptr;
    if (tail != nullptr)
        tail->next = task;
    else
        head = task;
    tail = task;
    ++count;
    task->OnStart();
    return true;
}

void TaskList::Unlink(Task* task)
{
    // Without this step, a callback that removes the next task would leave the pass pointing at an
    // unlisted one.
    if (cursor == task)
        cursor = task->next;
    if (task->prev != nullptr)
        task->prev->next = task->next;
    else
        head = task->next;
    if (task->next != nullptr)
        task->next->prev = task->prev;
    else
        tail = task->prev;
    task->next = task->prev = nullptr;
    task->list = nullptr;
    --count;
}

void TaskList::Remove(Task* task)
{
    if (Contains(task))
        Unlink(task);
}

void TaskList::Update(float dt)
{
    // A nested pass (a task updating the list) would share the cursor.
    Task* const outer = cursor;
    for (Task* task = head; task != nullptr; task = cursor)
    {
        // A task appended while the last one runs waits for the next pass, because the cursor is
        // already null.
        cursor = task->next;
        if (!task->Update(dt) && task->list == this)
        {
            Unlink(task);
            delete task;
        }
    }
    cursor = outer;
}

void TaskList::Broadcast(int32_t arg)
{
    Task* const outer = cursor;
    for (Task* task = head; task != nullptr; task = cursor)
    {
        cursor = task->next;
        if (task->HandleEvent(arg) && task->list == this)
            Unlink(task);
    }
    cursor = outer;
}

void TaskList::Clear()
{
    while (head != nullptr)
    {
        Task* task = head;
        // Unlinking first moves head on and clears task->list, so the destructor does not call
        // Remove again.
        Unlink(task);
        delete task;
    }
}
