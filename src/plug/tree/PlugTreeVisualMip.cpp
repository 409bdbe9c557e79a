/*
 * Implements the level-of-detail node: levels and their far distances sit in two parallel arrays,
 * finest first, and are numbered after the ordinary children by the child accessors. Each change
 * to the distances ends in UpdateLevelTable, which rebuilds a start, a scale and a table of at
 * most five level indices. ChooseLevel reads only these to map a distance to a level,
 * UpdateForView stores that choice and GetRenderSubTree returns it. Levels are attached as
 * children and deleted only when nothing else references them; copying leaves the slots empty for
 * CloneWith to fill.
 */
#include "plug/tree/PlugTreeVisualMip.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugReflect.h"

#include <cfloat>
#include <cmath>

MW_REGISTER_CLASS(CPlugTreeVisualMip, CPlugTree)

namespace
{
// Bytes of one stored level at least: its distance and its reference.
constexpr u32 LevelRecordBytes = 8;
// Entries of the table over four levels or more.
constexpr u32 TableLength = 5;
// Normalised distances below NearEdge take the finest level and above FarEdge the coarsest,
// without reading the table.
constexpr f32 NearEdge = 0.00001f;
constexpr f32 FarEdge = 0.99999f;

// Deletes a removed level only when no reference to it remains; a level still referenced elsewhere
// stays alive.
void DestroyLevel(CPlugTree* level)
{
    if (level && level->GetRefCount() == 0)
        delete level;
}

// 1 / range, or the scale used without a range when it is empty.
f32 ScaleOf(f32 range)
{
    return range == 0.f ? CPlugTreeVisualMip::NoRangeScale : 1.f / range;
}
} // namespace

struct CPlugTreeVisualMip::SMwMembers
{
    // Writes to the far distances are routed through VirtualSet, which goes through SetLevelFarZ;
    // the level trees are exposed read-only.
    static inline CMwMemberInfoContainer LevelsFarZ =
        MwMemberContainer(MwContainerCode(EMwType_Real, EMwForm_ExactArray), Member_LevelsFarZ, "LevelsFarZ",
                          MW_FIELD(CPlugTreeVisualMip, m_LevelDescsFarZ), "FarsZ",
                          MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                          MwAccess_Read | MwAccess_Write, "FarZ");
    static inline CMwMemberInfoContainer LevelsTree =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_LevelsTree, "LevelsTree",
                          MW_FIELD(CPlugTreeVisualMip, m_LevelDescsTree), "Trees Mip", MwAccess_Read,
                          MwToolFlags_Default, MwAccess_Read, "Tree", &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&LevelsFarZ, &LevelsTree};
};
MW_REGISTER_MEMBERS(CPlugTreeVisualMip, CPlugTreeVisualMip::SMwMembers::Table)

CPlugTreeVisualMip::CPlugTreeVisualMip() : m_CurrentLevel(-1), m_TableStart(0.f), m_TableScale(0.1f)
{
    SetFlag(Flag_HasViewUpdate, true);
}

CPlugTreeVisualMip::~CPlugTreeVisualMip()
{
    ClearLevels();
}

// ---------------------------------------------------------------- children and levels

u32 CPlugTreeVisualMip::GetChildCount() const
{
    return m_Childs.GetCount() + m_LevelDescsTree.GetCount();
}

CPlugTree* CPlugTreeVisualMip::GetChild(u32 index) const
{
    const u32 childs = m_Childs.GetCount();
    // Indices past the ordinary children address levels; GetLevel answers null beyond the last
    // level and for an empty slot.
    return index < childs ? m_Childs[index] : GetLevel(index - childs);
}

s32 CPlugTreeVisualMip::GetChildIndex(const CPlugTree* node) const
{
    const s32 child = CPlugTree::GetChildIndex(node);
    if (child >= 0)
        return child;
    for (u32 i = 0; i < m_LevelDescsTree.GetCount(); ++i)
        if (node && m_LevelDescsTree[i] == node)
            return static_cast<s32>(m_Childs.GetCount() + i);
    return -1;
}

void CPlugTreeVisualMip::SetChild(CPlugTree* node, u32 index)
{
    const u32 childs = m_Childs.GetCount();
    if (index < childs)
    {
        CPlugTree::SetChild(node, index);
        return;
    }
    const u32 level = index - childs;
    // A null node, a slot past the levels or the node already there leaves the level unchanged;
    // the far distance is kept in every case.
    if (!node || level >= m_LevelDescsTree.GetCount() || m_LevelDescsTree[level] == node)
        return;
    CPlugTree* previous = m_LevelDescsTree[level];
    // The replaced level is detached first, then deleted only if nothing else references it.
    if (previous)
        DetachChild(previous);
    DestroyLevel(previous);
    m_LevelDescsTree[level] = node;
    // A level placed while the node belongs to a solid is generated at once.
    if (m_Solid)
        node->Generate(false);
    AttachChild(node);
}

