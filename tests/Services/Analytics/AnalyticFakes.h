// A builder kind that writes down each run: its kind, the event, and every
// parameter it was given as "key=value" ("!key=value" when the parameter is
// not valid), in the order given.
#pragma once

#include "Services/Analytics/AnalyticBuilder.h"
#include "Services/Framework/Event.h"

#include <string>
#include <vector>

namespace AnalyticFakes
{

inline std::vector<std::string>& Runs()
{
    static std::vector<std::string> runs;
    return runs;
}

class RecordingBuilder final : public Pelvane::AnalyticBuilder
{
public:
    explicit RecordingBuilder(std::string kind) : kind(std::move(kind)) {}

    void AddParameter(Pelvane::IAnalyticParameter* parameter) override { parameters.push_back(parameter); }
    void Send(Pelvane::Event& event) override
    {
        std::string line = kind + " " + event.GetName() + ":";
        for (const Pelvane::IAnalyticParameter* parameter : parameters)
        {
            line += parameter->IsValid() ? " " : " !";
            line += std::string(parameter->GetKey().CStr()) + "=" + parameter->GetValue(event).CStr();
        }
        Runs().push_back(line);
    }

private:
    std::string kind;
    std::vector<Pelvane::IAnalyticParameter*> parameters;
};

class RecordingCreator final : public Pelvane::AnalyticBuilderCreator
{
public:
    explicit RecordingCreator(const char* kind) : kind(kind) {}
    const char* GetName() const override { return kind.c_str(); }
    Pelvane::AnalyticBuilder* Create() override { return new RecordingBuilder(kind); }

private:
    std::string kind;
};

} // namespace AnalyticFakes
