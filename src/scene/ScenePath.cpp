/*
 * Keeps a route through a 3D scene as an ordered list of keyed path functions, each held by one
 * counted reference and paired with a sector. A cumulative list of key spans maps one route
 * parameter to a segment and a local key time, and FindSegment, Locate and the Evaluate calls use
 * it. Sectors read from an archive may stay as ids until the scene has sectors. Every query and
 * edit first calls ResolveSectors, which turns the stored ids into sector pointers once. Any
 * change to the segment list ends with RecomputeLengths, so the cumulative list always matches the
 * segments.
 */
#include "scene/ScenePath.h"

#include "anim/FuncKeysArchive.h"
#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicArchive.h"
#include "scene/Scene.h"
#include "scene/Scene3d.h"
#include "system/SystemNodArchive.h"

#include <utility>
#include <vector>

MW_REGISTER_CLASS(CScenePath, CMwNod)

namespace
{
// Names the class in the read errors thrown by ReadPathChunk.
constexpr const char* ReadWhat = "CScenePath";

// The least bytes one node reference or one id takes in the stream.
u32 LeastItemBytes(const CClassicArchive& ar)
{
    // A text archive can hold an item in a single character, while a binary one uses four bytes.
    // The count checks in ReadPathChunk treat this as the least size of one item.
    return ar.IsText() ? 1u : 4u;
}

// A segment's key span: last key time minus first, 0 without keys.
f32 KeySpan(const CFuncKeysPath* segment)
{
    // A null segment counts like one without keys. Example: keys at 1, 4 and 6 give 6 - 1 = 5, and
    // a single key gives 0.
    const u32 count = segment ? segment->GetKeyCount() : 0;
    return count == 0 ? 0.f : segment->GetXs()[count - 1] - segment->GetXs()[0];
}

// Only called with a non-null segment, because Locate checks the slot before using it.
f32 FirstKeyTime(const CFuncKeysPath* segment)
{
    return segment->GetKeyCount() == 0 ? 0.f : segment->GetXs()[0];
}
} // namespace

struct CScenePath::SMwMembers
{
    using C = CScenePath;
    // Both lists are reflected read-only as exact arrays of their element classes.
    static inline CMwMemberInfoContainer Paths = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Paths, "Paths", MW_FIELD(C, m_Paths),
        "Paths", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Path", &CFuncKeysPath::s_MwClassInfo);
    static inline CMwMemberInfoContainer Sectors = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Sectors, "Sectors", MW_FIELD(C, m_Sectors),
        "Sectors", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Sector", &CSceneSector::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Paths, &Sectors};
};
MW_REGISTER_MEMBERS(CScenePath, CScenePath::SMwMembers::Table)

CScenePath::CScenePath() = default;

CScenePath::~CScenePath()
{
    // Drops the one reference the path holds on each segment.
    ReleaseSegments();
}

void CScenePath::ReleaseSegments()
{
    // Each stored pointer carries one reference. Adopting it into a ref and resetting releases
    // exactly that reference, and the slot is nulled before the release.
    for (CFuncKeysPath*& segment : m_Paths)
        CMwNodRef<CFuncKeysPath>::Adopt(std::exchange(segment, nullptr)).Reset();
    m_Paths.Clear();
}

CSceneSector* CScenePath::FindSector(CScene3d* scene, const MwId& id)
{
    // Linear search by id. Because of the fallback to sector 0, an unknown id still gives a sector
    // whenever the scene has any.
    if (!scene || scene->GetSectorCount() == 0)
        return nullptr;
    for (u32 i = 0; i < scene->GetSectorCount(); ++i)
    {
        CSceneSector* sector = scene->GetSector(i);
        if (sector && *sector->GetMwIdPtr() == id)
            return sector;
    }
    return scene->GetSector(0);
}

void CScenePath::ResolveSectors()
{
    // Resolution runs at most once per load. After a read that resolved at once, or on a path
    // never read from an archive, this returns at once.
    if (m_SectorsResolved)
        return;
    // A scene with no sectors yet leaves the ids in place for a later query. A null scene goes
    // ahead, and every entry resolves to none.
    if (m_Scene && m_Scene->GetSectorCount() == 0)
        return;
    // Only the entries both lists share are resolved. The id list and the scene pointer, which
    // were kept only for this step, are then dropped.
    const u32 count =
        m_SectorIds.GetCount() < m_Sectors.GetCount() ? m_SectorIds.GetCount() : m_Sectors.GetCount();
    for (u32 i = 0; i < count; ++i)
        m_Sectors[i] = FindSector(m_Scene, m_SectorIds[i]);
    m_SectorIds.Clear();
    m_Scene = nullptr;
    m_SectorsResolved = 1;
}

