// One configured field of an analytic request: a key and a way to produce
// its text for an event (from the configuration, from the event or from a
// registered variable). The four kinds are in AnalyticParameters.h; the
// factory that makes them by their "type" names is AnalyticParameterFactory.
#pragma once

#include "Core/Strings/AsciiString.h"

class TiXmlElement;

namespace Pelvane
{

class Event;

class IAnalyticParameter
{
public:
    virtual ~IAnalyticParameter() = default;

    // Reads the kind's attributes (and nested parameters) from a "param"
    // element.
    virtual void Load(const TiXmlElement& element) = 0;
    // A new parameter of the same kind holding copies of every value.
    virtual IAnalyticParameter* Clone() const = 0;
    // Takes over the other's values when it has the same key (exact
    // comparison) and is of the same kind; otherwise nothing.
    virtual void Override(const IAnalyticParameter& other) = 0;
    virtual bool IsValid() const = 0;
    virtual const AsciiString& GetKey() const = 0;
    virtual AsciiString GetValue(const Event& event) const = 0;
    // The kind's "type" name; Override uses it to refuse a parameter of
    // another kind.
    virtual const char* GetKindName() const = 0;
};

} // namespace Pelvane
