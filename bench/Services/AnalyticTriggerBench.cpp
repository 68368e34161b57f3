// One game event through its analytic trigger to 5 builders of 8 parameters
// each (3 "Basic", 2 "EventArg", 2 "RegisteredVar", one with a "mod", and a
// "Json" of 4), the builders collecting "key=value" texts, against a
// hand-written function making the same texts straight from the event and
// the variable. The ratio is the price of configuring the fields as data:
// the dispatch by name hash, a builder made and deleted per run, the virtual
// parameter calls, the variable lookup and the JSON writer.
#include "Core/Vars/RegisteredVarHandle.h"
#include "Services/Analytics/AnalyticBuilder.h"
#include "Services/Analytics/AnalyticTrigger.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int BuilderCount = 5;

std::vector<std::string>& Texts()
{
    static std::vector<std::string> texts;
    return texts;
}

class CollectingBuilder final : public AnalyticBuilder
{
public:
    void AddParameter(IAnalyticParameter* parameter) override { parameters.push_back(parameter); }
    void Send(Event& event) override
    {
        for (const IAnalyticParameter* parameter : parameters)
        {
            if (!parameter->IsValid())
                continue;
            std::string text = parameter->GetKey().CStr();
            text += '=';
            text += parameter->GetValue(event).CStr();
            Texts().push_back(std::move(text));
        }
    }

private:
    std::vector<IAnalyticParameter*> parameters;
};

class CollectingCreator final : public AnalyticBuilderCreator
{
public:
    const char* GetName() const override { return "BenchCollect"; }
    AnalyticBuilder* Create() override { return new CollectingBuilder; }
};

// Builder i's section text: its own "b" value and variable names differ so
// that no two builders make the same texts.
std::string Section()
{
    std::string xml = "<IAnalyticsService><abstractBuilder type='Common'>"
                      "<param type='Basic' key='app' value='kivastorel'/>"
                      "<param type='Basic' key='channel' value='bench'/>"
                      "<param type='EventArg' key='score' arg='score'/>"
                      "</abstractBuilder><event trigger='BenchGameOver'>";
    for (int i = 0; i < BuilderCount; ++i)
    {
        const std::string n = std::to_string(i);
        xml += "<builder type='BenchCollect' parent='Common'>"
               "<param type='Basic' key='b' value='builder" + n + "'/>"
               "<param type='EventArg' key='mode' arg='mode'/>"
               "<param type='RegisteredVar' key='coins' value='bench_coins'/>"
               "<param type='RegisteredVar' key='bucket' value='bench_coins' mod='" + std::to_string(7 + i) + "'/>"
               "<param type='Json' key='detail'>"
               "<param type='Basic' key='level' value='" + n + "'/>"
               "<param type='Basic' key='fruit' value='melon'/>"
               "<param type='EventArg' key='combo' arg='combo'/>"
               "<param type='EventArg' key='mode' arg='mode'/>"
               "</param></builder>";
    }
    xml += "</event></IAnalyticsService>";
    return xml;
}

Event GameOver()
{
    Event event("BenchGameOver");
    event.SetParameter("score", 123456);
    event.SetParameter("mode", "arcade");
    event.SetParameter("combo", 7);
    return event;
}

// The same texts written out by hand.
void HandWritten(const Event& event, int coins)
{
    const std::string score = event.GetParameterAsString("score").CStr();
    const std::string mode = event.GetParameterAsString("mode").CStr();
    const std::string combo = event.GetParameterAsString("combo").CStr();
    const std::string coinsText = std::to_string(coins);
    for (int i = 0; i < BuilderCount; ++i)
    {
        std::vector<std::string>& texts = Texts();
        texts.push_back("app=kivastorel");
        texts.push_back("channel=bench");
        texts.push_back("score=" + score);
        texts.push_back("b=builder" + std::to_string(i));
        texts.push_back("mode=" + mode);
        texts.push_back("coins=" + coinsText);
        texts.push_back("bucket=" + std::to_string(int(int64_t(coins) % int64_t(7 + i))));
        texts.push_back("detail={\"combo\":\"" + combo + "\",\"fruit\":\"melon\",\"level\":\"" + std::to_string(i) +
                        "\",\"mode\":\"" + mode + "\"}\n");
    }
}

struct Setup
{
    Setup()
    {
        AnalyticBuilderFactory::RegisterCreator(std::make_unique<CollectingCreator>());
        document.Parse(Section().c_str());
        LoadAnalyticTriggers(*document.RootElement(), triggers);
    }
    RegisteredVarHandle<int> coins{AsciiString("bench_coins"), 98765};
    EventDispatcher dispatcher;
    TiXmlDocument document;
    AnalyticTriggerMap triggers{&dispatcher};
};

void Trigger_Builders(benchmark::State& state)
{
    Setup setup;
    Event event = GameOver();
    // Both sides must make the same texts, or the ratio means nothing.
    Texts().clear();
    HandWritten(event, setup.coins.Get());
    const std::vector<std::string> expected = Texts();
    Texts().clear();
    setup.dispatcher.Dispatch(event);
    if (Texts() != expected)
    {
        state.SkipWithError("the builders and the hand-written texts differ");
        return;
    }
    for (auto _ : state)
    {
        Texts().clear();
        setup.dispatcher.Dispatch(event);
        benchmark::DoNotOptimize(Texts().data());
    }
    state.SetItemsProcessed(state.iterations());
}

void Trigger_HandWritten(benchmark::State& state)
{
    RegisteredVarHandle<int> coins(AsciiString("bench_coins"), 98765);
    Event event = GameOver();
    for (auto _ : state)
    {
        Texts().clear();
        HandWritten(event, coins.Get());
        benchmark::DoNotOptimize(Texts().data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(Trigger_Builders);
BENCHMARK(Trigger_HandWritten);
