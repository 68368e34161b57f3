// ".mmd" files come from disk and may be damaged or hostile: the node
// parser and the record readers must stay inside each node's bytes, nest no
// deeper than the limit and allocate only what the bytes can hold; a model
// they return must hold a skeleton whose parents lead to roots, and geometry
// whose indexes lie below its vertex count.
#include "Core/Log.h"
#include "Render/Models/NodeTreeReader.h"

#include <cstddef>
#include <cstdint>

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Quiet(Pelvane::LogLevel, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    static const bool quiet = (SetLogSink(&Quiet), true);
    (void)quiet;
    SmartPtr<Model> model;
    ReadNodeTreeModelBytes(model, "models/fuzz", data, size);
    if (!model)
        return 0;
    Check(Skeleton::ValidParents(model->GetSkeleton().GetBones()));
    for (uint32_t p = 0; p < model->GetPartCount(); ++p)
    {
        SmartPtr<Mesh> mesh = model->GetPart(p);
        for (uint32_t d = 0; d < mesh->GetDrawItemCount(); ++d)
        {
            const EffectBinding& binding = *mesh->GetDrawItem(d)->GetBinding();
            Check(binding.GetSources().size() == 1);
            const auto* vertices = static_cast<const MeshVertexBuffer*>(binding.GetSources()[0].Get());
            const uint32_t count = vertices->GetSource()->GetVertexCount();
            const IIndexData* indexes = binding.GetIndexBuffer()->GetSource();
            for (uint32_t i = 0; indexes != nullptr && i < indexes->GetIndexCount(); ++i)
            {
                const uint8_t* at = indexes->GetReadPointer() + size_t(i) * indexes->GetElementSize();
                Check(uint32_t(at[0] | at[1] << 8) < count);
            }
        }
    }
    return 0;
}
