// What every fake service of the tests answers alike: it starts, does nothing
// a frame, has no log data, custom name or members, and names the provider it
// was made for. A fake derives from FakeService<its interface> and overrides
// only what its test looks at.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Framework/IService.h"

#include <vector>

namespace PelvaneTest
{

template <typename Interface>
class FakeService : public Interface
{
public:
    explicit FakeService(const char* providerName) : provider(providerName) {}

    bool Initialise() override { return true; }
    void Update() override {}
    const Pelvane::AsciiString& GetLogData() const override { return Interface::EmptyText(); }
    const Pelvane::AsciiString& GetProviderName() const override { return provider; }
    const Pelvane::AsciiString& GetCustomName() const override { return Interface::EmptyText(); }
    const std::vector<Pelvane::IService*>& GetServices() const override { return Interface::NoServices(); }

    Pelvane::AsciiString provider;
};

} // namespace PelvaneTest
