// CMotionTrackMobilRotate: turns the owner in proportion to its clock. Each
// run (per-frame buffer 24) turns it by (value - last value) x LoopAngle
// about each axis whose component of Axe is not 0 (the components are
// switches only: their size does not matter): about the object's own axes
// (IsLeftMult: location := location x R, position kept), or through the
// mobil's corpus turn about the pivot (1, 0, 0). R = Rz Ry Rx.
//
// LoopAngle is in degrees at the member and in radians in the field and the
// chunk (default a full turn).
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

class CMotionTrackMobilRotate : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackMobilRotate, 0x08035000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberLoopAngle = ClassId;
    static constexpr u32 MemberAxe = ClassId + 1;
    static constexpr u32 MemberIsLeftMult = ClassId + 2;
    // The angle; the angle and the axis; the angle, the axis and IsLeftMult.
    static constexpr u32 ChunkAngle = ClassId;
    static constexpr u32 ChunkAxe = ClassId + 1;
    static constexpr u32 ChunkLeftMult = ClassId + 2;
    static constexpr u32 RunScheme = 24;
    static constexpr f32 FullTurn = 6.2831855f;

    CMotionTrackMobilRotate();

    void InstallAll() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // LoopAngle in degrees.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    f32 GetLoopAngle() const { return m_LoopAngle; }
    void SetLoopAngle(f32 radians) { m_LoopAngle = radians; }
    const GmVec3& GetAxe() const { return m_Axe; }
    void SetAxe(const GmVec3& axe) { m_Axe = axe; }
    bool IsLeftMult() const { return m_IsLeftMult != 0; }
    void SetLeftMult(bool left) { m_IsLeftMult = left ? 1u : 0u; }

    void Run();

private:
    f32 m_LastValue = 0.0f;
    f32 m_LoopAngle = FullTurn;
    u32 m_IsLeftMult = 0;
    GmVec3 m_Axe = {0.0f, 1.0f, 0.0f};
};
