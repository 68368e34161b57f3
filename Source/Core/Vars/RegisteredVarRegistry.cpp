/*
 * Keeps the strong references behind name lookups and hands them out as weak ones, so dropping an
 * entry can end a node's life while readers still refer to it.
 */
#include "Core/Vars/RegisteredVarRegistry.h"

namespace Pelvane
{

RegisteredVarRegistry& RegisteredVarRegistry::GetInstance()
{
    static RegisteredVarRegistry instance;
    return instance;
}

void RegisteredVarRegistry::Register(const AsciiString& name, const SmartPtr<IRegisteredVarNode>& node)
{
    nodes[name] = node;
}

void RegisteredVarRegistry::Unregister(const AsciiString& name)
{
    nodes.erase(name);
}

void RegisteredVarRegistry::Unregister(const AsciiString& name, const IRegisteredVarNode* node)
{
    auto it = nodes.find(name);
    // Only addresses are compared; the node passed in is not touched.
    if (it != nodes.end() && it->second.Get() == node)
    {
        nodes.erase(it);
    }
}

bool RegisteredVarRegistry::Find(const AsciiString& name, WeakPtr<IRegisteredVarNode>& out) const
{
    auto it = nodes.find(name);
    if (it == nodes.end())
    {
        return false;
    }
    out = it->second;
    return true;
}

} // namespace Pelvane
