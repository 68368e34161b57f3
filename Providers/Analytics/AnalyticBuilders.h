// The two builder kinds of the analytics provider's triggers: a custom event
// ("AnalyticsCustom") and a revenue event ("AnalyticsRevenue"). A builder
// finds the analytics service of Provider_Analytics among the members of the
// game's "IAnalyticsService" aggregate when it is made, reads its named
// parameters for the event and makes one request; without the service it
// sends nothing.
//
// Parameter names: "eventName", "value", "level", "subType1", "subType2",
// "subType3", "transactionType" and "additionalData". A missing parameter is
// an absent pair. "additionalData" must be a JSON text (at most 64 deep);
// anything else gives no "data" pair.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Analytics/AnalyticBuilder.h"

#include <map>

namespace Json
{
class Value;
}

namespace Pelvane
{

class AnalyticsService_Rest;

class AnalyticBuilder_AnalyticsBase : public AnalyticBuilder
{
public:
    AnalyticBuilder_AnalyticsBase();
    void AddParameter(IAnalyticParameter* parameter) override;

protected:
    // The parameter's text for the event; empty when there is none.
    AsciiString Value(const char* name, const Event& event) const;
    // Parses "additionalData"; false (data left null) when it is absent or
    // not JSON.
    bool Data(const Event& event, Json::Value& data) const;

    AnalyticsService_Rest* service;
    std::map<AsciiString, IAnalyticParameter*> parameters;
};

class AnalyticBuilder_AnalyticsCustom final : public AnalyticBuilder_AnalyticsBase
{
public:
    void Send(Event& event) override;
};

class AnalyticBuilder_AnalyticsRevenue final : public AnalyticBuilder_AnalyticsBase
{
public:
    void Send(Event& event) override;
};

class AnalyticBuilderCreator_AnalyticsCustom final : public AnalyticBuilderCreator
{
public:
    const char* GetName() const override { return "AnalyticsCustom"; }
    AnalyticBuilder* Create() override { return new AnalyticBuilder_AnalyticsCustom; }
};

class AnalyticBuilderCreator_AnalyticsRevenue final : public AnalyticBuilderCreator
{
public:
    const char* GetName() const override { return "AnalyticsRevenue"; }
    AnalyticBuilder* Create() override { return new AnalyticBuilder_AnalyticsRevenue; }
};

// Registers both creators with AnalyticBuilderFactory, once per process.
void RegisterAnalyticBuilderCreators();

} // namespace Pelvane
