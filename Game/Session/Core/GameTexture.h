// Loading the game's textures by file name from the "textures" folder.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <cstdint>

// Loads "textures/<name>" through the texture cache into out; out becomes
// null when the name is null or empty or the texture cannot be loaded.
void LoadGameTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, const char* name);

// The picture of the fact of fruit type `fruit`: the type's "factTexture",
// else "<name>.tex"; out becomes null for a type out of range.
void LoadFruitFactPicture(Pelvane::SmartPtr<Pelvane::Texture>& out, int32_t fruit);
