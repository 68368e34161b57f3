// svgraster IN.svg OUT.png|OUT.tex WIDTHxHEIGHT
// svgraster --list FILE
// Renders a vector image with the identity placement (its viewport stretched
// over the whole picture) and writes it as PNG (straight alpha) or as a ".tex"
// container (the renderer's pixels as they are, as the game uploads them).
// On any failure it names the file and the cause, exits non-zero and leaves
// no output file behind. With --list, each line of FILE ("IN OUT WIDTHxHEIGHT",
// separated by tabs) is one such picture, rendered in turn: the exit status is
// non-zero when any of them failed, and the others are written all the same.
#include "Core/Memory/SmartPtr.h"
#include "Picture/Formats/PngFile.h"
#include "Picture/Formats/TexBuilder.h"
#include "Picture/Svg/SvgDocument.h"
#include "Picture/Svg/SvgReader.h"

#include <tinyxml.h>

#include <algorithm>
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

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// "WIDTHxHEIGHT", each side from 1 to the renderer's cap.
bool ParseSize(const char* text, int& width, int& height)
{
    const char* end = text + std::strlen(text);
    auto [afterWidth, widthError] = std::from_chars(text, end, width);
    if (widthError != std::errc() || afterWidth == end || *afterWidth != 'x')
        return false;
    auto [afterHeight, heightError] = std::from_chars(afterWidth + 1, end, height);
    return heightError == std::errc() && afterHeight == end && width >= 1 && height >= 1 &&
           width <= Pelvane::SvgMaxImageSide && height <= Pelvane::SvgMaxImageSide;
}

int Fail(const char* file, const std::string& cause)
{
    std::fprintf(stderr, "svgraster: %s: %s\n", file, cause.c_str());
    return 1;
}

int Render(const char* input, const std::string& output, const char* size)
{
    const bool png = EndsWith(output, ".png");
    if (!png && !EndsWith(output, ".tex"))
        return Fail(output.c_str(), "the output must end in .png or .tex");
    int width = 0;
    int height = 0;
    if (!ParseSize(size, width, height))
        return Fail(size, "the size must be WIDTHxHEIGHT, each side from 1 to " +
                              std::to_string(Pelvane::SvgMaxImageSide));

    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(input, "cannot open it");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // TinyXML steps over a UTF-8 sequence by its lead byte's length, also
    // past the end of the text: a few more NULs keep it inside the buffer.
    text.append(4, '\0');
    TiXmlDocument xml;
    xml.Parse(text.c_str());
    if (xml.Error())
        return Fail(input, std::string("malformed XML: ") + xml.ErrorDesc() + " (line " + std::to_string(xml.ErrorRow()) +
                               ", column " + std::to_string(xml.ErrorCol()) + ")");
    const TiXmlElement* root = xml.RootElement();
    if (!root)
        return Fail(input, "malformed XML: no root element");
    Pelvane::SvgRootElement* element = Pelvane::ReadSvgDocument(*root);
    if (!element)
        return Fail(input, std::string("the root element is \"") + root->Value() + "\", not \"svg\"");

    Pelvane::SmartPtr<Pelvane::SvgDocument> document(new Pelvane::SvgDocument());
    document->SetRoot(element, true);
    Pelvane::SvgRenderOptions options;
    options.width = width;
    options.height = height;
    Pelvane::SvgImage* image = document->Render(options);
    if (!image)
        return Fail(input, "cannot be rendered at that size");

    // Written beside the output and renamed over it once complete.
    const std::string partial = output + ".partial";
    bool written = false;
    if (png)
    {
        // The renderer's blend leaves colour multiplied by alpha; PNG holds
        // it straight.
        std::vector<uint8_t> rgba(image->GetByteSize());
        const uint8_t* bgra = image->GetPixels();
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            const unsigned alpha = bgra[i + 3];
            auto straight = [alpha](unsigned c) {
                return alpha == 0 ? uint8_t(0) : uint8_t(std::min(255u, (c * 255u + alpha / 2) / alpha));
            };
            rgba[i] = straight(bgra[i + 2]);
            rgba[i + 1] = straight(bgra[i + 1]);
            rgba[i + 2] = straight(bgra[i]);
            rgba[i + 3] = uint8_t(alpha);
        }
        written = Pelvane::PngFile::WriteRGBA8(partial.c_str(), rgba.data(), uint32_t(width), uint32_t(height));
    }
    else
    {
        std::vector<uint8_t> tex;
        if (Pelvane::BuildTexInUploadLayout(*image, tex))
        {
            std::ofstream out(partial, std::ios::binary);
            out.write(reinterpret_cast<const char*>(tex.data()), std::streamsize(tex.size()));
            out.close();
            written = bool(out);
        }
    }
    document->ReleaseImage(image);
    std::error_code error;
    if (written)
        std::filesystem::rename(partial, output, error);
    if (!written || error)
    {
        std::filesystem::remove(partial, error);
        return Fail(output.c_str(), "cannot write it");
    }
    return 0;
}

// The pictures of a list file, one a line; the number that failed.
int RenderList(const char* list)
{
    std::ifstream in(list);
    if (!in)
        return Fail(list, "cannot open it");
    int failed = 0;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty())
            continue;
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
        {
            Fail(list, "a line is not IN, OUT and WIDTHxHEIGHT separated by tabs: " + line);
            ++failed;
            continue;
        }
        const std::string input = line.substr(0, first);
        failed += Render(input.c_str(), line.substr(first + 1, second - first - 1), line.c_str() + second + 1) != 0;
    }
    return failed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return RenderList(argv[2]) == 0 ? 0 : 1;
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: svgraster IN.svg OUT.png|OUT.tex WIDTHxHEIGHT\n       svgraster --list FILE\n");
        return 2;
    }
    return Render(argv[1], argv[2], argv[3]);
}
