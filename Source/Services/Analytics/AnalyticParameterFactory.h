// Makes analytic parameters by kind name ("Basic", "EventArg", "Json",
// "RegisteredVar", and the kinds a game registers). The creators are made on
// first use and live until the program ends.
#pragma once

#include "Services/Analytics/IAnalyticParameter.h"

#include <memory>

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
    // Adds a kind of the game's own under the creator's name, in place of an
    // earlier creator of that name (the engine's four included). Null is
    // ignored.
    static void RegisterCreator(std::unique_ptr<AnalyticParameterCreator> creator);
};

} // namespace Pelvane
