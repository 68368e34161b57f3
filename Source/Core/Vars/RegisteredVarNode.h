// The one implementation of IRegisteredVarNode: a type tag and a heap copy
// of the value.
//
// A getter converts the stored value to the type asked for, by the tag, with
// the conversions that readers of registered variables rely on (see
// RegisteredVarRef). A setter accepts only the node's own type: a write of
// another type is refused and logged, since it would mean two parts of the
// program disagree on what the variable is.
#pragma once

#include "Core/Vars/IRegisteredVarNode.h"

namespace Pelvane
{

class RegisteredVarNode final : public IRegisteredVarNode
{
public:
    explicit RegisteredVarNode(int value);
    explicit RegisteredVarNode(unsigned value);
    explicit RegisteredVarNode(float value);
    explicit RegisteredVarNode(const AsciiString& value);
    explicit RegisteredVarNode(bool value);
    ~RegisteredVarNode() override;

    RegisteredVarNode(const RegisteredVarNode&) = delete;
    RegisteredVarNode& operator=(const RegisteredVarNode&) = delete;

    int32_t GetType() const override { return type; }

    void SetInt(const int& v) override;
    void SetUInt(const unsigned& v) override;
    void SetFloat(const float& v) override;
    void SetString(const AsciiString& v) override;
    void SetBool(const bool& v) override;

    int GetInt() const override;
    unsigned GetUInt() const override;
    float GetFloat() const override;
    AsciiString GetString() const override;
    bool GetBool() const override;

    void* GetValuePointer() const override { return value; }

private:
    // False (and logged) when the node does not hold a value of type wanted.
    bool Accepts(int32_t wanted) const;

    int32_t type;
    void* value;
};

} // namespace Pelvane
