#include "Game/Session/Core/Task.h"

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
    DeleteAll();
}

TaskList& TaskList::GetInstance()
{
    static TaskList instance;
    return instance;
}

void TaskList::Append(Task* task)
{
    if (task == nullptr || task->list != nullptr)
        return;
    task->list = this;
    task->prev = tail;
    task->next = nullptr;
    if (tail != nullptr)
        tail->next = task;
    else
        head = task;
    tail = task;
    ++count;
    // A walk whose current task left at the end of the list goes on with
    // what is appended now.
    for (Walk* walk = walks; walk != nullptr; walk = walk->outer)
    {
        if (walk->currentGone && walk->resume == nullptr)
            walk->resume = task;
    }
    task->OnStart();
}

void TaskList::Unlink(Task* task)
{
    for (Walk* walk = walks; walk != nullptr; walk = walk->outer)
    {
        if (walk->current == task && !walk->currentGone)
        {
            walk->currentGone = true;
            walk->resume = task->next;
        }
        else if (walk->currentGone && walk->resume == task)
        {
            walk->resume = task->next;
        }
    }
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

// Calls call(task) on every task from the front; call answers whether the
// task is to be dropped (unlinked) and then deleted. The next task is read
// only after the call returns.
template <typename Call>
void TaskList::WalkAll(Call call)
{
    Walk walk;
    walk.outer = walks;
    walks = &walk;
    walk.current = head;
    while (walk.current != nullptr)
    {
        Task* task = walk.current;
        walk.currentGone = false;
        walk.resume = nullptr;
        const int action = call(task);
        if (walk.currentGone)
        {
            // Someone else took the task out during its call: it is theirs.
            walk.current = walk.resume;
            continue;
        }
        walk.current = task->next;
        if (action != 0)
        {
            Unlink(task);
            if (action == 2)
                delete task;
            // Deleting it may have taken the next task out too.
            if (walk.currentGone)
                walk.current = walk.resume;
        }
    }
    walks = walk.outer;
}

void TaskList::Update(float dt)
{
    WalkAll([dt](Task* task) { return task->Update(dt) ? 0 : 2; });
}

void TaskList::Broadcast(int32_t arg)
{
    WalkAll([arg](Task* task) { return task->HandleEvent(arg) ? 2 : 0; });
}

void TaskList::DeleteAll()
{
    while (head != nullptr)
    {
        Task* task = head;
        Unlink(task);
        delete task;
    }
}
