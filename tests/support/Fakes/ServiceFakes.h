// Services and providers for the tests of the online-services framework and
// of the game's use of it: each writes what it is asked into a shared
// journal, so a test reads back the order of the calls.
#pragma once

#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/Interfaces/AnalyticsService.h"
#include "Services/Interfaces/PushService.h"
#include "support/Fakes/FakeService.h"

#include <functional>
#include <string>
#include <vector>

namespace ServiceFakes
{

using Pelvane::AsciiString;

// One list for the whole test program: the function is inline, so every source file that includes
// it shares the same static. Entries stay from one test to the next, so a test that compares the
// whole journal has to clear it first.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// A push service; StartSession runs the test's action after recording.
class FakePushService : public PelvaneTest::FakeService<Pelvane::IPushService>
{
public:
    FakePushService(const char* provider, const char* custom = "") : FakeService(provider), custom(custom) {}

    // The label used in this service's journal lines. Provider "a" with custom name "b" gives
    // "a/b"; with an empty custom name it gives just "a", without the slash.
    std::string Name() const { return std::string(provider.CStr()) + (custom.IsEmpty() ? "" : "/") + custom.CStr(); }

    void Update() override { Journal().push_back("update " + Name()); }
    const AsciiString& GetCustomName() const override { return custom; }
    void OnEnabled() override { Journal().push_back("enabled " + Name()); }
    void OnDisabled() override { Journal().push_back("disabled " + Name()); }

    void StartSession() override
    {
        // Recorded before the action runs, so whatever onStart writes to the journal comes after
        // the "start" line.
        Journal().push_back("start " + Name());
        // An empty std::function throws when called, so a test that sets no action gets only the
        // journal line.
        if (onStart)
        {
            onStart();
        }
    }
    void EndSession() override {}
    void RegisterDevice() override {}
    void UnregisterDevice() override {}
    void RegisterEvent(const AsciiString& name, const AsciiString& value) override
    {
        // Provider "a" without a custom name, given the event "level" with value "3", writes
        // "event a level=3".
        Journal().push_back("event " + Name() + " " + name.CStr() + "=" + value.CStr());
    }
    void SendTollamerIdPush(const char*, const char*) override {}
    void SendPlayerPush(const AsciiString&, const Pelvane::PushNotificationData&) override {}
    bool HasPendingHttpRequests() override { return pending; }
    // Kept but never called by this class; a test delivers a notification by calling received
    // itself.
    void SetNotificationReceivedCallback(const NotificationCallback& callback) override { received = callback; }

    AsciiString custom;
    bool pending = false;
    std::function<void()> onStart;
    NotificationCallback received;
};

// An advertising service with set answers.
class FakeAdService : public PelvaneTest::FakeService<Pelvane::IAdvertisingService>
{
public:
    explicit FakeAdService(const char* provider) : FakeService(provider) {}


    void LoadFullscreenAd(const AsciiString& space) override
    {
        // Only the request is recorded. No callback fires from here, so a test plays the outcome
        // by calling fullscreenLoaded or fullscreenFailed.
        Journal().push_back(std::string("load-fullscreen ") + provider.CStr() + " " + space.CStr());
    }
    void ShowFullscreenAd() override {}
    void DismissFullscreenAd() override {}
    // The space is ignored: every space reports the same width and height, both 0 until the test
    // sets them.
    void GetAdSize(const AsciiString&, int& w, int& h) override
    {
        w = width;
        h = height;
    }
    bool IsBannerAdLoaded(const AsciiString&) override { return loaded; }
    void LoadBannerAd(const AsciiString& space) override
    {
        // Loading does not change what IsBannerAdLoaded answers; the test sets loaded and calls
        // bannerLoaded or bannerFailed itself.
        Journal().push_back(std::string("load-banner ") + provider.CStr() + " " + space.CStr());
    }
    void ShowBannerAd(const AsciiString&, int, int, bool, float) override {}
    void ShowBannerAd(const AsciiString&, int, int, bool, int, int) override {}
    void HideBannerAd(const AsciiString&) override {}
    void MoveBannerAd(const AsciiString&, int, int, bool) override {}
    void MoveBannerAd(const AsciiString&, int, int, bool, float) override {}
    void SetBannerAdOpacity(const AsciiString&, float) override {}
    void AddFullscreenAdDismissedListener(const Callback&) override {}
    void RemoveFullscreenAdDismissedListener(const Callback&) override {}
    void SetFullscreenAdLoadedCallback(const Callback& callback) override { fullscreenLoaded = callback; }
    void SetFullscreenAdFailedCallback(const Callback& callback) override { fullscreenFailed = callback; }
    void SetBannerAdLoadedCallback(const Callback& callback) override { bannerLoaded = callback; }
    void SetBannerAdFailedCallback(const Callback& callback) override { bannerFailed = callback; }
    void SetViewportBounds(int left, int top, int right, int bottom) override
    {
        // The edges are written in parameter order, so (0, 10, 320, 60) for provider "a" gives
        // "viewport a 0 10 320 60".
        Journal().push_back(std::string("viewport ") + provider.CStr() + " " + std::to_string(left) + " " +
                            std::to_string(top) + " " + std::to_string(right) + " " + std::to_string(bottom));
    }
    Pelvane::SmartPtr<Pelvane::Texture> GetBannerTexture(const AsciiString&) override
    {
        Journal().push_back(std::string("texture ") + provider.CStr());
        return texture;
    }
    bool SupportsBannerTextures() override { return textures; }

