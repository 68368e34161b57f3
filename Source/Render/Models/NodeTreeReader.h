// The ".mmd" model reader: the records stored in a node tree (model with
// its bones and inline meshes; material, texture, parameter-list and
// geometry nodes; index and vertex records) and how each becomes an engine
// object. The record readers are registered in the ObjectReaderRegistry.
//
// Damaged files (cut records, counts the data cannot hold, parents that
// loop, indexes past their vertices, a colour of four floats counted as four
// bytes, 32-bit indexes that do not fit 16 bits) give a null model and a
// log line.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Models/DataTree.h"
#include "Render/Models/MeshBuffers.h"
#include "Render/Models/MeshData.h"
#include "Render/Models/Model.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

// Vertex format fields (bit positions).
namespace VertexFormat
{
constexpr uint32_t TexCoordShift = 0;  // 2 bits
constexpr uint32_t ColourShift = 2;    // 3 bits
constexpr uint32_t NormalShift = 5;    // 2 bits
constexpr uint32_t PositionShift = 7;  // 2 bits
constexpr uint32_t ExtraShift = 9;     // 2 bits
constexpr uint32_t ExtraCountShift = 13; // 3 bits: count - 1
constexpr uint32_t TangentShift = 20;  // 2 bits
constexpr uint32_t BinormalShift = 22; // 2 bits
constexpr uint32_t Float = 3;
constexpr uint32_t PackedBytes = 7;
} // namespace VertexFormat

// Index record flags: low four bits 1 (16-bit), 2 (32-bit), else none; high
// four bits the primitive.
constexpr uint8_t IndexFlags16 = 0x1;
constexpr uint8_t IndexFlags32 = 0x2;
constexpr uint8_t IndexTriangleList = 0x20;

// Bytes per component of a size code (0 for 0).
uint32_t VertexCodeSize(uint32_t code);
// The stride and declaration of a vertex format; false (logged) for a
// colour of code 3.
bool BuildVertexDeclaration(uint32_t format, uint32_t& stride, VertexDeclaration& declaration);

SmartPtr<Model> ReadModelRecord(DataNode& node);
SmartPtr<Mesh> ReadMeshRecord(DataNode& node);
SmartPtr<IndexBuffer> ReadIndexRecord(DataNode& node);
SmartPtr<IVertexData> ReadVertexRecord(DataNode& node);
bool ReadBoneList(DataNode& node, std::vector<Bone>& bones);

void RegisterNodeTreeReaders();
// Reads the file at path; out is null on failure.
void ReadNodeTreeModel(SmartPtr<Model>& out, ModelCache& cache, const char* path);
// Reads bytes in memory; folder is what relative file names resolve against.
void ReadNodeTreeModelBytes(SmartPtr<Model>& out, const char* folder, const uint8_t* bytes, size_t size);

} // namespace Pelvane