u32 CScenePath::FindSegment(f32 t)
{
    ResolveSectors();
    const u32 count = m_Paths.GetCount();
    if (count == 0)
        return NoSegment;
    if (count == 1)
        return 0;
    // The cumulative lengths are compared in order, and the last segment is never compared.
    // Example: lengths 2, 5, 9 give t=2 → 0, t=3 → 1, t=7 → 2 and t=100 → 2. A negative t gives 0.
    for (u32 i = 0; i + 1 < count; ++i)
        if (t <= m_Lengths[i])
            return i;
    return count - 1;
}

bool CScenePath::Locate(f32 t, u32& segment, f32& param)
{
    segment = FindSegment(t);
    // A null segment slot fails the same way as an empty path.
    if (segment == NoSegment || !m_Paths[segment])
        return false;
    // The local parameter is t minus the lengths of the segments before it, shifted to the
    // segment's first key time. Example: with lengths 2, 5 and segment 1 first keyed at 10, t=3
    // gives segment 1 and param 10 + (3 - 2) = 11.
    param = FirstKeyTime(m_Paths[segment]) + (segment == 0 ? t : t - m_Lengths[segment - 1]);
    return true;
}

void CScenePath::Evaluate(f32 t, GmIso4& out, CSceneSector*& sector, u32& keyHint)
{
    u32 segment = 0;
    f32 param = 0.f;
    if (!Locate(t, segment, param))
    {
        out.SetIdentity();
        sector = nullptr;
        return;
    }
    sector = m_Sectors[segment];
    m_Paths[segment]->GetLocation(param, out, keyHint);
}

void CScenePath::EvaluatePosition(f32 t, GmVec3& out, u32& keyHint)
{
    u32 segment = 0;
    f32 param = 0.f;
    if (!Locate(t, segment, param))
    {
        out.Set(0.f, 0.f, 0.f);
        return;
    }
    m_Paths[segment]->GetPosition(param, out, keyHint);
}

f32 CScenePath::GetLength() const
{
    const u32 count = m_Lengths.GetCount();
    // The last cumulative entry is the sum of all spans.
    return count == 0 ? 0.f : m_Lengths[count - 1];
}

bool CScenePath::AddSegment(CFuncKeysPath* function, CSceneSector* sector)
{
    if (!function)
        return false;
    // Resolves the stored ids before the lists grow.
    ResolveSectors();
    const u32 count = m_Paths.GetCount();
    m_Paths.SetCount(count + 1);
    // The path takes its own counted reference, so the caller keeps whatever reference it held.
    m_Paths[count] = CMwNodRef<CFuncKeysPath>(function).Detach();
    m_Sectors.SetCount(count + 1);
    m_Sectors[count] = sector;
    RecomputeLengths();
    return true;
}

bool CScenePath::RemoveSegment(u32 index)
{
    ResolveSectors();
    if (index >= m_Paths.GetCount())
        return false;
    // The removed function is held until the method returns. Its reference is therefore released
    // only after the lists have shrunk.
    CMwNodRef<CFuncKeysPath> held = CMwNodRef<CFuncKeysPath>::Adopt(std::exchange(m_Paths[index], nullptr));
    m_Paths.RemoveRange(index, 1);
    m_Sectors.RemoveRange(index, 1);
    // Keeps the stored ids lined up with the segments while sectors are still unresolved.
    if (index < m_SectorIds.GetCount())
        m_SectorIds.RemoveRange(index, 1);
    RecomputeLengths();
    return true;
}

void CScenePath::RecomputeLengths()
{
    const u32 count = m_Paths.GetCount();
    m_Lengths.SetCount(count);
    // Running sum of the spans: spans 2, 3 and 4 give 2, 5 and 9.
    f32 sum = 0.f;
    for (u32 i = 0; i < count; ++i)
    {
        sum += KeySpan(m_Paths[i]);
        m_Lengths[i] = sum;
    }
}

u32 CScenePath::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The two other chunks carry no data, so nothing is read.
    case ChunkEmpty0:
    case ChunkEmpty1:
        return 0;
    case ChunkPath:
        if (ar.IsWriting())
            WritePathChunk(ar);
        else
            ReadPathChunk(ar);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

