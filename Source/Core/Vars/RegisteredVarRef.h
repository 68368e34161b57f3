// A reader's reference to a registered variable, by name.
//
// The reference finds the variable lazily and observes it weakly, so it never
// keeps a variable alive after its owner has withdrawn it. Rule: call Resolve
// before a typed read and read only when it succeeds; otherwise use a default
// of your own. A read without a live variable answers the type's zero value.
#pragma once

#include "Core/Memory/WeakPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/IRegisteredVarNode.h"

namespace Pelvane
{

class RegisteredVarRef
{
public:
    RegisteredVarRef() = default;
    explicit RegisteredVarRef(const AsciiString& varName);
    ~RegisteredVarRef();

    // True while the variable found earlier lives; otherwise looks the name up
    // again and answers whether it is registered now.
    bool Resolve();

    // Forgets the variable found so far, takes the new name and resolves it.
    void SetName(const AsciiString& varName);

    const AsciiString& GetName() const { return name; }

    // A hook for readers whose Resolve failed, called before they fall back
    // to their own default.
    void OnResolveFailed() {}

    // Reads converted from the variable's own type.
    int GetInt() const;
    unsigned GetUInt() const;
    float GetFloat() const;
    AsciiString GetString() const;
    bool GetBool() const;

private:
    AsciiString name;
    WeakPtr<IRegisteredVarNode> node;
};

} // namespace Pelvane
