// atlaspack [--page WxH] [--padding N] [--embed] OUTPUT.atlas PICTURE...
// Packs the pictures into pages; each entry is named after its picture's file
// name without folder and extension. Separate pages are written beside the
// atlas as <atlas name>_<index>.tex.
#include "Picture/Atlas/AtlasBuilder.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Accepts text only when from_chars consumes it up to end, so "12px", an empty string and a
// leading blank or plus sign fail. A negative number is refused as well, though out has been set
// by then.
bool ParseInt(const char* text, const char* end, int32_t& out)
{
    const auto result = std::from_chars(text, end, out);
    return result.ec == std::errc() && result.ptr == end && out >= 0;
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails only at this point still shows in
    // the stream state returned below.
    out.close();
    return bool(out);
}

int Usage()
{
    std::fprintf(stderr, "usage: atlaspack [--page WxH] [--padding N] [--embed] OUTPUT.atlas PICTURE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Pelvane::AtlasBuildOptions options;
    int arg = 1;
    // Options stop at the first argument without a leading "--", so they have to come before the
    // output path. An option whose value is absent falls through to the last branch and prints the
    // usage.
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg)
    {
        const std::string option = argv[arg];
        if (option == "--embed")
        {
            options.embedPages = true;
        }
        else if (option == "--page" && arg + 1 < argc)
        {
            const char* text = argv[++arg];
            // Splits at the first 'x': "640x480" gives a pageWidth of 640 and a pageHeight of 480.
            // An empty side, as in "640x", fails in ParseInt.
            const char* x = std::strchr(text, 'x');
            if (x == nullptr || !ParseInt(text, x, options.pageWidth) ||
                !ParseInt(x + 1, text + std::strlen(text), options.pageHeight))
            {
                return Usage();
            }
        }
        else if (option == "--padding" && arg + 1 < argc)
        {
            const char* text = argv[++arg];
            if (!ParseInt(text, text + std::strlen(text), options.padding))
            {
                return Usage();
            }
        }
        else
        {
            return Usage();
        }
    }
    if (argc - arg < 2)
    {
        return Usage();
    }
    const std::filesystem::path output = argv[arg++];
    // Has to be set before BuildAtlas reads the options; "out/icons.atlas" gives "icons_".
    options.pageBaseName = output.stem().string() + "_";

    std::vector<Pelvane::AtlasPicture> pictures;
    for (; arg < argc; ++arg)
    {
        std::ifstream in(argv[arg], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "atlaspack: cannot open %s\n", argv[arg]);
            return 1;
        }
        Pelvane::AtlasPicture picture;
        picture.name = std::filesystem::path(argv[arg]).stem().string();
        picture.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        pictures.push_back(std::move(picture));
    }

    Pelvane::AtlasBuildResult result;
    if (!Pelvane::BuildAtlas(pictures, options, result))
    {
        std::fprintf(stderr, "atlaspack: the pictures could not be packed\n");
        return 1;
    }
    // Nothing is written until the build has succeeded. The atlas goes first, so a page that fails
    // later leaves it and the earlier pages on disk.
    if (!WriteBytes(output, result.atlasFile))
    {
        std::fprintf(stderr, "atlaspack: cannot write %s\n", output.c_str());
        return 1;
    }
    for (size_t i = 0; i < result.pageNames.size(); ++i)
    {
        // pageNames and pageFiles run in parallel, one name for each block of bytes; the names are
        // joined to the folder of the atlas.
        const std::filesystem::path page = output.parent_path() / result.pageNames[i];
        if (!WriteBytes(page, result.pageFiles[i]))
        {
            std::fprintf(stderr, "atlaspack: cannot write %s\n", page.c_str());
            return 1;
        }
    }
    return 0;
}
