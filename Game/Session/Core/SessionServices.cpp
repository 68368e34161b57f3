/*
 * Holds one pointer per service, aimed at a default object until a layer installs its own, so the
 * getters return a reference without a null check. The online slot is the exception: it starts
 * null, and its getter picks the fallback.
 */
#include "Game/Session/Core/SessionServices.h"

#include "Game/Session/Core/SocialOnlineServices.h"

namespace
{

WaveService defaultWaves;
ToyModeService defaultToyMode;
GameUI defaultUI;
GameAppServices defaultApp;
MenuServices defaultMenus;

WaveService* waves = &defaultWaves;
ToyModeService* toyMode = &defaultToyMode;
GameUI* ui = &defaultUI;
// Null: no online layer installed, the social-network manager serves.
OnlineServices* online = nullptr;
GameAppServices* app = &defaultApp;
MenuServices* menus = &defaultMenus;

// The slot keeps a bare pointer, so an installed object must stay alive until it is replaced.
template <typename T>
void Install(T*& slot, T* service, T& fallback)
{
    slot = service != nullptr ? service : &fallback;
}

} // namespace

WaveService& GetWaveService()
{
    return *waves;
}

ToyModeService& GetToyModeService()
{
    return *toyMode;
}

GameUI& GetGameUI()
{
    return *ui;
}

OnlineServices& GetOnlineServices()
{
    // The fallback is asked for here instead of being stored in the slot, so it is built only when
    // first needed.
    return online != nullptr ? *online : GetSocialOnlineServices();
}

GameAppServices& GetGameAppServices()
{
    return *app;
}

MenuServices& GetMenuServices()
{
    return *menus;
}

void SetWaveService(WaveService* service)
{
    Install(waves, service, defaultWaves);
}

void SetToyModeService(ToyModeService* service)
{
    Install(toyMode, service, defaultToyMode);
}

void SetGameUI(GameUI* service)
{
    Install(ui, service, defaultUI);
}

void SetOnlineServices(OnlineServices* service)
{
    online = service;
}

void SetGameAppServices(GameAppServices* service)
{
    Install(app, service, defaultApp);
}

void SetMenuServices(MenuServices* service)
{
    Install(menus, service, defaultMenus);
}

bool HasGameAppServices()
{
    return app != &defaultApp;
}

bool HasGameUI()
{
    return ui != &defaultUI;
}

bool HasWaveService()
{
    return waves != &defaultWaves;
}

void ResetSessionServices()
{
    // Only the pointers change; state inside a default object, such as the wave service's
    // generator, carries over.
    waves = &defaultWaves;
    toyMode = &defaultToyMode;
    ui = &defaultUI;
    online = nullptr;
    app = &defaultApp;
    menus = &defaultMenus;
}
