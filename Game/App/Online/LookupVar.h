// The game's own analytic parameter kind "LookupVar": a key and one of four
// game values by name ("value" of its "param" element):
//   "STARFRUIT_BALANCE"  the starfruit in the wallet, in decimal;
//   "TOTAL_ITEMS"        the number of items not locked, in decimal;
//   "PARVELLE_ITEMS"     the merchandise basket as compact JSON, product id
//                        -> quantity;
//   "DEEPLINKING_PARAMS" the launch parameters as compact JSON.
// A node is valid once its key is set and a known name was read; an unknown
// name leaves the value as it was.
#pragma once

#include "Services/Analytics/AnalyticParameters.h"

#include <cstdint>

class LookupVar final : public Pelvane::AnalyticParameterBase
{
public:
    static constexpr const char* kName = "LookupVar";
    static constexpr int32_t kNoValue = -1;
    static constexpr int32_t kValueCount = 4;

    void Load(const TiXmlElement& element) override;
    Pelvane::IAnalyticParameter* Clone() const override { return new LookupVar(*this); }
    void Override(const Pelvane::IAnalyticParameter& other) override;
    bool IsValid() const override { return !key.IsEmpty() && index >= 0 && index < kValueCount; }
    Pelvane::AsciiString GetValue(const Pelvane::Event& event) const override;
    const char* GetKindName() const override { return kName; }

    int32_t GetIndex() const { return index; }
    // The index of a value name, or kNoValue.
    static int32_t FindValue(const char* name);

private:
    int32_t index = kNoValue;
};

// Adds "LookupVar" to the analytic parameter kinds (again does no harm);
// before the service providers read their triggers.
void RegisterLookupVar();