// Order: id, segment count, segment refs, scene, sector count, one id per sector, then a zero
// dropped-ref count. ReadPathChunk reads the same order.
void CScenePath::WritePathChunk(CClassicArchive& ar)
{
    m_Id.Archive(ar);
    u32 count = m_Paths.GetCount();
    ar.ArchiveNat32(&count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* segment = m_Paths[i];
        ar.ArchiveNodRef(segment);
    }
    CMwNod* scene = m_Scene;
    // Once resolved, the scene is taken from the first sector, so a path whose first sector is
    // none writes no scene.
    if (m_SectorsResolved)
        scene = m_Sectors.GetCount() != 0 && m_Sectors[0] ? m_Sectors[0]->GetScene() : nullptr;
    ar.ArchiveNodRef(scene);
    u32 sectorCount = m_Sectors.GetCount();
    ar.ArchiveNat32(&sectorCount);
    for (u32 i = 0; i < sectorCount; ++i)
    {
        MwId id;
        // An unresolved entry writes its stored id. A resolved entry that is none writes a
        // default-constructed id.
        if (!m_SectorsResolved && i < m_SectorIds.GetCount())
            id = m_SectorIds[i];
        else if (m_Sectors[i])
            id = *m_Sectors[i]->GetMwIdPtr();
        id.Archive(ar);
    }
    u32 dropped = 0;
    ar.ArchiveNat32(&dropped);
}

void CScenePath::ReadPathChunk(CClassicArchive& ar)
{
    MwId id;
    id.Archive(ar);

    u32 count = 0;
    ar.ArchiveNat32(&count);
    // Each count is checked against the least bytes per item before any vector is sized from it.
    FuncCheckCount(ar, count, LeastItemBytes(ar), ReadWhat);
    // Everything is read into locals first. A throw part way leaves the path untouched, and the
    // references gathered so far are released as the vector unwinds.
    std::vector<CMwNodRef<CFuncKeysPath>> segments(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        if (!nod)
            FuncThrowRead(ReadWhat, "null segment at", i);
        if (!nod->IsKindOf(CFuncKeysPath::ClassId))
            FuncThrowRead(ReadWhat, "segment of a wrong class at", i);
        segments[i] = static_cast<CFuncKeysPath*>(nod);
    }

    CMwNod* sceneNod = nullptr; // not counted: the scene lists its paths
    // Read uncounted and only if it is a CScene3d.
    CSystemNodArchive::ArchiveUncountedNodRefOfClass(ar, sceneNod, CScene3d::ClassId);
    CScene3d* scene = static_cast<CScene3d*>(sceneNod);

    u32 idCount = 0;
    ar.ArchiveNat32(&idCount);
    FuncCheckCount(ar, idCount, LeastItemBytes(ar), ReadWhat);
    std::vector<MwId> ids(idCount);
    for (MwId& sectorId : ids)
        sectorId.Archive(ar);

    u32 droppedCount = 0;
    ar.ArchiveNat32(&droppedCount);
    FuncCheckCount(ar, droppedCount, LeastItemBytes(ar), ReadWhat);
    // Dropped references are read and discarded only to keep the stream in step.
    for (u32 i = 0; i < droppedCount; ++i)
        CSystemNodArchive::ArchiveDroppedNodRef(ar);

    // Everything read: the path takes it. The sector list is exactly one
    // entry a segment; ids beyond are dropped, missing ones stay none.
    m_Id = id;
    // The previous segments lose their references only after the whole chunk has been read.
    ReleaseSegments();
    m_Paths.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        m_Paths[i] = segments[i].Detach();
    // Example: three segments and five ids keep three ids. Two ids with three segments leave the
    // third sector none.
    const u32 kept = idCount < count ? idCount : count;
    m_Sectors.Clear();
    m_Sectors.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        m_Sectors[i] = nullptr;
    m_SectorIds.Clear();
    // A scene that already has sectors resolves the ids at once. Otherwise the ids and the scene
    // are kept, and ResolveSectors finishes on the first query.
    if (scene && scene->GetSectorCount() != 0)
    {
        for (u32 i = 0; i < kept; ++i)
            m_Sectors[i] = FindSector(scene, ids[i]);
        m_Scene = nullptr;
        m_SectorsResolved = 1;
    }
    else
    {
        m_SectorIds.SetCount(kept);
        for (u32 i = 0; i < kept; ++i)
            m_SectorIds[i] = ids[i];
        m_Scene = scene;
        m_SectorsResolved = 0;
    }
    // The spans of the new segments define the route parameter.
    RecomputeLengths();
}
