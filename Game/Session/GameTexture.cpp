/*
 * Resolves a bare file name inside the textures folder, so "white_splash.tex" is requested from
 * the cache as "textures/white_splash.tex".
 */
#include "Game/Session/GameTexture.h"

#include "Core/AsciiString.h"
#include "Image/TextureManager.h"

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
