#include "Media/MediaViews.h"

#include "Core/Log.h"
#include "Platform/Views/EmbeddedPlayer.h"
#include "Platform/Views/WebViewEmbedded.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace Pelvane::Media
{

namespace
{

// The module's entry points (MediaViewsModule.cpp): each installs its back
// end's factory, for the local folder given, in the program's platform.
constexpr const char* kInstallWebViewEntry = "PelvaneMediaViewsInstallWebView";
constexpr const char* kInstallVideoPlayerEntry = "PelvaneMediaViewsInstallVideoPlayer";

struct Module
{
    void* handle = nullptr;
    bool tried = false;
    // What the module's factories are installed with.
    std::string webFolder;
    std::string videoFolder;
};

Module& TheModule()
{
    static Module module;
    return module;
}

std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Opens the module once; later calls give the same answer without a word.
void* OpenModule()
{
    Module& module = TheModule();
    if (module.tried)
        return module.handle;
    module.tried = true;
    const std::string path = FindMediaViewsModule();
    if (path.empty())
    {
        PELVANE_LOG_ERROR("media views: no %s beside the program or in %s; web and video views fail",
                          kMediaViewsModule, PELVANE_MEDIA_VIEWS_DIR);
        return nullptr;
    }
    // Every symbol is bound now: a module that does not fit the program
    // fails here, whole, rather than at a later call.
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr)
        PELVANE_LOG_ERROR("media views: %s did not load (%s); web and video views fail", path.c_str(), dlerror());
    else
        PELVANE_LOG_INFO("media views: loaded %s", path.c_str());
    return module.handle;
}

bool InstallFromModule(const char* entry, const std::string& localFolder)
{
    void* handle = OpenModule();
    if (handle == nullptr)
        return false;
    using Install = void (*)(const char* localFolder);
    const auto install = reinterpret_cast<Install>(dlsym(handle, entry));
    if (install == nullptr)
    {
        PELVANE_LOG_ERROR("media views: the module has no %s", entry);
        return false;
    }
    install(localFolder.c_str());
    return true;
}

// The first view's factory: the module's own takes its place and makes the
// view. A module that left this one in place makes no view (no loop).
template <typename View>
std::unique_ptr<View> MakeOnFirstUse(const char* entry, const std::string& localFolder)
{
    static bool handingOver = false;
    if (handingOver || !InstallFromModule(entry, localFolder))
        return nullptr;
    handingOver = true;
    std::unique_ptr<View> view = View::Create();
    handingOver = false;
    return view;
}

std::unique_ptr<WebViewEmbedded> MakeWebView()
{
    return MakeOnFirstUse<WebViewEmbedded>(kInstallWebViewEntry, TheModule().webFolder);
}

std::unique_ptr<Video::EmbeddedPlayer> MakeVideoPlayer()
{
    return MakeOnFirstUse<Video::EmbeddedPlayer>(kInstallVideoPlayerEntry, TheModule().videoFolder);
}

} // namespace

void InstallWebViewOnFirstUse(const std::string& localFolder)
{
    TheModule().webFolder = localFolder;
    SetWebViewFactory(&MakeWebView);
}

void InstallVideoPlayerOnFirstUse(const std::string& localFolder)
{
    TheModule().videoFolder = localFolder;
    Video::SetEmbeddedPlayerFactory(&MakeVideoPlayer);
}

bool MediaViewsLoaded()
{
    return TheModule().handle != nullptr;
}

std::string FindMediaViewsModule()
{
    const std::string folder = ProgramFolder();
    for (const std::string& candidate : {folder.empty() ? std::string() : folder + "/" + kMediaViewsModule,
                                         std::string(PELVANE_MEDIA_VIEWS_DIR "/") + kMediaViewsModule})
    {
        if (!candidate.empty() && IsFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace Pelvane::Media
