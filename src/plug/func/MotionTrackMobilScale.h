// CMotionTrackMobilScale: scales the owner mobil's tree (reached through the
// scene access) with its clock. Each run (per-frame buffer 24) places the
// tree at S x rest, S the uniform scale 1 + value x ScaleValue, and
// switches the tree's location use on; uninstalling switches it off. The
// rest location is the tree's own, taken when the owner is set; the tree is
// held by a dependency link from then on.
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"

class CPlugTree;

class CMotionTrackMobilScale : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackMobilScale, 0x0804A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberScaleValue = ClassId;
    static constexpr u32 ChunkScale = ClassId;
    static constexpr u32 RunScheme = 24;

    CMotionTrackMobilScale();

    // Stores the owner and takes its tree's location as the rest location.
    void SetOwner(CMwNod* owner) override;
    // Uninstalls, then the tree no longer uses its location.
    void UninstallAll() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    f32 GetScaleValue() const { return m_ScaleValue; }
    void SetScaleValue(f32 value) { m_ScaleValue = value; }
    const GmIso4& GetRestLocation() const { return m_RestLocation; }
    CPlugTree* GetTree() const;

    void Run();

    // The tree of the owner mobil, through the scene access; null for none.
    static CPlugTree* OwnerTree(CMwNod* owner);

private:
    f32 m_ScaleValue = 0.0f;
    GmIso4 m_RestLocation;
};
