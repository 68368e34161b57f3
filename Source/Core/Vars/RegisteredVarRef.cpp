/*
 * Ties a name to a registry entry and forwards each typed read to the node found there. A read
 * locks the weak pointer for the length of its call and does not search; the lookup happens in
 * Resolve, which the constructor and SetName also run.
 */
#include "Core/Vars/RegisteredVarRef.h"

#include "Core/Vars/RegisteredVarRegistry.h"

namespace Pelvane
{

RegisteredVarRef::RegisteredVarRef(const AsciiString& varName) : name(varName)
{
    Resolve();
}

RegisteredVarRef::~RegisteredVarRef()
{
    node.Clear();
}

bool RegisteredVarRef::Resolve()
{
    // A live node ends the search here, so a replacement registered under the same name is not
    // noticed until the old node dies.
    if (!node.Expired())
    {
        return true;
    }
    return RegisteredVarRegistry::GetInstance().Find(name, node);
}

void RegisteredVarRef::SetName(const AsciiString& varName)
{
    // Without this, a live old node would make Resolve succeed under the new name.
    node.Clear();
    name = varName;
    Resolve();
}

int RegisteredVarRef::GetInt() const
{
    SmartPtr<IRegisteredVarNode> locked = node.Lock();
    return locked ? locked->GetInt() : 0;
}

unsigned RegisteredVarRef::GetUInt() const
{
    SmartPtr<IRegisteredVarNode> locked = node.Lock();
    return locked ? locked->GetUInt() : 0u;
}

float RegisteredVarRef::GetFloat() const
{
    SmartPtr<IRegisteredVarNode> locked = node.Lock();
    return locked ? locked->GetFloat() : 0.0f;
}

AsciiString RegisteredVarRef::GetString() const
{
    SmartPtr<IRegisteredVarNode> locked = node.Lock();
    return locked ? locked->GetString() : AsciiString();
}

bool RegisteredVarRef::GetBool() const
{
    SmartPtr<IRegisteredVarNode> locked = node.Lock();
    return locked ? locked->GetBool() : false;
}

} // namespace Pelvane
