/*
 * Turns a bare file name, or a fruit type, into a texture from the texture manager; the fruit path
 * ends in the name path.
 */
#include "Game/Session/Core/GameTexture.h"

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Image/TextureManager.h"

#include <cstdio>

void LoadGameTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        out = nullptr;
        return;
    }
    Pelvane::AsciiString path("textures/");
    path.Append(name);
    out = Pelvane::TextureManager::GetInstance().GetTexture(path.CStr());
}

void LoadFruitFactPicture(Pelvane::SmartPtr<Pelvane::Texture>& out, int32_t fruit)
{
    // Cleared first, so an unknown fruit type leaves null and not the caller's previous picture.
    out = nullptr;
    const FruitInfo* info = Fruit::GetInfoByIndex(fruit);
    if (info == nullptr)
        return;
    // The fruit's own fact picture; a fruit without one goes by its name.
    if (!info->factTexture.IsEmpty())
    {
        LoadGameTexture(out, info->factTexture.CStr());
        return;
    }
    char file[128];
    // A name of up to 123 characters fits with ".tex" and the terminator; snprintf cuts a longer
    // one.
    std::snprintf(file, sizeof(file), "%s.tex", info->name.CStr());
    LoadGameTexture(out, file);
}
