/*
 * Ties the network player control to the boat it drives. The boat is looked up again on every call
 * from the game player's mobil, so both writing and applying do nothing while that mobil is
 * missing or is not a toy boat.
 */
#include "regatta/OrqControlPlayerNet.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "game/GamePlayer.h"
#include "scene/boat/SceneToyBoat.h"

MW_REGISTER_CLASS(COrqControlPlayerNet, CGameControlPlayerNet)

COrqControlPlayerNet::COrqControlPlayerNet() = default;

COrqControlPlayerNet::~COrqControlPlayerNet() = default;

CSceneToyBoat* COrqControlPlayerNet::GetBoat() const
{
    CSceneMobil* mobil = m_GamePlayer ? m_GamePlayer->GetMobil() : nullptr;
    return mobil && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil) : nullptr;
}

void COrqControlPlayerNet::WriteNetState(CClassicBuffer* stream)
{
    // For any other kind of buffer the cast gives null, and the write is skipped.
    auto* memory = dynamic_cast<CClassicBufferMemory*>(stream);
    if (CSceneToyBoat* boat = GetBoat(); boat && memory)
        boat->WriteNetState(memory);
}

bool COrqControlPlayerNet::ApplyNetState(CClassicBufferMemory* stream, f32 age)
{
    CSceneToyBoat* boat = GetBoat();
    if (!boat || !stream)
        return false;
    // An age of -0.3 reaches the boat as 0, while 0.25 passes through unchanged.
    return boat->ApplyNetState(stream, age > 0.0f ? age : 0.0f);
}
