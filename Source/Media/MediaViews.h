// The media views' back ends, loaded when the first view is made. The web
// view (WebViewEmbeddedGtk: WebKitGTK) and the video player
// (EmbeddedPlayerMpv: libmpv) and the three hundred shared libraries they
// bring live in a module of their own, libPelvaneMediaViews.so, that the
// program opens with dlopen when it first makes a view of either kind: a
// start of the game, and a program that never opens a view, load neither.
//
// The module is looked for beside the program first, then in the build's
// library folder (a path compiled in); nothing from outside the program
// chooses it. It is not linked to the engine: it calls the program's own
// settings, log, HTTP client and views, which every program linking this
// library exports for it (see Source/Media/CMakeLists.txt). Once loaded it
// stays for the process's life.
//
// Main thread only, as the views are.
#pragma once

#include <string>

namespace Pelvane::Media
{

// The module's file name.
constexpr const char* kMediaViewsModule = "libPelvaneMediaViews.so";

// Installs a web view factory that loads the module with the first view and
// hands over to the module's own, InstallWebView(localFolder): GTK views
// with the hosts of "web_allowed_hosts", and the focus query. Without the
// module every view fails at once, with one log line that says why.
void InstallWebViewOnFirstUse(const std::string& localFolder = std::string());

// The same for the video player: InstallEmbeddedPlayerMpv(localFolder).
void InstallVideoPlayerOnFirstUse(const std::string& localFolder = std::string());

// Whether the module is loaded in this process now.
bool MediaViewsLoaded();

// Where the module is loaded from: beside the program when it is there,
// else the build's library folder; empty when it is in neither.
std::string FindMediaViewsModule();

} // namespace Pelvane::Media
