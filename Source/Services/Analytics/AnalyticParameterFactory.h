// Makes analytic parameters by kind name ("Basic", "EventArg", "Json",
// "RegisteredVar"). The creators are made on first use and live until the
// program ends.
#pragma once

#include "Services/Analytics/IAnalyticParameter.h"

class TiXmlElement;

namespace Pelvane
{

class AnalyticParameterCreator
{
public:
    virtual ~AnalyticParameterCreator() = default;
    virtual const char* GetName() const = 0;
    // A new, empty parameter of the creator's kind.
    virtual IAnalyticParameter* Create() const = 0;
};

class AnalyticParameterFactory
{
public:
    // A new parameter of the kind, or null for a name that is no kind
    // (exact comparison).
    static IAnalyticParameter* Create(const char* kind);
    // A parameter made from a "param" element's "type" and loaded from it;
    // null when "type" is missing or names no kind.
    static IAnalyticParameter* Load(const TiXmlElement& element);
};

} // namespace Pelvane
