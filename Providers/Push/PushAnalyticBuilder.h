// The analytic builder kind "PushCustom": a configured event becomes a broker
// event of the push service, its parameter "eventType" as the event type
// and "eventName" as the label (empty when a parameter is missing).
#pragma once

#include "Services/Analytics/AnalyticBuilder.h"

#include <vector>

namespace Pelvane
{

class PushService_Broker;

class AnalyticBuilder_PushCustom : public AnalyticBuilder
{
public:
    explicit AnalyticBuilder_PushCustom(PushService_Broker* target) : target(target) {}

    void Send(Event& event) override;
    void AddParameter(IAnalyticParameter* parameter) override { parameters.push_back(parameter); }

private:
    PushService_Broker* target;
    std::vector<IAnalyticParameter*> parameters;
};

// Registered by the push service while it lives, naming it as the target.
class AnalyticBuilderCreator_PushCustom : public AnalyticBuilderCreator
{
public:
    static constexpr const char* kName = "PushCustom";

    explicit AnalyticBuilderCreator_PushCustom(PushService_Broker* target);
    ~AnalyticBuilderCreator_PushCustom() override;

    const char* GetName() const override { return kName; }
    AnalyticBuilder* Create() override { return new AnalyticBuilder_PushCustom(target); }

    // Removes the registered creator when it names this target.
    static void UnregisterFor(const PushService_Broker* target);

private:
    PushService_Broker* target;
};

} // namespace Pelvane
