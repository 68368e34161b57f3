// Loading the game's textures by file name from the "textures" folder.
#pragma once

#include "Core/SmartPtr.h"
#include "Render/Texture.h"

// Loads "textures/<name>" through the texture cache into out; out becomes
// null when the name is null or empty or the texture cannot be loaded.
void LoadGameTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, const char* name);
