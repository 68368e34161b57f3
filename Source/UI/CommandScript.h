// The script of a component event or an animation: the lines it runs on
// behalf of its owner. Scripts have no lines yet: running one reaches its end
// at once.
#pragma once

#include <cstdint>

namespace KestUI
{

class Component;

class CommandScript
{
public:
    CommandScript() = default;
    explicit CommandScript(Component* scriptOwner) : owner(scriptOwner) {}
    virtual ~CommandScript() = default;

    CommandScript(const CommandScript&) = default;
    CommandScript& operator=(const CommandScript&) = default;

    // 1 when the last line was passed, 0 when the script stopped.
    virtual int32_t Run() { return 1; }

    Component* GetOwner() const { return owner; }
    void SetOwner(Component* scriptOwner) { owner = scriptOwner; }

private:
    Component* owner = nullptr;
};

} // namespace KestUI
