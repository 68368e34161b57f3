// The entry points of the media views' module (libPelvaneMediaViews.so),
// which the program's loader (MediaViews.h) looks up by name when its first
// view of either kind is made. Each installs its back end, for the local
// folder given, in the program's platform, whose factory then makes every
// later view.
#include "Media/EmbeddedPlayerMpv.h"
#include "Media/WebViewEmbeddedGtk.h"

extern "C" __attribute__((visibility("default"))) void PelvaneMediaViewsInstallWebView(const char* localFolder)
{
    Pelvane::Media::InstallWebView(localFolder);
}

extern "C" __attribute__((visibility("default"))) void PelvaneMediaViewsInstallVideoPlayer(const char* localFolder)
{
    Pelvane::Video::InstallEmbeddedPlayerMpv(localFolder);
}
