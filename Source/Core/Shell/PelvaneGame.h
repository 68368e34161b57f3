// The engine's application base: the one game object the platform shell
// drives through its virtual operations.
//
// Exactly one object of a derived class exists. It is made by the factory the
// game installs (SetFactory) on the first GetInstance; the shell deletes it
// through DestroyInstance. Text fields are bounded: a text too long for its
// field is cut and logged. The version keeps the number the release scheme
// gives it for display (VersionString, VersionNumber), but versions are
// ordered by CompareVersions, component by component.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Memory/SmartPtr.h"

#include <cstdint>

namespace Pelvane
{

// The render library's GPU texture.
class Texture;

class PelvaneGame
{
public:
    using Factory = PelvaneGame* (*)();

    static constexpr uint32_t VersionTextCapacity = 64;
    static constexpr uint32_t LanguageCapacity = 32;
    static constexpr uint32_t DeviceModelCapacity = 64;

    // The game's factory; it must return a new object of the game's class.
    static void SetFactory(Factory factory);
    // The one object, made by the factory on the first call; null (and
    // logged) when no factory was installed.
    static PelvaneGame* GetInstance();
    static PelvaneGame* Get();
    // The object if it exists, without creating it.
    static PelvaneGame* Peek();
    // Deletes the object (the shell calls Shutdown first).
    static void DestroyInstance();
    static void NotifyICloudChanged();

    // Orders two dotted version texts by their numeric components
    // ("1.9.0" < "1.10.0"): negative, 0 or positive.
    static int CompareVersions(const char* a, const char* b);

    PelvaneGame();
    virtual ~PelvaneGame();
    PelvaneGame(const PelvaneGame&) = delete;
    PelvaneGame& operator=(const PelvaneGame&) = delete;

    virtual const char* GetVersionText() const { return versionText; }
    virtual bool IsFastHardware() const { return fastHardware; }
    virtual bool HasVersion() const { return hasVersion; }
    virtual bool ShouldRenderAtHalfFrames(const char* model, const char* systemVersion);
    virtual float GetContentScale() { return 1.0f; }
    virtual bool DeferPresent() { return true; }
    virtual void OnICloudChanged() {}
    virtual double GetTargetFrameRate(const char* model, const char* systemVersion);
    virtual void CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachesPath);
    // Abandons a game under way; nothing here.
    virtual void CancelGame() {}
    virtual void Update(float dt);
    virtual void UpdateInBackground(float dt);
    virtual void Render(float dt);
    virtual void SystemInit(int32_t a, int32_t b) = 0;
    virtual void GameInit(int32_t a, int32_t b) = 0;
    virtual void Shutdown() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual const char* GetDefaultVersion() { return "1.0.0"; }
    virtual void SetLanguage(const char* code);
    // Engine orientation: 0 portrait, 1 upside down, 2 landscape left,
    // 3 landscape right.
    virtual int32_t GetOrientation() { return 3; }
    virtual bool WantsBackgroundFrames() { return false; }
    // Whether a headless fixed-step run must still pace its frames to real
    // time (a peer on the network keeps real time).
    virtual bool NeedsRealTimeFrames() { return false; }
    virtual void OnUIInit() {}
    // Whether the game's own first frame is ready: until it is, the shell
    // keeps the launch image over the frames it draws (the first frame is
    // always covered).
    virtual bool IsFirstFrameReady() { return true; }

    // The launch image as a texture, set by whoever can make textures (the
    // shell's holding-texture maker); the game may draw it while it loads.
    // Templates so that this library need not know the texture's class:
    // they are compiled where the texture's class is complete.
    template <typename T>
    void SetHoldingTexture(const SmartPtr<T>& texture)
    {
        holdingTexture = texture.Get();
        holdingReference = texture.Get();
    }
    // A new reference to the holding texture (null when there is none).
    template <typename T = Texture>
    SmartPtr<T> GetHoldingTexture() const
    {
        return SmartPtr<T>(holdingTexture);
    }
    void ReleaseHoldingTexture();

    void SetVersion(const char* text);
    void SetDeviceInfo(const char* model, bool fast);

    const char* GetVersionString() const { return versionString; }
    const char* GetLanguageCode() const { return languageCode; }
    const char* GetDeviceModel() const { return deviceModel; }
    int32_t GetVersionNumber() const { return versionNumber; }
    int32_t GetVersionMajor() const { return versionMajor; }
    int32_t GetVersionMinor() const { return versionMinor; }
    int32_t GetVersionPatch() const { return versionPatch; }

private:
    char versionText[VersionTextCapacity] = {};
    char versionString[VersionTextCapacity] = {};
    char languageCode[LanguageCapacity] = {};
    int32_t versionNumber = 0;
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    int32_t versionPatch = 0;
    char deviceModel[DeviceModelCapacity] = {};
    bool fastHardware = false;
    // The holding texture and the reference that keeps it (the same object).
    Texture* holdingTexture = nullptr;
    SmartPtr<__ReferenceCounterData> holdingReference;
    bool hasVersion = false;
};

// Copies text into a field of capacity bytes, always terminated; logs and
// returns false when the text had to be cut. A null text gives "".
bool CopyBounded(char* field, uint32_t capacity, const char* text, const char* what);

} // namespace Pelvane
