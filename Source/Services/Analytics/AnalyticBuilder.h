// The builders that turn one game event into one analytics or push-broker
// request. A service that reports events registers a creator per builder
// kind ("type" of a "builder" element) with AnalyticBuilderFactory; a trigger
// makes a builder per run, hands it the configured parameters, lets it send
// and deletes it.
#pragma once

#include "Services/Analytics/IAnalyticParameter.h"

#include <memory>

namespace Pelvane
{

class Event;

class AnalyticBuilder
{
public:
    virtual ~AnalyticBuilder() = default;
    // Builds and sends the request for the event from the parameters added.
    virtual void Send(Event& event) = 0;
    // The parameter stays the trigger's; it is valid for this run only.
    virtual void AddParameter(IAnalyticParameter* parameter) = 0;
};

class AnalyticBuilderCreator
{
public:
    virtual ~AnalyticBuilderCreator() = default;
    // The builder kind the creator makes.
    virtual const char* GetName() const = 0;
    // A new builder, which the caller owns.
    virtual AnalyticBuilder* Create() = 0;
};

// The creators by kind name. Static; it lives until the program ends.
class AnalyticBuilderFactory
{
public:
    // Takes the creator and stores it under its name, in place of (and
    // deleting) an earlier creator of that name. Null is ignored.
    static void RegisterCreator(std::unique_ptr<AnalyticBuilderCreator> creator);
    // Deletes the creator of the name, but only when it is this one, so that
    // a service going away leaves a newer registration alone.
    static void UnregisterCreator(const AnalyticBuilderCreator* creator);
    // A new builder of the kind (exact comparison), or null when no creator
    // has that name.
    static AnalyticBuilder* Create(const char* kind);
    static bool HasCreator(const char* kind);
};

} // namespace Pelvane
