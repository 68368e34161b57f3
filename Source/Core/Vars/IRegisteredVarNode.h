// The value node behind a registered variable: a named, typed value that one
// part of the program owns and others read by name.
//
// Nodes are reference-counted; the registry and the owner's handle each hold
// one reference, readers observe the node weakly. The interface's defaults
// make a node that ignores writes and reads as zero.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace Pelvane
{

// The type tags of registered variables.
enum RegisteredVarType : int32_t
{
    RegisteredVarTypeInt = 1,
    RegisteredVarTypeUInt = 2,
    RegisteredVarTypeFloat = 3,
    RegisteredVarTypeString = 4,
    RegisteredVarTypeBool = 5,
};

class IRegisteredVarNode : public virtual __ReferenceCounterData
{
public:
    ~IRegisteredVarNode() override = default;

    virtual int32_t GetType() const = 0;

    virtual void SetInt(const int&) {}
    virtual void SetUInt(const unsigned&) {}
    virtual void SetFloat(const float&) {}
    virtual void SetString(const AsciiString&) {}
    virtual void SetBool(const bool&) {}

    virtual int GetInt() const { return 0; }
    virtual unsigned GetUInt() const { return 0; }
    virtual float GetFloat() const { return 0.0f; }
    virtual AsciiString GetString() const { return AsciiString(); }
    virtual bool GetBool() const { return false; }

    virtual void* GetValuePointer() const { return nullptr; }
};

} // namespace Pelvane
