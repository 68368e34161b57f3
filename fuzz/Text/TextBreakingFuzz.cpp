// Runs arbitrary UTF-8 through colour markup, line breaking and right-to-left
// shaping: markup must never lengthen the text, wrapping must use the whole
// text up and end, and shaping must give a terminated string.
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Text/BidiShaper.h"
#include "Text/ColourMarkup.h"
#include "Text/FontManager.h"
#include "Text/LineBreak.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

Pelvane::FontFace* face = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* fonts = new Pelvane::NativeFileSystem;
    fonts->SetRoot("/usr/share/fonts/truetype/dejavu", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(fonts, 0, 0);
    Pelvane::FontManager& manager = Pelvane::FontManager::GetInstance();
    manager.Init(2.0f, 1.0f, 1);
    face = manager.GetFont("DejaVuSans-Bold.ttf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // up to the first NUL, as the engine sees it

    std::vector<char> marked(text.begin(), text.end());
    marked.push_back('\0');
    Pelvane::ColourMarkup markup;
    markup.DefineColour("gold", Pelvane::Colour::FromPacked(0xFFFFD700));
    markup.Apply(marked.data());
    if (std::strlen(marked.data()) > text.size())
        __builtin_trap();

    std::vector<std::string> lines;
    std::vector<uint32_t> starts;
    const int32_t width = size > 0 ? static_cast<int32_t>(data[0]) : 50;
    Pelvane::WrapText(face, 12.0f, text.c_str(), 0, width, &lines, &starts);
    size_t total = 0;
    for (const std::string& line : lines)
    {
        total += line.size();
    }
    if (total > text.size() || lines.size() != starts.size() || (!text.empty() && lines.empty()))
        __builtin_trap();

    char* shaped = nullptr;
    if (Pelvane::BidiShaper::GetInstance().Shape(text.c_str(), &shaped))
    {
        if (std::memchr(shaped, '\0', 4 * text.size() + 1) == nullptr)
            __builtin_trap();
        delete[] shaped;
    }
    return 0;
}
