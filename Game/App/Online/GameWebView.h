// The game's side of the web views: the platform's views (GTK on X11)
// installed, the social page's address and query flag from the settings
// into game_work, the launch details a news page's query carries, and the
// trace's "web" lines.
//
// Settings: "social_page_url" (the news page; empty: "web_content_base",
// which the component reads itself; both empty: the data folder's own page
// in the player's language, LocalMedia.h, with no query) and
// "web_allowed_hosts" (hosts besides the page's own its links may stay on,
// read by the views). The views may open files of the data folder's news
// folder only.
#pragma once

#include "UI/Components/Platform/ComponentWebView.h"

// Installs all of it; the game's start-up calls it once.
void InstallGameWebView();

// What a web view launched now would add to its address.
KestUI::WebViewLaunchDetails GetGameWebViewDetails();