    int width = 0;
    int height = 0;
    bool loaded = false;
    bool textures = false;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    Callback fullscreenLoaded;
    Callback fullscreenFailed;
    Callback bannerLoaded;
    Callback bannerFailed;
};

// An analytics service that records what it sends.
class FakeAnalyticsService : public PelvaneTest::FakeService<Pelvane::IAnalyticsService>
{
public:
    explicit FakeAnalyticsService(const char* provider) : FakeService(provider) {}

    // Install and uninstall leave no trace in the journal; only user information is recorded.
    void SendApplicationInstalled() override {}
    void SendApplicationUninstalled() override {}
    void SendUserInformation() override { Journal().push_back(std::string("user-information ") + provider.CStr()); }
};

// A provider that records its life and, when initialised, adds one push
// service of its own name.
class RecordingProvider : public Pelvane::IProvider
{
public:
    RecordingProvider(Pelvane::ServiceManagerBackend* backend, const char* name, bool runs)
        : IProvider(backend), name(name), runs(runs)
    {
        // Here name is the constructor's parameter, which hides the member; the destructor and the
        // other methods read the member through CStr().
        Journal().push_back(std::string("create ") + name);
    }
    ~RecordingProvider() override
    {
        Journal().push_back(std::string("delete ") + name.CStr());
        if (service != nullptr)
        {
            // The backend was given this pointer in Initialise, so it is taken out before the
            // delete. The backend must therefore still be alive when the provider is destroyed.
            backend->RemoveService(service);
            delete service;
        }
    }

    bool Initialise() override
    {
        Journal().push_back(std::string("initialise ") + name.CStr());
        // With runs false, nothing is added and false is returned; service stays null, so the
        // destructor only writes its line.
        if (runs)
        {
            // The provider owns this service and deletes it in its destructor. It has no custom
            // name, so its lines carry the provider's name alone.
            service = new FakePushService(name.CStr());
            backend->AddService(service);
            service->SetEnabled(true);
        }
        return runs;
    }
    const char* GetName() const override { return name.CStr(); }
    // The trailing "provider" tells this line from the push service's own "update" line, which has
    // the same name.
    void Update() override { Journal().push_back(std::string("update ") + name.CStr() + " provider"); }
    void OnUserCreated(Pelvane::User*) override { Journal().push_back(std::string("user ") + name.CStr()); }

    AsciiString name;
    bool runs;
    FakePushService* service = nullptr;
};

// Builds RecordingProviders of one name.
class RecordingBuilder : public Pelvane::IProviderBuilder
{
public:
    RecordingBuilder(const char* name, bool runs = true) : name(name), runs(runs) {}
    Pelvane::IProvider* CreateProvider(Pelvane::ServiceManagerBackend* backend) override
    {
        // Each call makes a new provider and the builder keeps no pointer to it, so deleting it is
        // up to the receiver.
        return new RecordingProvider(backend, name, runs);
    }
    const char* GetName() const override { return name; }

    // Only the pointer is kept, so the text must outlive the builder; a string literal does.
    const char* name;
    bool runs;
};

} // namespace ServiceFakes