CPlugTree* CPlugTreeVisualMip::RemoveChild(u32 index)
{
    const u32 childs = m_Childs.GetCount();
    if (index < childs)
        return CPlugTree::RemoveChild(index);
    const u32 level = index - childs;
    if (level >= m_LevelDescsTree.GetCount())
        return nullptr;
    CPlugTree* node = m_LevelDescsTree[level];
    m_LevelDescsTree.RemoveRange(level, 1);
    m_LevelDescsFarZ.RemoveRange(level, 1);
    if (m_LevelDescsTree.GetCount() == 0)
        m_CurrentLevel = -1;
    else if (m_CurrentLevel != 0 && m_CurrentLevel == static_cast<s32>(level))
        --m_CurrentLevel;
    if (node)
        DetachChild(node);
    // The level is detached and returned, not deleted: the caller decides what becomes of it.
    return node;
}

void CPlugTreeVisualMip::DeleteChild(CPlugTree*) {}

CPlugTree* CPlugTreeVisualMip::RemoveChild(CPlugTree*)
{
    return nullptr;
}

void CPlugTreeVisualMip::AddLevel(CPlugTree* subtree, f32 farZ)
{
    if (!subtree)
        return;
    const u32 count = m_LevelDescsTree.GetCount();
    u32 at = 0;
    // Skips every level whose far distance is not greater, so equal distances go after existing
    // ones: with 10 and 30, a level at 20 lands at slot 1.
    while (at < count && !(m_LevelDescsFarZ[at] > farZ))
        ++at;
    m_LevelDescsTree.AddCount(1);
    m_LevelDescsFarZ.AddCount(1);
    for (u32 i = count; i > at; --i)
    {
        m_LevelDescsTree[i] = m_LevelDescsTree[i - 1];
        m_LevelDescsFarZ[i] = m_LevelDescsFarZ[i - 1];
    }
    m_LevelDescsTree[at] = subtree;
    m_LevelDescsFarZ[at] = farZ;
    if (m_Solid)
        subtree->Generate(false);
    AttachChild(subtree);
    if (m_CurrentLevel == -1)
        m_CurrentLevel = 0;
    UpdateLevelTable();
}

void CPlugTreeVisualMip::AddLevelVisual(CPlugVisual* visual, f32 farZ)
{
    CPlugTree* level = new CPlugTree;
    level->SetVisual(visual, nullptr, true);
    AddLevel(level, farZ);
}

void CPlugTreeVisualMip::SetLevelFarZ(u32 index, f32 value)
{
    const u32 count = m_LevelDescsFarZ.GetCount();
    if (index >= count)
        return;
    // With 10, 20, 40, setting slot 1 to 50 fails belowUpper and leaves 20; the table is rebuilt
    // whether or not the value was stored.
    const bool aboveLower = index == 0 || m_LevelDescsFarZ[index - 1] < value;
    const bool belowUpper = index + 1 == count || value < m_LevelDescsFarZ[index + 1];
    if (aboveLower && belowUpper)
        m_LevelDescsFarZ[index] = value;
    UpdateLevelTable();
}

void CPlugTreeVisualMip::SetLevelsFarZ(const CExactArray<f32>& values)
{
    // Values past the level count are ignored, missing ones leave the old distances, and their
    // order is not checked.
    for (u32 i = 0; i < m_LevelDescsFarZ.GetCount() && i < values.GetCount(); ++i)
        m_LevelDescsFarZ[i] = values[i];
    UpdateLevelTable();
}

void CPlugTreeVisualMip::ClearLevels()
{
    for (CPlugTree* level : m_LevelDescsTree)
        if (level)
        {
            DetachChild(level);
            DestroyLevel(level);
        }
    m_LevelDescsTree.Clear();
    m_LevelDescsFarZ.Clear();
    m_CurrentLevel = -1;
}

// ---------------------------------------------------------------- level table

