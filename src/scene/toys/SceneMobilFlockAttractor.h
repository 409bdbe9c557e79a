// CSceneMobilFlockAttractor: a placed point that the flocks use as a spawn
// point, an attractor or a repulsor. It has no behaviour of its own: the
// flocks read its four fields, its location and its tree (hidden while a
// flock runs). The weight it gives at a distance e is w x (e / Radius) raised
// to Power (w is the flock's own factor); a Radius of 0 gives no weight.
//
// Chunk ClassId: f32 Radius, f32 Power, u32 SpawnCount, u32 IsRepulsor.
#pragma once

#include "scene/SceneMobil.h"

class CSceneMobilFlockAttractor : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneMobilFlockAttractor, 0x0A069000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneMobil, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Radius = ClassId,
        Member_Power,
        Member_SpawnCount,
        Member_IsRepulsor,
    };

    CSceneMobilFlockAttractor() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // w x (distance / Radius) ^ Power; 0 when Radius is 0 (no term).
    f32 GetWeight(f32 distance, f32 w) const;

    u32 m_SpawnCount = 5; // birds a bird flock spawns here; 0: a pure attractor
    f32 m_Radius = 10.f;
    f32 m_Power = 2.f;
    u32 m_IsRepulsor = 0;
};

// The attractor list that closes a flock's chunk: u32 version 10, the count,
// the references. Writing writes the list and answers false. Reading checks
// the count against the bytes left, leaves the references read in `read`
// (for the flock to install after its other fields) and answers true.
bool SceneArchiveFlockAttractors(CClassicArchive& ar, const CFastBuffer<CSceneMobilFlockAttractor*>& list,
                                 CFastBuffer<CMwNod*>& read);
