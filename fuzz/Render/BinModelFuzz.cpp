// ".binmodel" files come from disk and may be damaged or hostile: the reader
// must stay inside the bytes and allocate only what they can hold, and a
// model it returns must only hold geometry whose indexes lie below its
// vertex count and parts bound to bones of its own skeleton.
#include "Core/Log.h"
#include "Render/Models/BinModelReader.h"
#include "Render/Models/MeshBuffers.h"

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
    ReadBinModelBytes(model, "fuzz.binmodel", data, size);
    if (!model)
        return 0;
    Check(model->GetSkeleton().GetBoneCount() >= model->GetPartCount());
    for (uint32_t p = 0; p < model->GetPartCount(); ++p)
    {
        SmartPtr<Mesh> mesh = model->GetPart(p);
        for (const MeshBoundsRecord& record : mesh->GetBoundsRecords())
            Check(record.bone >= -1 && record.bone < int32_t(model->GetSkeleton().GetBoneCount()));
        for (uint32_t d = 0; d < mesh->GetDrawItemCount(); ++d)
        {
            SmartPtr<EffectDrawer> drawer = mesh->GetDrawItem(d);
            const EffectBinding& binding = *drawer->GetBinding();
            Check(binding.GetIndexBuffer() && binding.GetSources().size() == 1);
            const auto* vertices = static_cast<const MeshVertexBuffer*>(binding.GetSources()[0].Get());
            const uint32_t count = vertices->GetSource()->GetVertexCount();
            const auto* indexes = static_cast<const IndexData*>(binding.GetIndexBuffer()->GetSource());
            for (uint32_t i = 0; indexes != nullptr && i < indexes->GetIndexCount(); ++i)
                Check(indexes->GetIndex(i) < count);
        }
    }
    return 0;
}
