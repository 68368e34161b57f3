/*
 * Turns a game event into one call on the analytics service. AddParameter collects the parameters
 * by key, and Send reads their texts for the event, parses the optional JSON and passes empty
 * texts on as null. The service is looked up in the constructor, so the analytics provider must be
 * running before a builder is made.
 */
#include "Providers/Analytics/AnalyticBuilders.h"

#include "Core/Log.h"
#include "IO/Documents/JsonParse.h"
#include "Providers/Analytics/AnalyticsService_Rest.h"
#include "Providers/Analytics/Provider_Analytics.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/AnalyticsService.h"

#include <json/value.h>

namespace Pelvane
{

namespace
{

constexpr int kMaxDataDepth = 64;

AnalyticsService_Rest* FindService()
{
    // A null aggregate, or one without the provider's member, gives null, and the builder's Send
    // then returns without doing anything.
    const AnalyticsServiceAggregate* aggregate =
        ServiceManager::GetInstance().GetServiceAggregate<IAnalyticsService>();
    if (aggregate == nullptr)
        return nullptr;
    for (int i = 0; i < aggregate->GetServiceCount(); ++i)
    {
        IService* member = aggregate->GetService(i);
        // Only Provider_Analytics files its service under that name.
        if (member != nullptr && member->GetProviderName() == AsciiString(Provider_Analytics::kName))
            return static_cast<AnalyticsService_Rest*>(member);
    }
    return nullptr;
}

const char* OrNull(const AsciiString& text)
{
    // The pointer refers into text, so the string passed in must be a named one that outlives the
    // use of the result.
    return text.IsEmpty() ? nullptr : text.CStr();
}

} // namespace

AnalyticBuilder_AnalyticsBase::AnalyticBuilder_AnalyticsBase() : service(FindService())
{
}

void AnalyticBuilder_AnalyticsBase::AddParameter(IAnalyticParameter* parameter)
{
    // A second parameter with the same key replaces the first. The map holds plain pointers and
    // deletes none of them, so they must stay valid for as long as Send may be called.
    if (parameter != nullptr)
        parameters[parameter->GetKey()] = parameter;
}

AsciiString AnalyticBuilder_AnalyticsBase::Value(const char* name, const Event& event) const
{
    const auto found = parameters.find(AsciiString(name));
    return found != parameters.end() ? found->second->GetValue(event) : AsciiString();
}

bool AnalyticBuilder_AnalyticsBase::Data(const Event& event, Json::Value& data) const
{
    const AsciiString text = Value("additionalData", event);
    if (text.IsEmpty())
        return false;
    std::string why;
    if (!ParseJsonBounded(std::string_view(text.CStr()), kMaxDataDepth, data, why))
    {
        PELVANE_LOG_WARNING("Analytics: additionalData is not JSON (%s); the request goes without it", why.c_str());
        // A failed parse may have filled part of data, so it is reset to keep the promise that
        // false means null.
        data = Json::Value();
        return false;
    }
    return true;
}

void AnalyticBuilder_AnalyticsCustom::Send(Event& event)
{
    if (service == nullptr)
        return;
    // These strings stay in locals until the call is over because OrNull hands out pointers into
    // them.
    const AsciiString name = Value("eventName", event);
    const AsciiString value = Value("value", event);
    const AsciiString level = Value("level", event);
    const AsciiString subtype1 = Value("subType1", event);
    const AsciiString subtype2 = Value("subType2", event);
    const AsciiString subtype3 = Value("subType3", event);
    Json::Value data;
    const bool hasData = Data(event, data);
    service->CustomEvent(OrNull(name), OrNull(value), OrNull(level), OrNull(subtype1), OrNull(subtype2),
                         OrNull(subtype3), hasData ? &data : nullptr);
}

void AnalyticBuilder_AnalyticsRevenue::Send(Event& event)
{
    if (service == nullptr)
        return;
    const AsciiString value = Value("value", event);
    const AsciiString transactionType = Value("transactionType", event);
    const AsciiString subtype1 = Value("subType1", event);
    const AsciiString subtype2 = Value("subType2", event);
    const AsciiString subtype3 = Value("subType3", event);
    Json::Value data;
    const bool hasData = Data(event, data);
    // The same path as the custom event, but with a transaction type and without a name or level.
    service->RevenueTracking(OrNull(value), OrNull(transactionType), OrNull(subtype1), OrNull(subtype2),
                             OrNull(subtype3), hasData ? &data : nullptr);
}

void RegisterAnalyticBuilderCreators()
{
    // The static's initialiser runs on the first call only, so calling this function again
    // registers nothing twice.
    static const bool custom = [] {
        AnalyticBuilderFactory::RegisterCreator(std::make_unique<AnalyticBuilderCreator_AnalyticsCustom>());
        return true;
    }();
    static const bool revenue = [] {
        AnalyticBuilderFactory::RegisterCreator(std::make_unique<AnalyticBuilderCreator_AnalyticsRevenue>());
        return true;
    }();
    (void)custom;
    (void)revenue;
}

} // namespace Pelvane
