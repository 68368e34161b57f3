// Switches LC_NUMERIC to a decimal-comma locale compiled into a scratch
// folder (localedef), and back to "C" afterwards. `active` tells whether the
// switch worked (localedef and the de_DE sources from the "locales"
// package); a test skips when it did not.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace PelvaneTest
{

class CommaLocale
{
public:
    CommaLocale()
    {
        folder = std::filesystem::temp_directory_path() / ("kivastorel-comma-locale-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
            return;
        setenv("LOCPATH", folder.c_str(), 1);
        active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && std::localeconv()->decimal_point[0] == ',';
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active = false;

private:
    std::filesystem::path folder;
};

} // namespace PelvaneTest
