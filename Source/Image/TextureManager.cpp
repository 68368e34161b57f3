#include "Image/TextureManager.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/File.h"
#include "IO/Files/PathUtils.h"
#include "Picture/Formats/TextureLoader.h"
#include "Picture/Outline/GeometryArenaRegistry.h"
#include "Picture/Pixels/TextureSourceLock.h"
#include "Render/Models/ModelTextures.h"

#include <cstdint>

namespace Pelvane
{

namespace
{
constexpr size_t kInitialBuckets = 11;

// How the model readers, which cannot include this library, get textures.
SmartPtr<Texture> ModelTexture(const char* name)
{
    return TextureManager::GetInstance().GetTexture(name);
}
}

TextureManager& TextureManager::GetInstance()
{
    static TextureManager instance;
    return instance;
}

TextureManager::TextureManager()
{
    entries.reserve(kInitialBuckets);
}

TextureManager::~TextureManager()
{
    if (listening)
    {
        ApplicationEvents::GetInstance().MemoryWarningEvent.UnRegister(
            Delegate1<void, int32_t>(this, &TextureManager::OnMemoryWarning));
    }
}

void TextureManager::Init()
{
    SetModelTextureLookup(&ModelTexture);
    if (!listening)
    {
        ApplicationEvents::GetInstance().MemoryWarningEvent.Register(
            Delegate1<void, int32_t>(this, &TextureManager::OnMemoryWarning));
        listening = true;
    }
}

void TextureManager::Shutdown()
{
    if (listening)
    {
        ApplicationEvents::GetInstance().MemoryWarningEvent.UnRegister(
            Delegate1<void, int32_t>(this, &TextureManager::OnMemoryWarning));
        listening = false;
    }
    GeometryArenaRegistry::GetInstance().Clear();
}

SmartPtr<Texture> TextureManager::GetTexture(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        return nullptr;
    }
    const AsciiString path = NormalisePath(AsciiString(name));
    const uint32_t key = HashPath(path.CStr());

    WeakPtr<Texture2D> found;
    {
        ScopedLock lock(mutex);
        auto entry = entries.find(key);
        if (entry != entries.end())
        {
            found = entry->second;
        }
    }
    if (SmartPtr<Texture2D> live = found.Lock())
    {
        return live;
    }

    // The size query answers all ones for a file no file system knows.
    const uint32_t size = File::Exists(path.CStr()) ? File::GetFileSize(path.CStr()) : 0;
    if (size == 0 || size == UINT32_MAX)
    {
        return nullptr;
    }
    SmartPtr<TextureLoader> loader = TextureLoader::CreateFromFile(path.CStr());
    SmartPtr<Texture2D> texture = MakeTexture(loader.Get(), Texture2D::ModeScaled);

    ScopedLock lock(mutex);
    // A failed creation records an empty reference, so the next request
    // tries again.
    entries[key] = texture;
    return texture;
}

SmartPtr<Texture2D> TextureManager::MakeTexture(TextureSource* source, uint32_t mode)
{
    if (source == nullptr)
    {
        return nullptr;
    }
    // Holding the image while the texture uploads keeps the decoded picture
    // alive across the upload, so the file is decoded once.
    TextureSourceLock lock(source);
    ImageData* image = lock.GetImage();
    if (image == nullptr || image->textureType != ImageTexture2D)
    {
        return nullptr;
    }
    return Texture2D::CreateFromSource(source, mode);
}

void TextureManager::ReleaseGPUObjects()
{
    // Runs on the main thread, as every change of the map does.
    for (auto& entry : entries)
    {
        if (SmartPtr<Texture2D> texture = entry.second.Lock())
        {
            texture->ReleaseGPU();
        }
    }
}

void TextureManager::OnMemoryWarning(int32_t)
{
    ReleaseGPUObjects();
}

} // namespace Pelvane
