// Vector images for the tests: a document read from SVG text, rendered, and
// pixels read back.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Picture/Svg/SvgDocument.h"
#include "Picture/Svg/SvgReader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace SvgTest
{

// The document element read from the text; null when it is not SVG.
inline std::unique_ptr<Pelvane::SvgRootElement> Read(const char* text)
{
    TiXmlDocument xml;
    xml.Parse(text);
    EXPECT_FALSE(xml.Error()) << xml.ErrorDesc();
    if (xml.Error() || !xml.RootElement())
        return nullptr;
    return std::unique_ptr<Pelvane::SvgRootElement>(Pelvane::ReadSvgDocument(*xml.RootElement()));
}

inline Pelvane::SmartPtr<Pelvane::SvgDocument> Document(const char* text)
{
    Pelvane::SmartPtr<Pelvane::SvgDocument> document(new Pelvane::SvgDocument());
    document->SetRoot(Read(text).release(), true);
    return document;
}

// A rendered picture; pixels as B, G, R, A.
struct Picture
{
    Pelvane::SmartPtr<Pelvane::SvgDocument> document;
    Pelvane::SvgImage* image = nullptr;

    ~Picture()
    {
        if (image)
            document->ReleaseImage(image);
    }
    // Both rendered, of one size, and equal byte for byte.
    bool SameAs(const Picture& other) const
    {
        return image != nullptr && other.image != nullptr && image->GetByteSize() == other.image->GetByteSize() &&
               std::memcmp(image->GetPixels(), other.image->GetPixels(), image->GetByteSize()) == 0;
    }
    std::array<int, 4> At(int x, int y) const
    {
        const uint8_t* p = image->GetPixels() + (size_t(y) * image->width + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

inline std::unique_ptr<Picture> Render(const char* text, int width, int height,
                                       std::array<float, 6> placement = {1, 0, 0, 1, 0, 0})
{
    auto picture = std::make_unique<Picture>();
    picture->document = Document(text);
    Pelvane::SvgRenderOptions options;
    options.width = width;
    options.height = height;
    std::copy(placement.begin(), placement.end(), options.placement);
    picture->image = picture->document->Render(options);
    EXPECT_NE(picture->image, nullptr);
    return picture;
}

} // namespace SvgTest
