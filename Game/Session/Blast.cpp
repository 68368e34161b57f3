// Blast rays: set-up, growth and ageing, and the one batch they are all
// drawn from.
#include "Game/Session/Blast.h"

#include "Game/Session/GameObjectFactory.h"

namespace
{

Pelvane::MeshVertex g_batch[Blast::kBatchBlasts * Blast::kVerticesPerBlast];
int32_t g_blastCount = 0;

} // namespace

Blast::Blast()
{
    flags &= ~(kFlagInactive | kFlagRemove);
}

void Blast::Init(uint32_t, int32_t, const Pelvane::Vector3*) {}

void Blast::Update(float) {}

void Blast::FillVertices() {}

void Blast::DrawAll() {}

const Pelvane::MeshVertex* Blast::GetBatch()
{
    return g_batch;
}

int32_t Blast::GetBlastCount()
{
    return g_blastCount;
}

void InstallBlast()
{
    RegisterGameObjectKind<Blast>(kObjectBlast);
}
