/*
 * Decodes each picture, brings it to RGBA, places it in one TextureAtlas, then turns the atlas
 * into an atlas file and page containers. Pictures are placed in the order given, and the first
 * that fails ends the build. Pages are written only after the last picture is placed, because
 * their pixels keep changing until then. The description taken from the atlas is completed with
 * page names or page bytes before the atlas file is written from it.
 */
#include "Picture/Atlas/AtlasBuilder.h"

#include "Core/Log.h"
#include "Picture/Atlas/AtlasFile.h"
#include "Picture/Atlas/TextureAtlas.h"
#include "Picture/Formats/TexContainer.h"
#include "Picture/Formats/TextureLoader.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/PixelFormatConverter.h"

#include <memory>

namespace Pelvane
{

namespace
{

// The page's pixels as a ".tex" container.
bool PageToTex(AtlasPage& page, std::vector<uint8_t>& out)
{
    MemoryBlockImage image;
    image.format = TextureAtlas::GetPixelFormat(page.formatCode);
    image.width = static_cast<uint16_t>(page.width);
    image.height = static_cast<uint16_t>(page.height);
    image.apparentWidth = static_cast<uint32_t>(page.width);
    image.apparentHeight = static_cast<uint32_t>(page.height);
    image.data = page.GetPixels();
    image.dataSize = page.GetByteCount();
    return WriteTexContainer(image, out);
}

} // namespace

bool BuildAtlas(const std::vector<AtlasPicture>& pictures, const AtlasBuildOptions& options, AtlasBuildResult& out)
{
    TextureAtlas atlas(options.pageWidth, options.pageHeight, options.padding, TextureAtlas::FormatRGBA8);
    const PixelFormat rgba = TextureAtlas::GetPixelFormat(TextureAtlas::FormatRGBA8);
    for (const AtlasPicture& picture : pictures)
    {
        std::unique_ptr<ImageData> image(
            TextureLoader::Decode(picture.bytes.data(), static_cast<uint32_t>(picture.bytes.size())));
        if (!image)
        {
            PELVANE_LOG_ERROR("Atlas: picture %s cannot be decoded", picture.name.c_str());
            return false;
        }
        // Placement copies rows byte for byte with no conversion, so the picture must already have
        // the page's pixel format.
        if (PixelFormat::Compare(image->format, rgba) != 0)
        {
            std::unique_ptr<ImageData> converted(ConvertPixelFormat(*image, rgba));
            if (!converted)
            {
                PELVANE_LOG_ERROR("Atlas: picture %s cannot be converted to RGBA", picture.name.c_str());
                return false;
            }
            image = std::move(converted);
        }
        uint32_t size = 0;
        const uint8_t* pixels = image->GetLevel(0, 0, size);
        uint8_t key[AtlasNode::KeyBytes];
        TextureAtlas::KeyForName(picture.name.c_str(), key);
        // The size test comes before Allocate, which reads width x height x 4 bytes without
        // knowing where the picture ends: a 100 x 50 picture needs at least 20000.
        if (pixels == nullptr || size < uint32_t(image->width) * image->height * 4 ||
            atlas.Allocate(pixels, image->width, image->height, key) == nullptr)
        {
            PELVANE_LOG_ERROR("Atlas: picture %s (%u x %u) does not fit a %d x %d page", picture.name.c_str(),
                              image->width, image->height, options.pageWidth, options.pageHeight);
            return false;
        }
    }

    AtlasFileData data;
    atlas.Describe(data);
    data.pagesEmbedded = options.embedPages ? 1 : 0;
    // A failure before this point leaves out untouched. A page failing below can leave some pages
    // listed and atlasFile as the caller passed it.
    out.pageNames.clear();
    out.pageFiles.clear();
    for (size_t p = 0; p < data.pages.size(); ++p)
    {
        std::vector<uint8_t> tex;
        // Pairs page p of the description with page p of the atlas, so both must list the pages in
        // the same order.
        if (!PageToTex(*atlas.GetPage(p), tex))
        {
            PELVANE_LOG_ERROR("Atlas: page %zu cannot be written", p);
            return false;
        }
        if (options.embedPages)
        {
            data.pages[p].pictureBytes = std::move(tex);
        }
        else
        {
            // The same name goes into the atlas file and to the caller, who must store the page
            // under it. With the default base name the first page is "page0.tex".
            const std::string name = options.pageBaseName + std::to_string(p) + ".tex";
            data.pages[p].pictureName = name;
            out.pageNames.push_back(name);
            out.pageFiles.push_back(std::move(tex));
        }
    }
    out.atlasFile = WriteAtlasFile(data);
    return true;
}

} // namespace Pelvane
