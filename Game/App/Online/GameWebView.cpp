/*
 * Supplies the details a web view is launched with and connects the game to the web view
 * component. Installation copies the social page's address from the settings into game_work and
 * hands the component a function that builds the details. That function reads game_work and the
 * content base setting afresh whenever it is called, so it follows later changes to either.
 */
#include "Game/App/Online/GameWebView.h"

#include "Core/Log.h"
#include "Core/Shell/Device.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/App/GameApplication.h"
#include "Game/App/Online/LocalMedia.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Documents/Settings.h"
#include "Media/MediaViews.h"

namespace
{

constexpr const char* kSocialPageSetting = "social_page_url";

} // namespace

KestUI::WebViewLaunchDetails GetGameWebViewDetails()
{
    KestUI::WebViewLaunchDetails details;
    details.socialPageUrl = game_work.socialPageUrl.CStr();
    details.appendQuery = game_work.socialPageQuery != 0;
    // No news server: the data folder's page in the player's language, which
    // takes no query.
    if (details.socialPageUrl.empty() &&
        Pelvane::Settings::GetInstance().GetString(KestUI::ComponentWebView::kContentBaseSetting).IsEmpty())
    {
        // The address stays empty when there is no data folder or neither page exists in it; the
        // query is switched off in that case too.
        details.socialPageUrl = LocalMedia::NewsPageAddress(game_work.language);
        details.appendQuery = false;
        PELVANE_LOG_INFO("web view: the news page is the data folder's %s", details.socialPageUrl.c_str());
    }
    details.language = GetDeviceLanguageCode();
    // The device class the game chooses its files by.
    details.sku = Pelvane::Device::IsTablet() ? "tablet" : "phone";
    details.buildNumber = GameApplication::kBuildNumber;
    return details;
}

void InstallGameWebView()
{
    Pelvane::Settings& settings = Pelvane::Settings::GetInstance();
    game_work.socialPageUrl = settings.GetString(kSocialPageSetting);
    // This only writes a log line. The fallback address is not stored in game_work;
    // GetGameWebViewDetails works it out at each call, with the language of that moment.
    if (game_work.socialPageUrl.IsEmpty() && settings.GetString(KestUI::ComponentWebView::kContentBaseSetting).IsEmpty())
        PELVANE_LOG_INFO("web view: no news server (\"%s\", \"%s\"); the news page is the data folder's",
                         kSocialPageSetting, KestUI::ComponentWebView::kContentBaseSetting);
    // The web view's back end is loaded with the first page (MediaViews.h).
    Pelvane::Media::InstallWebViewOnFirstUse(LocalMedia::NewsFolder());
    KestUI::ComponentWebView::SetLaunchSource(&GetGameWebViewDetails);
    KestUI::ComponentWebView::SetStateListener(&GameTrace::OnWebView);
}
