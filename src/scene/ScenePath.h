// CScenePath: a route through a 3D scene made of consecutive segments, each a
// keyed path function lying in one sector. One parameter runs along the
// whole route: each segment contributes the span of its key times (last key
// time minus first, 0 without keys), and the path answers, for a parameter,
// the segment, its sector and the location or position there.
//
// The archive chunks carry the sector class's numbers. After loading, the
// sectors may be known only by id (the scene still loading): every query
// resolves them first, an id naming no sector giving the scene's first one.
// The sector list is kept exactly as long as the segment list; an entry that
// the file did not give stays none.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "scene/SceneSector.h"

class CFuncKeysPath;
class CScene3d;

class CScenePath : public CMwNod
{
    MW_DECLARE_CLASS(CScenePath, 0x0A008000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {CSceneSector::ClassId, MwChunk_Read}, {CSceneSector::ClassId + 1, MwChunk_Read},
                  {CSceneSector::ClassId + 2, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Paths = ClassId,
        Member_Sectors = ClassId + 1,
        ChunkEmpty0 = CSceneSector::ClassId,
        ChunkEmpty1 = CSceneSector::ClassId + 1,
        ChunkPath = CSceneSector::ClassId + 2,
        // FindSegment's answer for a path without segments.
        NoSegment = 0xFFFFFFFFu,
    };

    CScenePath();
    ~CScenePath() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The location of the route at t and the sector of its segment; without
    // segments the identity and no sector. keyHint is the key search's start.
    void Evaluate(f32 t, GmIso4& out, CSceneSector*& sector, u32& keyHint);
    // The same with the position only; without segments (0, 0, 0).
    void EvaluatePosition(f32 t, GmVec3& out, u32& keyHint);
    // The segment of t: the boundary belongs to the earlier segment, the last
    // takes every parameter beyond; 0 with one segment, NoSegment without.
    u32 FindSegment(f32 t);
    // The total span; 0 for an empty path.
    f32 GetLength() const;

    // Appends the function (held) and its sector. A null function is refused.
    bool AddSegment(CFuncKeysPath* function, CSceneSector* sector);
    // Lets segment index go with its sector; false past the end.
    bool RemoveSegment(u32 index);
    void RecomputeLengths();
    // Replaces sector ids kept since loading by the scene's sectors. Without a
    // scene every entry is none; a scene without sectors yet is asked again
    // on the next query.
    void ResolveSectors();

    u32 GetSegmentCount() const { return m_Paths.GetCount(); }
    CFuncKeysPath* GetSegment(u32 index) const { return m_Paths[index]; }
    CSceneSector* GetSectorOf(u32 index) const { return m_Sectors[index]; }
    f32 GetCumulativeLength(u32 index) const { return m_Lengths[index]; }
    bool AreSectorsResolved() const { return m_SectorsResolved != 0; }

private:
    // The segment of t and its own parameter; false without segments.
    bool Locate(f32 t, u32& segment, f32& param);
    // The scene's first sector with that id, else its first sector; none
    // without scene or sectors.
    static CSceneSector* FindSector(CScene3d* scene, const MwId& id);
    void ReadPathChunk(CClassicArchive& ar);
    void WritePathChunk(CClassicArchive& ar);
    void ReleaseSegments();

    MwId m_Id;
    u32 m_SectorsResolved = 1;
    CScene3d* m_Scene = nullptr;          // not counted: the scene lists its paths
    CExactArray<CFuncKeysPath*> m_Paths;  // one reference each
    CExactArray<CSceneSector*> m_Sectors; // not counted: the scene holds them
    CExactArray<MwId> m_SectorIds;        // while unresolved: the ids read
    CExactArray<f32> m_Lengths;
};
