// The game's program: the platform shell with the render device, running
// the game application. Without --data it runs from a "data" folder beside
// the program when there is one (an installed game), else from the data
// folder its build assembled.
#include "Game/App/GameApplication.h"
#include "Platform/Shell/ShellOptions.h"
#include "Providers/Ads/Provider_AdMediation.h"
#include "Providers/Analytics/Provider_Analytics.h"
#include "Providers/GameNet/GameCenterMatchmaker.h"
#include "Providers/GameNet/GameCenterProvider.h"
#include "Providers/Merch/Provider_Parvelle.h"
#include "Providers/Offers/Provider_LocationOffers.h"
#include "Providers/Prize/PrizeProvider.h"
#include "Providers/Push/Provider_Push.h"
#include "Providers/Store/LocalStore.h"
#include "Providers/Rewards/RewardProviders.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{

bool IsDataFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder / "Config", error);
}

std::string DefaultDataFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && IsDataFolder(program.parent_path() / "data"))
        return (program.parent_path() / "data").string();
    if (IsDataFolder(KIVASTOREL_BUILD_DATA_DIR))
        return KIVASTOREL_BUILD_DATA_DIR;
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    GameApplication::NameTheProgram();
    Pelvane::ServiceProviders::InstallMerchProviders();
    Pelvane::ServiceProviders::InstallPushProviders();
    Pelvane::ServiceProviders::InstallAnalyticsProviders();
    Pelvane::ServiceProviders::InstallRewardProviders();
    Pelvane::ServiceProviders::InstallAdProviders();
    Pelvane::ServiceProviders::InstallOfferProviders();
    Pelvane::ServiceProviders::InstallPrizeProviders();
    InstallGameNetMatches();
    Pelvane::InstallLocalStore();
    InstallGameNetProvider();
    std::vector<const char*> args(argv, argv + argc);
    Pelvane::ShellOptions options;
    std::string unused;
    std::string data;
    // Malformed options are left to the shell, which reports them.
    if (Pelvane::ShellOptions::Parse(argc, argv, options, unused))
    {
        if (options.dataDir.empty())
            data = DefaultDataFolder();
        if (!data.empty())
            args.insert(args.begin() + 1, {"--data", data.c_str()});
        // Headless runs hear nothing: the audio goes to OpenAL's null device.
        if (options.headless)
            setenv("ALSOFT_DRIVERS", "null", 0);
    }
    return Pelvane::RunApplicationShellWithRenderDevice(static_cast<int>(args.size()), args.data(),
                                                        &GameApplication::Create);
}
