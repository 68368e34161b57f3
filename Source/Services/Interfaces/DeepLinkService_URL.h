// The deep-link service of addresses: listens to the opened-URL relay and
// turns the "DeepLink?" key=value pairs of an opened URL into DeepLinkOptions
// for the game's action callback.
//
// Only keys on the whitelist pass: "openScreen" and "highlightItem", and the
// "whitelistItem" values of the provider's "IDeepLinkService" section. An
// address comes from outside the program, so it never grants anything: the
// gift keys are refused even when the configuration lists them (gifts arrive
// by push alone), and a URL longer than 2 KiB, or one whose decoded keys or
// values hold a control byte, is ignored as a whole.
#pragma once

#include "Services/Interfaces/DeepLinkService.h"

#include <string>
#include <vector>

namespace Pelvane
{

class ServiceManager;

class DeepLinkService_URL : public IDeepLinkService
{
public:
    // The longest URL looked at, in bytes.
    static constexpr size_t kMaxUrlLength = 2048;

    // Adds itself as a listener to the program's opened-URL relay; the
    // manager's configuration is read in Initialise.
    explicit DeepLinkService_URL(ServiceManager* manager);
    // Withdraws its relay listener.
    ~DeepLinkService_URL() override;

    // Appends the configured whitelist items; always true.
    bool Initialise() override;
    void Update() override {}
    const AsciiString& GetLogData() const override { return EmptyText(); }
    // "Provider_URL".
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    void SetDeepLinkActionCallback(const ActionCallback& callback) override { action = callback; }

    // The relay listener: parses the URL and calls the action callback when
    // at least one whitelisted key was found.
    void OnUrlOpened(const char* url);
    // Parses a URL into options (false, and the options left empty, when the
    // URL is refused); the callback is not called.
    bool ParseUrl(const char* url, DeepLinkOptions& options) const;

    const std::vector<std::string>& GetWhitelist() const { return whitelist; }
    // Whether an address may carry the key at all ("giveCurrency" and
    // "giveItem" may not).
    static bool IsKeyAllowedByUrl(const std::string& key);

private:
    bool IsWhitelisted(const std::string& key) const;

    ServiceManager* manager;
    std::vector<std::string> whitelist{"openScreen", "highlightItem"};
    ActionCallback action;
};

} // namespace Pelvane
