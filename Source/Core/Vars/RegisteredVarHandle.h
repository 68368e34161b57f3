// The owner's handle of a registered variable: creating it publishes a value
// under a name, destroying it withdraws that value.
//
// T is one of int, unsigned, float, AsciiString and bool. When two handles
// publish one name, the later one is what readers find; destroying either
// handle withdraws only its own value, never the other's.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarNode.h"
#include "Core/Vars/RegisteredVarRegistry.h"

#include <type_traits>

namespace Pelvane
{

template <typename T>
class RegisteredVarHandle
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned> || std::is_same_v<T, float> ||
                      std::is_same_v<T, AsciiString> || std::is_same_v<T, bool>,
                  "registered variables are int, unsigned, float, AsciiString or bool");

public:
    RegisteredVarHandle() = default;
    RegisteredVarHandle(const AsciiString& varName, const T& initial) { Init(varName, initial); }
    ~RegisteredVarHandle() { Destroy(); }

    RegisteredVarHandle(const RegisteredVarHandle&) = delete;
    RegisteredVarHandle& operator=(const RegisteredVarHandle&) = delete;

    // Publishes a new value under varName. A handle that already publishes
    // one withdraws it first.
    void Init(const AsciiString& varName, const T& initial)
    {
        Destroy();
        name = varName;
        node = new RegisteredVarNode(initial);
        RegisteredVarRegistry::GetInstance().Register(name, node);
    }

    // Withdraws this handle's value. Readers that hold a lock keep the node
    // alive until they let go; every later Resolve fails.
    void Destroy()
    {
        if (node)
        {
            RegisteredVarRegistry::GetInstance().Unregister(name, node.Get());
            node.Clear();
        }
    }

    bool IsRegistered() const { return static_cast<bool>(node); }
    const AsciiString& GetName() const { return name; }

    // The value; T's zero value before Init and after Destroy.
    T Get() const
    {
        if (!node)
        {
            return T();
        }
        if constexpr (std::is_same_v<T, int>)
        {
            return node->GetInt();
        }
        else if constexpr (std::is_same_v<T, unsigned>)
        {
            return node->GetUInt();
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            return node->GetFloat();
        }
        else if constexpr (std::is_same_v<T, AsciiString>)
        {
            return node->GetString();
        }
        else
        {
            return node->GetBool();
        }
    }

    // Does nothing before Init and after Destroy.
    void Set(const T& v)
    {
        if (!node)
        {
            return;
        }
        if constexpr (std::is_same_v<T, int>)
        {
            node->SetInt(v);
        }
        else if constexpr (std::is_same_v<T, unsigned>)
        {
            node->SetUInt(v);
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            node->SetFloat(v);
        }
        else if constexpr (std::is_same_v<T, AsciiString>)
        {
            node->SetString(v);
        }
        else
        {
            node->SetBool(v);
        }
    }

private:
    AsciiString name;
    SmartPtr<IRegisteredVarNode> node;
};

} // namespace Pelvane
