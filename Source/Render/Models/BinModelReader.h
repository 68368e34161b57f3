// The tagged binary model reader (".binmodel"): a stream of tagged tokens
// (see ModelTokens.h) read in one pass into a Model.
//
// Every geometry is one "faces" record followed by one "verts" record, drawn
// with the shared unlit effect set and the material current at its "verts"
// record. A damaged file (cut tokens, counts the bytes cannot hold, records
// out of order, indexes past their vertices, an unknown tag or version)
// gives a null model and one log line.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Drawing/Effect.h"
#include "Render/Models/Model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pelvane
{

// Limits of what a ".binmodel" may ask for.
constexpr uint32_t BinModelMaxMeshes = 4096;

// The nine parameters every ".binmodel" material declares.
const std::vector<EffectParameterDef>& GetBinModelMaterialDefs();

// Reads the file at path (as given); out is null on any failure.
void ReadBinModel(SmartPtr<Model>& out, ModelCache& cache, const char* path);
// Reads bytes already in memory, naming the model name.
void ReadBinModelBytes(SmartPtr<Model>& out, const char* name, const uint8_t* bytes, size_t size);

} // namespace Pelvane
