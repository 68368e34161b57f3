/*
 * Turns a configured analytic event into one broker event, and remembers the latest creator built,
 * so that UnregisterFor can find it by its target and hand it to the factory.
 */
#include "Providers/Push/PushAnalyticBuilder.h"

#include "Providers/Push/PushService_Broker.h"

namespace Pelvane
{

namespace
{

// The creator registered now, so that a service going away takes its own
// and leaves a newer one alone.
AnalyticBuilderCreator_PushCustom* current = nullptr;

} // namespace

void AnalyticBuilder_PushCustom::Send(Event& event)
{
    AsciiString type;
    AsciiString name;
    for (IAnalyticParameter* parameter : parameters)
    {
        if (parameter == nullptr || !parameter->IsValid())
            continue;
        // The first non-empty value wins. A second "eventType" is read only if the first gave an
        // empty text, and "eventName" works alike. Parameters with other keys are passed over.
        if (type.IsEmpty() && parameter->GetKey() == AsciiString("eventType"))
            type = parameter->GetValue(event);
        else if (name.IsEmpty() && parameter->GetKey() == AsciiString("eventName"))
            name = parameter->GetValue(event);
    }
    if (target != nullptr)
        target->RegisterEvent(type, name);
}

AnalyticBuilderCreator_PushCustom::AnalyticBuilderCreator_PushCustom(PushService_Broker* target) : target(target)
{
    current = this;
}

AnalyticBuilderCreator_PushCustom::~AnalyticBuilderCreator_PushCustom()
{
    if (current == this)
        current = nullptr;
}

void AnalyticBuilderCreator_PushCustom::UnregisterFor(const PushService_Broker* target)
{
    if (current != nullptr && current->target == target)
        AnalyticBuilderFactory::UnregisterCreator(current);
}

} // namespace Pelvane