void CPlugTreeVisualMip::UpdateLevelTable()
{
    const u32 n = m_LevelDescsFarZ.GetCount();
    const f32* z = m_LevelDescsFarZ.GetData();
    // Two levels: start z[0] with scale 100000 sends any distance just past z[0] beyond FarEdge
    // (level 1), and entry 0 covers the rest; with one level every distance maps to level 0.
    if (n <= 2)
    {
        m_LevelTable.SetCount(1);
        m_LevelTable[0] = 0;
        m_TableStart = n == 2 ? z[0] : NoTableStart;
        m_TableScale = NoRangeScale;
        return;
    }
    m_TableStart = z[0];
    // Three levels: level 0 up to z[0], the single entry 1 between z[0] and z[1], and past z[1] c
    // exceeds FarEdge and picks level 2.
    if (n == 3)
    {
        m_LevelTable.SetCount(1);
        m_LevelTable[0] = 1;
        m_TableScale = ScaleOf(z[1] - z[0]);
        return;
    }
    // Four levels or more: the range ends at the second-last distance, past which the last level
    // is picked. Each entry holds the level at the start of its slot: z = 10, 20, 40, 80 gives
    // range 30, samples 10, 16, 22, 28, 34 and entries 1, 1, 2, 2, 2.
    const f32 range = z[n - 2] - z[0];
    m_TableScale = ScaleOf(range);
    m_LevelTable.SetCount(TableLength);
    u32 i = 1;
    for (u32 j = 0; j < TableLength; ++j)
    {
        const f32 distance = z[0] + range * static_cast<f32>(j) / static_cast<f32>(TableLength);
        while (i + 1 < n && distance > z[i])
            ++i;
        m_LevelTable[j] = i;
    }
}

void CPlugTreeVisualMip::GetLevelTable(f32& start, f32& scale, u32* entries) const
{
    start = m_TableStart;
    scale = m_TableScale;
    for (u32 j = 0; entries && j < m_LevelTable.GetCount(); ++j)
        entries[j] = m_LevelTable[j];
}

s32 CPlugTreeVisualMip::ChooseLevel(f32 distance) const
{
    const u32 n = m_LevelDescsTree.GetCount();
    if (n == 0)
        return -1;
    // c is the distance's position in the table's range, 0 at start and 1 at its end.
    const f32 c = (distance - m_TableStart) * m_TableScale;
    // Not a number (a range of nothing times an infinite distance): the
    // finest level.
    if (std::isnan(c) || c < NearEdge)
        return 0;
    if (c > FarEdge || m_LevelTable.GetCount() == 0)
        return static_cast<s32>(n - 1);
    const u32 length = m_LevelTable.GetCount();
    // With entries 1, 1, 2, 2, 2 over 10 to 40, distance 25 gives c = 0.5, slot 2 and level 2;
    // distance 21 gives slot 1 and still level 1.
    const u32 slot = std::min(static_cast<u32>(std::floor(c * static_cast<f32>(length))), length - 1);
    return static_cast<s32>(std::min(m_LevelTable[slot], n - 1));
}

void CPlugTreeVisualMip::UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4&,
                                       const GmIso4&, bool&)
{
    // An orthographic frustum uses the depth as it is; slopes of -0.5 and 0.5 give t = 0.5, so a
    // nearest face at depth 100 counts as distance 50.
    const f32 t = frustum.IsOrtho() ? 1.f : (frustum.m_MaxSlopeY - frustum.m_MinSlopeY) * 0.5f;
    m_CurrentLevel = ChooseLevel(t * (viewBox.m_Center.z - viewBox.m_HalfSize.z));
}

CPlugTree* CPlugTreeVisualMip::GetRenderSubTree()
{
    return m_CurrentLevel >= 0 ? GetLevel(static_cast<u32>(m_CurrentLevel)) : nullptr;
}

// ---------------------------------------------------------------- copying

void CPlugTreeVisualMip::CopyFrom(const CPlugTree* source, bool withLocation)
{
    CPlugTree::CopyFrom(source, withLocation);
    if (!source || !source->IsKindOf(ClassId))
        return;
    const CPlugTreeVisualMip* mip = static_cast<const CPlugTreeVisualMip*>(source);
    ClearLevels();
    // Only the distances are copied: the slots are sized to match but left null, and the table
    // comes from the copied distances.
    m_LevelDescsFarZ = mip->m_LevelDescsFarZ;
    m_LevelDescsTree.SetCount(mip->m_LevelDescsTree.GetCount());
    for (CPlugTree*& slot : m_LevelDescsTree)
        slot = nullptr;
    if (m_LevelDescsTree.GetCount())
        UpdateLevelTable();
    else
    {
        m_TableStart = NoTableStart;
        m_TableScale = NoRangeScale;
    }
}

