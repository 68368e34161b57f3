// The four parameter kinds of the analytic triggers, named in a "param"
// element's "type":
//   "Basic"         "key", "value": the value text; valid when both are set.
//   "EventArg"      "key", "arg": the event's parameter "arg" as text (empty
//                   when the event lacks it); valid when both are set.
//   "Json"          "key" and nested "param" elements: a compact JSON object
//                   of the nested parameters that are valid and not empty,
//                   as string members, then a line feed ("null" and a line
//                   feed when none qualifies); valid when the key is set and
//                   every nested parameter is valid.
//   "RegisteredVar" "key", "value" (a registered variable's name), "mod": the
//                   variable as text, or with a "mod" other than 0 its integer
//                   value modulo "mod" (sign of the value); valid when the key
//                   is set and the variable resolves.
#pragma once

#include "Core/Vars/RegisteredVarRef.h"
#include "Services/Analytics/AnalyticParameterList.h"
#include "Services/Analytics/IAnalyticParameter.h"

#include <cstdint>

namespace Pelvane
{

// What every kind shares: the key, read from "key".
class AnalyticParameterBase : public IAnalyticParameter
{
public:
    const AsciiString& GetKey() const override { return key; }

protected:
    void LoadKey(const TiXmlElement& element);
    // Whether the other parameter may hand its values to this one.
    bool Accepts(const IAnalyticParameter& other) const;

    AsciiString key;
};

class AnalyticParameter_Basic final : public AnalyticParameterBase
{
public:
    static constexpr const char* kName = "Basic";

    void Load(const TiXmlElement& element) override;
    IAnalyticParameter* Clone() const override { return new AnalyticParameter_Basic(*this); }
    void Override(const IAnalyticParameter& other) override;
    bool IsValid() const override { return !key.IsEmpty() && !value.IsEmpty(); }
    AsciiString GetValue(const Event& event) const override;
    const char* GetKindName() const override { return kName; }

private:
    AsciiString value;
};

class AnalyticParameter_EventArg final : public AnalyticParameterBase
{
public:
    static constexpr const char* kName = "EventArg";

    void Load(const TiXmlElement& element) override;
    IAnalyticParameter* Clone() const override { return new AnalyticParameter_EventArg(*this); }
    void Override(const IAnalyticParameter& other) override;
    bool IsValid() const override { return !key.IsEmpty() && !arg.IsEmpty(); }
    AsciiString GetValue(const Event& event) const override;
    const char* GetKindName() const override { return kName; }

private:
    AsciiString arg;
};

class AnalyticParameter_Json final : public AnalyticParameterBase
{
public:
    static constexpr const char* kName = "Json";

    void Load(const TiXmlElement& element) override;
    IAnalyticParameter* Clone() const override { return new AnalyticParameter_Json(*this); }
    void Override(const IAnalyticParameter& other) override;
    bool IsValid() const override;
    AsciiString GetValue(const Event& event) const override;
    const char* GetKindName() const override { return kName; }

    const AnalyticParameterList& GetMembers() const { return members; }

private:
    AnalyticParameterList members;
};

class AnalyticParameter_RegisteredVar final : public AnalyticParameterBase
{
public:
    static constexpr const char* kName = "RegisteredVar";

    AnalyticParameter_RegisteredVar() = default;
    AnalyticParameter_RegisteredVar(const AnalyticParameter_RegisteredVar& other);

    void Load(const TiXmlElement& element) override;
    IAnalyticParameter* Clone() const override { return new AnalyticParameter_RegisteredVar(*this); }
    void Override(const IAnalyticParameter& other) override;
    bool IsValid() const override;
    AsciiString GetValue(const Event& event) const override;
    const char* GetKindName() const override { return kName; }

    // The remainder of value by divisor with the sign of value, worked out in
    // 64 bits so that the lowest int over -1 gives 0; divisor is not 0.
    static int Remainder(int value, int divisor);

private:
    // The variable is found lazily, also from const reads.
    mutable RegisteredVarRef variable;
    int32_t mod = 0;
};

} // namespace Pelvane
