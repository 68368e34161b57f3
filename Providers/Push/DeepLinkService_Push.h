// The deep links of push notifications: each numbered option of a
// notification is named through the key mapping (by default 1 openScreen,
// 2 highlightItem, 3 giveCurrency, 4 giveItem) and passes when the name is
// on the whitelist; the options go to the game's action callback, together
// with kDeepLinkNotificationIdOption holding the notification's id when it
// has one.
//
// A notification that launched the application waits for the first action
// callback and is then delivered once. The provider's "IDeepLinkService"
// section may add "keyMapping" (key, value) and "whitelistItem" (value)
// elements.
#pragma once

#include "Services/Interfaces/DeepLinkService.h"
#include "Services/Interfaces/PushNotificationData.h"

#include <list>
#include <map>
#include <string>

namespace Pelvane
{

class DeepLinkOptions;
class ServiceManager;

class DeepLinkService_Push : public IDeepLinkService
{
public:
    explicit DeepLinkService_Push(ServiceManager* manager);

    // Reads the configuration and takes over the launch notification; true.
    bool Initialise() override;
    void Update() override {}
    const AsciiString& GetLogData() const override { return EmptyText(); }
    // "Provider_Push".
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    // Stores the callback; a waiting launch notification is delivered now.
    void SetDeepLinkActionCallback(const ActionCallback& callback) override;
    bool HasActionCallback() const { return !action.IsEmpty(); }

    // Builds the options of the notification and calls the action callback
    // when any passed. True when the callback was called with a gift option
    // ("giveCurrency" or "giveItem"): the game then answers for the
    // notification itself.
    bool PushReceivedCallback(const PushNotificationData& notification);
    // The options of a notification, without calling anything.
    void BuildOptions(const PushNotificationData& notification, DeepLinkOptions& options) const;

    const std::map<int, std::string>& GetKeyMapping() const { return keyMapping; }
    const std::list<std::string>& GetWhitelist() const { return whitelist; }

private:
    bool IsWhitelisted(const std::string& name) const;

    ServiceManager* manager;
    ActionCallback action;
    std::list<std::string> whitelist{"openScreen", "highlightItem", "giveCurrency", "giveItem"};
    std::map<int, std::string> keyMapping{{1, "openScreen"}, {2, "highlightItem"}, {3, "giveCurrency"}, {4, "giveItem"}};
    bool pending = false;
    PushNotificationData pendingNotification;
};

} // namespace Pelvane
