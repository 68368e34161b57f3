// The process-wide map from registered-variable names to their nodes.
//
// Names match exactly and case-sensitively. The registry holds one strong
// reference to each node. Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Memory/WeakPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/IRegisteredVarNode.h"

#include <map>

namespace Pelvane
{

class RegisteredVarRegistry
{
public:
    // Created on first use, destroyed at exit.
    static RegisteredVarRegistry& GetInstance();

    // Maps name to node; an earlier node under that name is released.
    void Register(const AsciiString& name, const SmartPtr<IRegisteredVarNode>& node);

    // Removes the name whatever node it maps to. Unknown names are ignored.
    void Unregister(const AsciiString& name);

    // Removes the name only while it still maps to node, so that an owner
    // whose variable has since been registered again by another owner does
    // not take the newer one away.
    void Unregister(const AsciiString& name, const IRegisteredVarNode* node);

    // When the name is registered, points out at its node and returns true;
    // otherwise returns false and leaves out as it was.
    bool Find(const AsciiString& name, WeakPtr<IRegisteredVarNode>& out) const;

    size_t GetCount() const { return nodes.size(); }

private:
    struct NameOrder
    {
        bool operator()(const AsciiString& a, const AsciiString& b) const { return AsciiString::Compare(a, b) < 0; }
    };

    RegisteredVarRegistry() = default;

    std::map<AsciiString, SmartPtr<IRegisteredVarNode>, NameOrder> nodes;
};

} // namespace Pelvane