CPlugTree* CPlugTreeVisualMip::CloneWith(CopyFunction copy)
{
    CPlugTree* result = copy(this);
    CPlugTreeVisualMip* mip = result->IsKindOf(ClassId) ? static_cast<CPlugTreeVisualMip*>(result) : nullptr;
    for (u32 i = 0; i < m_LevelDescsTree.GetCount(); ++i)
    {
        CPlugTree* level = m_LevelDescsTree[i];
        if (!level || !mip || i >= mip->m_LevelDescsTree.GetCount())
            continue;
        CPlugTree* clone = level->CloneWith(copy);
        DestroyLevel(mip->m_LevelDescsTree[i]);
        mip->m_LevelDescsTree[i] = clone;
        mip->AttachChild(clone);
    }
    for (CPlugTree* child : m_Childs)
        if (child->HasFlag(Flag_IsRooted))
            result->AddChild(child->CloneWith(copy));
    return result;
}

// ---------------------------------------------------------------- merging

void CPlugTreeVisualMip::CollectByShader(TreeBatchList& list, const TreeMergeParams& params,
                                         const TreeCollectLocation& parent)
{
    const TreeCollectLocation location = AccumulateLocation(parent);
    // Unless the model instance is kept, the node itself goes first into a closed copy batch.
    if (!KeepsModelInstance(params))
        AddTreeBatch(list, TreeBatch::Kind_Copy, true, this, location);
    TreeMergeParams levelParams = params;
    levelParams.m_SkipAttachedGenerators = 0;
    CPlugTreeVisualMip* merged = new CPlugTreeVisualMip;
    for (u32 c = 0; c < m_LevelDescsTree.GetCount(); ++c)
    {
        CPlugTree* level = m_LevelDescsTree[c];
        if (!level)
            continue;
        TreeBatchList batches;
        level->CollectByShader(batches, levelParams, location);
        // Each level's batches become one node and are freed at once, so batches of different
        // levels never merge together.
        CPlugTree* node = BuildBatchListNode(batches, levelParams);
        FreeTreeBatches(batches);
        // Only the finest level stays collidable.
        if (c > 0)
            node->SetFlag(Flag_IsCollidable, false);
        merged->AddLevel(node, m_LevelDescsFarZ[c]);
    }
    merged->UpdateBBox(false);
    // The new level-of-detail node enters the list as a closed built batch carrying this node's
    // flags.
    AddBuiltTreeBatch(list, merged, m_Flags);
}

// ---------------------------------------------------------------- members and chunks

u32 CPlugTreeVisualMip::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_LevelsFarZ)
        return CPlugTree::VirtualSet(path, value);
    path->Pop(nullptr);
    // The member as a whole is not set: only its elements, one by one.
    if (!path->HasCurrent() || path->GetCurrentKind() != MwPathKind_Index)
        return MwParam_Ok;
    u32 index = 0;
    path->PopIndex(&index);
    if (!value)
        return MwParam_NullOrRange;
    if (index >= m_LevelDescsFarZ.GetCount())
        return MwParam_NullOrRange;
    // A value out of order is refused by SetLevelFarZ, yet the call still answers MwParam_Ok.
    SetLevelFarZ(index, *static_cast<const f32*>(value));
    return MwParam_Ok;
}

void CPlugTreeVisualMip::ArchiveLevels(CClassicArchive& ar)
{
    u32 count = m_LevelDescsTree.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (u32 i = 0; i < count; ++i)
        {
            f32 farZ = m_LevelDescsFarZ[i];
            ar.ArchiveReal(&farZ);
            CMwNod* nod = m_LevelDescsTree[i];
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    // The count is checked against at least LevelRecordBytes per level before any old level is
    // cleared.
    PlugCheckCount(ar, count, LevelRecordBytes);
    ClearLevels();
    for (u32 i = 0; i < count; ++i)
    {
        f32 farZ = 0.f;
        ar.ArchiveReal(&farZ);
        CPlugTree* level = ReadOwnedNode(ar);
        // A missing node or a reference to this node is skipped with its distance, so fewer levels
        // than the count may load.
        if (!level || level == this)
            continue;
        const u32 at = m_LevelDescsTree.GetCount();
        m_LevelDescsTree.AddCount(1);
        m_LevelDescsFarZ.AddCount(1);
        m_LevelDescsTree[at] = level;
        m_LevelDescsFarZ[at] = farZ;
        AttachChild(level);
    }
    UpdateLevelTable();
}

u32 CPlugTreeVisualMip::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    u32 result = 0;
    switch (chunkId)
    {
    case ClassId:
    case ClassId + 1:
        break;
    case Chunk_Levels:
        ArchiveLevels(ar);
        break;
    default:
        result = CPlugTree::ArchiveChunk(ar, chunkId);
        break;
    }
    // The tree's flag chunk overwrites the word: the view update stays on.
    SetFlag(Flag_HasViewUpdate, true);
    return result;
}
