/*
 * Builds a renderable tree from a grid of building cells. GenerateScenery shapes and displaces the
 * grid's mesh, Generate merges the crystal tree's walls into child 0, and PlaceInstances turns
 * each anchored pattern instance into an instance of its pattern's model under a group child
 * chosen by RotateGroupCode. Placements from the previous Generate are matched by instance pointer
 * and serial, so unchanged instances keep their trees and the leftovers are removed afterwards.
 * UpdateForView shows or hides the nine groups from the view rotation and frustum. Nodes taken out
 * of the subtree go through Discard, which holds still-referenced ones in m_Discarded until
 * destruction.
 */
#include "plug/tree/PlugTreeBuilding.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmMat3.h"
#include "geometry/GmMath.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellPlaceholder.h"
#include "modeling/CrystalCellTables.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"
#include "modeling/CrystalVertex.h"
#include "plug/generator/BuildingPatternInstance.h"
#include "plug/generator/PlugBuildingPattern.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTreeCrystal.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CPlugTreeBuilding, CPlugTree)

struct CPlugTreeBuilding::SMwMembers
{
    using C = CPlugTreeBuilding;
    // Exposes m_ShaderToBeUsed for reading and writing; PlaceInstances passes it to each kit's
    // GetAvailableShader.
    static inline CMwMemberInfo ShaderToBeUsed =
        MwMemberValue(EMwType_Natural, Member_ShaderToBeUsed, "ShaderToBeUsed", MW_FIELD(C, m_ShaderToBeUsed),
                      "Shader index", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&ShaderToBeUsed};
};
MW_REGISTER_MEMBERS(CPlugTreeBuilding, CPlugTreeBuilding::SMwMembers::Table)

namespace
{
// The own chunks are ClassId, ClassId + 1 and ClassId + 2 (Chunk_Building), numbered by GetChunkId
// after the inherited ones.
constexpr u32 BuildingOwnChunkCount = 3;

// Placements are numbered across the program.
u32 s_NextPlacementSerial = 0;

// Group codes 1 to 9 under the three other quarter turns about the vertical.
constexpr u32 s_GroupCodeTurns[3][9] = {
    {3, 4, 2, 1, 7, 5, 8, 6, 9},
    {2, 1, 4, 3, 8, 7, 6, 5, 9},
    {4, 3, 1, 2, 6, 8, 5, 7, 9},
};

// Two to the exponent, with a negative exponent taken as a reciprocal: 3 gives 8 and -2 gives 1 /
// 4 = 0.25. GenerateScenery uses it as the height of one unit.
f32 BuildingUnitLength(s32 exponent)
{
    return exponent >= 0 ? std::ldexp(1.0f, exponent) : 1.0f / std::ldexp(1.0f, -exponent);
}

// The scenery's merge: extent and vertex-count limits, no welding.
TreeMergeParams SceneryMergeParams()
{
    TreeMergeParams params;
    params.m_Flags = 8 | TreeMergeParams::Flag_LimitVertexCount;
    params.m_SkipAttachedGenerators = 0;
    params.m_MakeStatic = 1;
    params.m_Weld = 0;
    params.m_Replace = 0;
    params.m_ReplaceValue = 0;
    // Used only for Generate's merge of the crystal tree; the building's own Merge derives its
    // parameters from the caller's.
    params.m_MaxExtent = 50.0f;
    params.m_MaxVertexCount = 10000;
    params.m_WeldPosition = 0.0001f;
    params.m_WeldAngle = 0.2f;
    params.m_WeldColor = 0.1f;
    params.m_WeldTexCoord = 0.025f;
    params.m_Word13 = 500;
    params.m_MaxInstanceVertexCount = 5000;
    return params;
}

// Walks the whole subtree: each node that already has a shader gets its own duplicate of the given
// shader, sharing bitmaps. Nodes without a shader stay without one, and a failed duplicate leaves
// the node's shader in place.
void GiveShaderCopies(CPlugTree* node, CPlugShader* shader)
{
    if (node->GetShader())
    {
        CMwNodRef<CPlugShader> copy(shader->DuplicateSharingBitmaps());
        if (copy)
            node->SetShader(copy.Get());
    }
    for (u32 i = 0; i < node->GetChildCount(); ++i)
        if (CPlugTree* child = node->GetChild(i))
            GiveShaderCopies(child, shader);
}

// A group counts as content when it has children or a visual; UpdateForView hides it otherwise.
bool BuildingHasContent(const CPlugTree* node)
{
    return node->GetChildCount() != 0 || node->GetVisual() != nullptr;
}
} // namespace

// Makes the twelve fixed children, asks for view updates so UpdateForView runs, and wraps an empty
// grid. The cell table reference taken here is released by the destructor.
CPlugTreeBuilding::CPlugTreeBuilding()
{
    MakeChildren();
    SetFlag(Flag_HasViewUpdate, true);
    SetFlag(Flag_IsCollidable, true);
    WrapGrid(std::make_unique<CCrystalBuilding>());
    AcquireCellTables();
}

// Order matters: the cells are cleared while the grid still exists, then the crystal tree that
// owns the grid is dropped, and m_Building is nulled because it pointed into that tree. Children
// go next, the held discarded nodes last, then the cell tables.
CPlugTreeBuilding::~CPlugTreeBuilding()
{
    m_Kits.Clear();
    if (m_Building)
        m_Building->ClearCells();
    m_CrystalTree.Reset();
    m_Building = nullptr;
    ClearChildContents();
    DropAllChildren();
    m_Discarded.Clear();
    ReleaseCellTables();
}

// Calls CPlugTree::AddChild directly because the building's own AddChild override does nothing.
void CPlugTreeBuilding::MakeChildren()
{
    for (u32 i = 0; i < ChildCount; ++i)
    {
        auto* child = new CPlugTree;
        if (i == Child_Scenery)
            child->SetIdName("Scenery");
        else if (i == Child_Various)
            child->SetIdName("Various");
        else if (i == Child_Hidden)
            child->SetIdName("Hidden");
        else
        {
            CFastString name;
            // Child index 2 gives "Group_0" and index 10 gives "Group_8".
            name.Format("Group_%d", s32(i - Child_Group0));
            child->SetIdName(name.GetText());
        }
        child->SetFlag(Flag_IsVisible, i != Child_Hidden);
        CPlugTree::AddChild(child);
    }
}

// A node nobody references is deleted at once; a referenced one is kept in m_Discarded until the
// destructor clears that list. A null node is ignored.
void CPlugTreeBuilding::Discard(CPlugTree* node)
{
    if (!node)
        return;
    if (node->GetRefCount() == 0)
        delete node;
    else
        m_Discarded.Add(CMwNodRef<CPlugTree>(node));
}

void CPlugTreeBuilding::DiscardChild(CPlugTree* parent, CPlugTree* node)
{
    // Acts only when the node really is a child of the parent, so a tree already gone from that
    // parent is left alone.
    if (parent && node && parent->GetChildIndex(node) >= 0)
        Discard(parent->RemoveChild(node));
}

void CPlugTreeBuilding::DropAllChildren()
{
    // Removes from the back through the base class, since the building's RemoveChild override
    // returns null.
    while (GetChildCount())
        Discard(CPlugTree::RemoveChild(GetChildCount() - 1));
}

// The twelve children stay; only what is under them goes. The placements are forgotten because
// they point at the trees just discarded.
void CPlugTreeBuilding::ClearChildContents()
{
    for (u32 i = 0; i < GetChildCount(); ++i)
    {
        CPlugTree* child = GetChild(i);
        while (child->GetChildCount())
            DiscardChild(child, child->GetChild(child->GetChildCount() - 1));
    }
    m_Placements.Clear();
}

// The grid passes to the crystal as its mesh, and the crystal becomes the generator of a new
// crystal tree. m_Building keeps a raw pointer that stays valid only while m_CrystalTree lives.
void CPlugTreeBuilding::WrapGrid(std::unique_ptr<CCrystalBuilding> grid)
{
    CMwNodRef<CPlugTreeCrystal> tree = new CPlugTreeCrystal;
    CCrystalBuilding* raw = grid.release();
    auto* crystal = new CPlugCrystal;
    crystal->SetMesh(raw);
    tree->SetGenerator(crystal, false);
    // The old crystal tree deletes the old grid with its pieces.
    m_CrystalTree = tree;
    m_Building = raw;
}

bool CPlugTreeBuilding::HasRegularCells() const
{
    return m_Building->m_CellCount[0] != 0 && m_Building->m_CellCount[1] != 0 &&
           m_Building->m_CellCount[2] != 0;
}

bool CPlugTreeBuilding::HasCells() const
{
    return m_Building->m_CellCount[0] != 0 || m_Building->m_CellCount[1] != 0 ||
           m_Building->m_CellCount[2] != 0;
}

CrystalCellContentFactory CPlugTreeBuilding::GetPatternFactory()
{
    return &CBuildingPatternInstance::Create;
}

void CPlugTreeBuilding::ReadBuilding(CClassicArchive& ar)
{
    // Reads into a fresh grid before anything is cleared, so a throw from Archive leaves the
    // current grid and children as they were.
    auto grid = std::make_unique<CCrystalBuilding>();
    grid->Archive(ar, GetPatternFactory());
    // Placements point at instances of the old grid, so the children's contents go before the new
    // grid is wrapped.
    ClearChildContents();
    WrapGrid(std::move(grid));
}

void CPlugTreeBuilding::GetUnitSize(s32& w, s32& h) const
{
    m_Building->GetUnitSize(w, h);
}

void CPlugTreeBuilding::SetUnitSize(s32 w, s32 h)
{
    s32 w0 = 0, h0 = 0;
    GetUnitSize(w0, h0);
    // The same exponents keep the cells; other exponents clear them before the new size is set.
    if (w == w0 && h == h0)
        return;
    m_Building->ClearCells();
    m_Building->SetUnitSize(w, h);
}

u32 CPlugTreeBuilding::GetNextPlacementSerial()
{
    // Returns the counter without consuming it; only PlaceInstances advances it.
    return s_NextPlacementSerial;
}

// ---------------------------------------------------------------------------
// Kits

void CPlugTreeBuilding::TellKitIndices(u32 from)
{
    // Each kit from the given position on is told its position, keeping SetKitIndex in step with
    // the list.
    for (u32 n = from; n < m_Kits.GetCount(); ++n)
        m_Kits[n]->SetKitIndex(s32(n));
}

void CPlugTreeBuilding::ArchiveKits(CClassicArchive& ar)
{
    u32 version = KitListVersion;
    if (ar.IsWriting())
    {
        u32 count = m_Kits.GetCount();
        ar.WriteNat32(&version);
        ar.WriteNat32(&count);
        for (u32 n = 0; n < count; ++n)
        {
            CMwNod* nod = m_Kits[n].Get();
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    u32 count = 0;
    ar.ReadNat32(&version);
    ar.ReadNat32(&count);
    // Every reference takes at least one byte.
    const CClassicBuffer* buffer = ar.GetBuffer();
    // Guards Reserve against an absurd count: a count of 100 with 40 bytes left throws before the
    // list is touched. Without a buffer, no check is made.
    if (buffer && count > buffer->GetRemaining())
        throw CClassicBufferException(0, CFastString("building kits: count beyond the bytes left"));
    // Cleared only after the count check passes, so a throw there keeps the old kits.
    m_Kits.Clear();
    m_Kits.Reserve(count);
    for (u32 n = 0; n < count; ++n)
    {
        // Read as a reference the load lets go unless the list takes it: a
        // missing node or one that is not a kit is dropped.
        CMwNod* nod = CSystemNodArchive::ArchiveDroppedNodRef(ar);
        if (nod && nod->IsKindOf(CPlugBuildingKit::ClassId))
            m_Kits.Add(CMwNodRef<CPlugBuildingKit>(static_cast<CPlugBuildingKit*>(nod)));
    }
    // Indices are given after dropped entries closed the list up: if three are read and the second
    // is not a kit, the remaining two get 0 and 1.
    TellKitIndices(0);
}

s32 CPlugTreeBuilding::AddKit(CPlugBuildingKit* kit)
{
    if (!kit)
        return Refused;
    s32 w = 0, h = 0, kw = 0, kh = 0;
    GetUnitSize(w, h);
    kit->GetUnitSize(kw, kh);
    // An empty kit is accepted whatever its size; only a kit with content must match the
    // building's exponents.
    if (!kit->IsEmpty() && (kw != w || kh != h))
    {
        LogLine.Clear();
        LogLine.AppendFormat(
            "The kit cannot be used for this building: size (%d,%d) is <> from required size "
            "(%d,%d) !\r\n",
            kw, kh, w, h);
        LogFlush();
        return Refused;
    }
    for (u32 n = 0; n < m_Kits.GetCount(); ++n)
    {
        // Adding the same kit twice returns its existing index and adds nothing.
        if (m_Kits[n].Get() == kit)
        {
            LogLine.Clear();
            LogLine.AppendFormat("This kit is already in the building (n\xC2\xB0 %u).\r\n", n);
            LogFlush();
            return s32(n);
        }
    }
    m_Kits.Add(CMwNodRef<CPlugBuildingKit>(kit));
    const s32 index = s32(m_Kits.GetCount() - 1);
    kit->SetKitIndex(index);
    return index;
}

void CPlugTreeBuilding::RemoveKit(u32 index)
{
    if (index >= m_Kits.GetCount())
        return;
    // Pattern ids carry the kit index in their upper 16 bits, so after the later kits move down,
    // instance ids in the cells would name the wrong kit; the cells are cleared for that reason.
    m_Kits.RemoveAt(index);
    // The later kits' patterns keep naming their kit.
    TellKitIndices(index);
    m_Building->ClearCells();
}

void CPlugTreeBuilding::SetKit(u32 index, CPlugBuildingKit* kit)
{
    // Unlike AddKit, no sizes are compared and the cells are kept; an index out of range or a null
    // kit does nothing.
    if (index >= m_Kits.GetCount() || !kit)
        return;
    m_Kits[index] = kit;
    kit->SetKitIndex(s32(index));
}

// ---------------------------------------------------------------------------
// Patterns

u32 CPlugTreeBuilding::AddPattern(u32 kitIndex, CPlugBuildingPattern* pattern)
{
    if (!pattern)
        return 0;
    s32 w = 0, h = 0, pw = 0, ph = 0;
    GetUnitSize(w, h);
    pattern->GetUnitSize(pw, ph);
    // No exemption for empty patterns: the exponents must match exactly.
    if (pw != w || ph != h)
    {
        LogLine.Clear();
        LogLine.AppendFormat(
            "The pattern cannot be used for this building: size (%d,%d) is <> from required size "
            "(%d,%d) !\r\n",
            pw, ph, w, h);
        LogFlush();
        return 0;
    }
    CPlugBuildingKit* kit = GetKit(kitIndex);
    if (!kit)
        return 0;
    const s32 serial = kit->AddPattern(pattern);
    if (serial < 0)
        return 0;
    // Kit 1 with serial 5 gives (5 | 65536) + 1 = 65542; the + 1 keeps 0 free to mean failure.
    return (u32(serial) | (kitIndex << 16)) + 1;
}

u32 CPlugTreeBuilding::FindPatternId(const CPlugBuildingPattern* pattern) const
{
    for (u32 k = 0; k < m_Kits.GetCount(); ++k)
    {
        // The first kit whose FindSerial finds the pattern gives the id.
        const s32 serial = m_Kits[k]->FindSerial(pattern);
        if (serial >= 0)
            return (u32(serial) | (k << 16)) + 1;
    }
    return 0;
}

CPlugBuildingPattern* CPlugTreeBuilding::GetPatternById(u32 id) const
{
    if (id != 0)
    {
        // Decoding reverses the encoding: 65542 - 1 = 65541, so the kit is 65541 >> 16 = 1 and the
        // serial is 65541 & 0xFFFF = 5.
        const CPlugBuildingKit* kit = GetKit((id - 1) >> 16);
        if (kit)
            if (CPlugBuildingPattern* pattern = kit->GetPatternBySerial((id - 1) & 0xFFFF))
                return pattern;
    }
    // Reached for id 0 and for an id whose kit or serial no longer exists.
    const CPlugBuildingKit* first = GetKit(0);
    return first && !first->IsEmpty() ? first->GetPattern(0) : nullptr;
}

void CPlugTreeBuilding::RemovePattern(CPlugBuildingPattern* pattern)
{
    // The id must be found before the pattern leaves its kit, since FindPatternId could not find
    // it afterwards.
    const u32 id = FindPatternId(pattern);
    if (id == 0)
        return;
    m_Kits[(id - 1) >> 16]->RemovePatternBySerial((id - 1) & 0xFFFF);
    // Cells are scanned only when every axis has cells; otherwise only the kit changes.
    if (!HasRegularCells())
        return;
    // Every cell holding an instance of the pattern lets go of it; the
    // anchored instances, which their cells owned, are deleted once every
    // cell is clear of them.
    CFastBuffer<CCrystalCellContent*> anchored;
    s32 r[6] = {};
    m_Building->GetCellRange(r[0], r[1], r[2], r[3], r[4], r[5]);
    for (s32 k = r[4]; k <= r[5]; ++k)
        for (s32 j = r[2]; j <= r[3]; ++j)
            for (s32 i = r[0]; i <= r[1]; ++i)
            {
                CCrystalCellContent* piece = nullptr;
                SCrystalCellPos offset;
                if (!m_Building->GetCell({i, j, k}, piece, offset) || !piece)
                    continue;
                // Placeholders are skipped because they are not pattern instances.
                if (CCrystalCellPlaceholder::Is(piece))
                    continue;
                const auto* instance = dynamic_cast<const CBuildingPatternInstance*>(piece);
                if (!instance || instance->m_PatternId != id)
                    continue;
                // A zero offset marks the instance's anchor cell; the other cells it covers only
                // refer to it.
                if (offset == SCrystalCellPos{})
                    anchored.Add(piece);
                m_Building->SetCell({i, j, k}, nullptr, SCrystalCellPos{});
            }
    for (CCrystalCellContent* piece : anchored)
        delete piece;
}

// ---------------------------------------------------------------------------
// Tree operations

CPlugTree* CPlugTreeBuilding::FindById(MwId id)
{
    if (m_Id == id)
        return this;
    CPlugTree* hidden = GetChild(Child_Hidden);
    return hidden ? hidden->FindById(id) : nullptr;
}

CPlugTree* CPlugTreeBuilding::FindByModelId(MwId id)
{
    return m_Model && m_ModelNodeId == id ? this : nullptr;
}

u32 CPlugTreeBuilding::RotateGroupCode(u32 code, const GmMat3& rotation)
{
    // Codes outside 1 to 9 map to 0, which PlaceInstance sends to "Various".
    if (code == 0 || code > 9)
        return 0;
    // Only rotations that keep the vertical axis have a group; any tilt gives 0.
    if (!rotation.GetRow(1).IsNear(GmVec3{0.f, 1.f, 0.f}))
        return 0;
    const GmVec3 first = rotation.GetRow(0);
    if (first.IsNear(GmVec3{1.f, 0.f, 0.f}))
        return code;
    // For example, a first row near (0, 0, -1) uses the first table row, so code 1 becomes 3; code
    // 9 stays 9 under every turn.
    const GmVec3 turns[3] = {{0.f, 0.f, -1.f}, {-1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}};
    for (u32 t = 0; t < 3; ++t)
        if (first.IsNear(turns[t]))
            return s_GroupCodeTurns[t][code - 1];
    return 0;
}

void CPlugTreeBuilding::GenerateScenery()
{
    CPlugBuildingKit* kit = GetKit(0);
    // The eight texture corners are taken only from a kit that has a default shader.
    if (kit && kit->GetDefaultShader())
        std::copy(kit->GetTexCorners(), kit->GetTexCorners() + 8, m_Building->m_ChannelCorners);
    if (kit && kit->GetDisplacementAmplitude() != 0.f)
    {
        // The displacement below moves the points off their places: they go
        // back first, so that generations do not add up.
        for (CCrystalGridCell* cell : m_Building->m_Cells)
            if (cell)
                cell->m_Dirty |= CCrystalGridCell::DirtyPoints;
        m_Building->m_GenFlags |= CCrystalGridMesh::GenCellsChanged;
    }
    m_Building->Generate();
    m_Building->SetFacesVisible(false);
    if (!kit)
        return;
    CPlugShader* shader = kit->GetDefaultShader();
    const u32 material = kit->GetDefaultMaterial();
    for (CCrystalFace* face : m_Building->m_Faces)
    {
        // Every face takes the kit's default shader. The material replaces only the low 16 bits of
        // the surface id: 0x00030007 with material 2 becomes 0x00030002.
        face->m_Material = shader;
        face->m_SurfaceId = (face->m_SurfaceId & 0xFFFF0000u) | material;
    }
    const f32 a = kit->GetDisplacementAmplitude();
    s32 we = 0, he = 0;
    if (kit->IsEmpty())
        GetUnitSize(we, he);
    else
        kit->GetUnitSize(we, he);
    // The unit height comes from the kit's exponent, or from the building's when the kit is empty.
    const f32 h = BuildingUnitLength(he);
    CMwRandom& random = GetMwRandom();
    bool moved = false;
    for (CCrystalVertex* vertex : m_Building->m_Vertices)
    {
        if (!vertex)
            continue;
        bool allVisible = true;
        for (const CCrystalFace* face : vertex->m_Faces)
            allVisible = allVisible && face->m_IsVisible != 0;
        if (!allVisible)
            continue;
        // x and z draw their numbers too and move by 0.
        random.Next();
        const u32 r2 = random.Next();
        random.Next();
        // The y offset runs from -h * a to +h * a: with h = 4 and a = 0.1, r2 = 0 gives -0.4 and
        // r2 = 32767 gives +0.4.
        vertex->m_Position.y += -h * a + (f32(r2) / 32767.0f) * 2.0f * h * a;
        moved = true;
    }
    // Geometry is flagged as changed only when a vertex actually moved under a nonzero amplitude.
    if (moved && a != 0.f)
        m_Building->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
}

void CPlugTreeBuilding::Generate(bool)
{
    // Without cells the building only turns invisible; children and placements stay as they are.
    if (!HasCells())
    {
        SetFlag(Flag_IsVisible, false);
        return;
    }
    SetFlag(Flag_IsVisible, true);
    CFastBuffer<BuildingPlacement> placed;
    GenerateScenery();

    m_CrystalTree->Generate(true);
    CPlugTree* merged = nullptr;
    m_CrystalTree->Merge(merged, SceneryMergeParams());
    if (merged)
    {
        // The merged walls take the place of child 0.
        CPlugTree* previous = m_Childs[Child_Scenery];
        // Written straight into m_Childs because the SetChild override does nothing. The new tree
        // is attached before the old one is detached and discarded.
        m_Childs[Child_Scenery] = merged;
        if (m_Solid)
            merged->Generate(false);
        AttachChild(merged);
        DetachChild(previous);
        Discard(previous);
    }

    // A working copy: PlaceInstances removes each reused record from it, so what is left
    // afterwards are placements whose instances were not placed again.
    CFastBuffer<BuildingPlacement> previous = m_Placements;
    PlaceInstances(previous, placed);

    SetFlag(Flag_IsVisible, true);
    // Groups that were emptied once may hold instances again.
    for (u32 i = Child_Scenery; i < Child_Hidden; ++i)
        GetChild(i)->SetFlag(Flag_IsVisible, true);
    UpdateBBox(true);
    HideEmpty();

    for (const BuildingPlacement& record : previous)
        RemovePlacedTree(record.m_Tree);
    m_Placements = placed;
}

void CPlugTreeBuilding::PlaceInstances(CFastBuffer<BuildingPlacement>& previous,
                                       CFastBuffer<BuildingPlacement>& placed)
{
    // Without cells on every axis nothing is placed, so every previous placement stays in the list
    // and Generate removes its tree.
    if (!HasRegularCells())
        return;
    const CPlugBuildingKit* firstKit = GetKit(0);
    // In a park every instance goes to "Various" (group code 0).
    const bool park = firstKit && firstKit->IsPark();
    s32 r[6] = {};
    m_Building->GetCellRange(r[0], r[1], r[2], r[3], r[4], r[5]);
    for (s32 k = r[4]; k <= r[5]; ++k)
        for (s32 j = r[2]; j <= r[3]; ++j)
            for (s32 i = r[0]; i <= r[1]; ++i)
            {
                CCrystalCellContent* piece = nullptr;
                SCrystalCellPos offset;
                // Only the anchor cell places an instance, so an instance covering several cells
                // is placed once.
                if (!m_Building->GetCell({i, j, k}, piece, offset) || !piece ||
                    !(offset == SCrystalCellPos{}))
                    continue;
                if (CCrystalCellPlaceholder::Is(piece))
                    continue;
                auto* instance = dynamic_cast<CBuildingPatternInstance*>(piece);
                if (!instance)
                    continue;
                CPlugBuildingPattern* pattern = GetPatternById(instance->m_PatternId);
                if (!pattern || !pattern->GetModel() || !pattern->GetModel()->GetTree())
                    continue;

                u32 found = previous.GetCount();
                for (u32 p = 0; p < previous.GetCount(); ++p)
                    if (previous[p].m_Instance == instance)
                    {
                        found = p;
                        break;
                    }
                // The pointer alone is not enough; the stored serial must match too, and an
                // instance with a negative serial is always treated as new.
                const bool same = found < previous.GetCount() && instance->m_Serial >= 0 &&
                                  previous[found].m_Serial == u32(instance->m_Serial);
                if (same)
                {
                    BuildingPlacement record = previous[found];
                    // Swap-removes the matched record so later searches skip it and it is not
                    // removed at the end.
                    previous[found] = previous[previous.GetCount() - 1];
                    previous.RemoveLast();
                    if (!instance->m_IsDirty)
                    {
                        placed.Add(record);
                        continue;
                    }
                    // A dirty instance keeps its serial but gets a fresh tree.
                    RemovePlacedTree(record.m_Tree);
                    instance->m_IsDirty = 0;
                }
                else
                {
                    instance->m_Serial = s32(s_NextPlacementSerial++);
                    instance->m_IsDirty = 0;
                }
                const u32 code =
                    park ? 0 : RotateGroupCode(pattern->GetGroupCode(), instance->m_Location.m_Rot);
                // The shader comes from the kit named in the instance's id, which can differ from
                // the kit of the fallback pattern GetPatternById returned.
                const CPlugBuildingKit* kit = GetKit((instance->m_PatternId - 1) >> 16);
                CPlugShader* shader = kit ? kit->GetAvailableShader(m_ShaderToBeUsed) : nullptr;
                CPlugTree* tree = PlaceInstance(*pattern, shader, code, *instance);
                placed.Add(BuildingPlacement{instance, tree, u32(instance->m_Serial)});
            }
}

CPlugTree* CPlugTreeBuilding::PlaceInstance(CPlugBuildingPattern& pattern, CPlugShader* shader, u32 groupCode,
                                            CBuildingPatternInstance& instance)
{
    CPlugTree* tree = pattern.GetModel()->GetTree()->Instantiate();
    tree->SetUseLocation(true);
    tree->SetLocation(instance.m_Location);
    // The instance's stored ids are set before adding and read back after, so an id given while
    // adding is kept for the next placement.
    tree->SetId(instance.m_TreeId);
    if (shader)
        GiveShaderCopies(tree, shader);
    if (CPlugTree* hidden = pattern.GetHiddenCopy())
    {
        hidden->SetUseLocation(true);
        hidden->SetLocation(instance.m_Location);
        hidden->SetId(instance.m_HiddenTreeId);
        GetChild(Child_Hidden)->AddChild(hidden);
        instance.m_HiddenTreeId = hidden->GetId();
    }
    // Code 0 goes to child 1, "Various"; codes 1 to 9 go to children 2 to 10, so code 3 lands in
    // child 4, "Group_2".
    CPlugTree* group = GetChild(groupCode == 0 ? Child_Various : groupCode + 1);
    group->SetFlag(Flag_IsCollidable, true);
    group->AddChild(tree);
    instance.m_TreeId = tree->GetId();
    return tree;
}

void CPlugTreeBuilding::RemovePlacedTree(CPlugTree* tree)
{
    if (!tree)
        return;
    CPlugTree* parent = tree->GetParent();
    // The tree is discarded from whichever group holds it; otherwise "Various" is tried, and
    // DiscardChild does nothing if the tree is not there.
    for (u32 i = Child_Group0; i <= Child_Group8; ++i)
        if (parent == GetChild(i))
        {
            DiscardChild(parent, tree);
            return;
        }
    DiscardChild(GetChild(Child_Various), tree);
}

void CPlugTreeBuilding::UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4& view,
                                      const GmIso4&, bool&)
{
    const CPlugBuildingKit* kit = GetKit(0);
    // In a park the groups keep whatever visibility they have.
    if (kit && kit->IsPark())
        return;
    const f32 cx = viewBox.m_Center.x, cy = viewBox.m_Center.y, cz = viewBox.m_Center.z;
    const f32 hx = viewBox.m_HalfSize.x, hy = viewBox.m_HalfSize.y, hz = viewBox.m_HalfSize.z;
    const f32 zmin = cz - hz;
    const f32 zmax = cz + hz;
    f32 n = frustum.m_Near;
    if (frustum.m_IsOrtho)
        n -= frustum.m_Far;
    f32 a = 1.f, b = 1.f, c = 1.f, d = 1.f;
    // The box factors are computed only when both depth bounds of the view box are at or past the
    // threshold; otherwise they stay 1.
    if (!(zmin < n || zmax < n))
    {
        auto f = [zmin, zmax](f32 s)
        { return std::max(s / std::sqrt(s * s + zmin * zmin), s / std::sqrt(s * s + zmax * zmax)); };
        a = f(cx + hx);
        b = f(hx - cx);
        c = f(cy + hy);
        d = f(hy - cy);
    }
    // t is half the vertical slope span and v twice its arctangent in degrees. With t = 1 and an
    // aspect of 1, v is 90, and both cosH and cosV are cos 45° ≈ 0.707.
    const f32 t = 0.5f * (frustum.m_MaxSlopeY - frustum.m_MinSlopeY);
    const f32 v = 2.f * std::atan(t) * 180.f / GmPi;
    const f32 aspect = frustum.m_MaxSlopeX / frustum.m_MaxSlopeY;
    const f32 cosH = std::cos(v * aspect * GmPi / 360.f);
    const f32 cosV = std::cos(std::atan(t));
    a = std::min(a, cosH);
    b = std::min(b, cosH);
    c = std::min(c, cosV);
    d = std::min(d, cosV);

    const f32* m = view.m_Rot.m;
    const f32 r00 = m[0], r02 = m[2], r11 = m[4], r20 = m[6], r21 = m[7], r22 = m[8];
    auto x = [a, b](f32 s) { return s > 0.f ? a : b; };
    auto y = [c, d](f32 s) { return s > 0.f ? c : d; };
    // Comparisons with a NaN operand are false.
    const bool g0 = r20 <= x(-r00);
    const bool g1 = -r20 <= x(r00);
    const bool g2 = r22 <= x(-r02);
    const bool g3 = -r22 <= x(r02);
    // Groups 0 to 3 each use one test, groups 4 to 7 a pair joined by "or", and group 8 the
    // vertical test on r21 and r11.
    const bool tests[9] = {g0, g1, g2, g3, g0 || g2, g0 || g3, g1 || g2, g1 || g3, r21 <= y(-r11)};
    CPlugTree* various = GetChild(Child_Various);
    various->SetFlag(Flag_IsVisible, BuildingHasContent(various));
    for (u32 i = 0; i < 9; ++i)
    {
        CPlugTree* group = GetChild(Child_Group0 + i);
        group->SetFlag(Flag_IsVisible, BuildingHasContent(group) && tests[i]);
    }
    // "Hidden" stays invisible after every view update.
    GetChild(Child_Hidden)->SetFlag(Flag_IsVisible, false);
}

void CPlugTreeBuilding::Merge(CPlugTree*& out, const TreeMergeParams& params)
{
    // The caller's parameters are copied, with replacing on, welding off and both limits set to
    // 50, before each of children 0 to 10 is merged.
    TreeMergeParams copy = params;
    copy.m_Weld = 0;
    copy.m_ReplaceValue = 0;
    copy.m_Replace = 1;
    copy.m_Word13 = 50;
    copy.m_MaxInstanceVertexCount = 50;
    auto* result = new CPlugTreeBuilding;
    for (u32 i = Child_Scenery; i < Child_Hidden; ++i)
    {
        CPlugTree* merged = nullptr;
        GetChild(i)->Merge(merged, copy);
        if (merged)
            result->CPlugTree::SetChild(merged, i);
    }
    result->UpdateBBox(true);
    out = result;
}

// ---------------------------------------------------------------------------
// Chunks

u32 CPlugTreeBuilding::GetChunkCount() const
{
    return CPlugTree::GetChunkCount() + BuildingOwnChunkCount;
}

u32 CPlugTreeBuilding::GetChunkId(u32 index) const
{
    const u32 inherited = CPlugTree::GetChunkCount();
    if (index < inherited)
        return CPlugTree::GetChunkId(index);
    index -= inherited;
    // Inherited chunks come first, then ClassId, ClassId + 1 and Chunk_Building; any later index
    // ends the list with MwChunk_End.
    return index < BuildingOwnChunkCount ? ClassId + index : MwChunk_End;
}

u32 CPlugTreeBuilding::GetChunkFlags(u32 chunkId) const
{
    // With cells, the children chunk is only read, never written, since Generate rebuilds the
    // children; the building chunk is written only while there are cells.
    if (chunkId == Chunk_Childs)
        return HasCells() ? MwChunk_Read : CPlugTree::GetChunkFlags(chunkId);
    if (chunkId == ClassId || chunkId == ClassId + 1)
        return MwChunk_Read;
    if (chunkId == Chunk_Building)
        return HasCells() ? MwChunk_ReadWrite : MwChunk_Read;
    return CPlugTree::GetChunkFlags(chunkId);
}

u32 CPlugTreeBuilding::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (ar.IsWriting())
    {
        if (chunkId == Chunk_Building)
            ArchiveBuildingChunk(ar);
        else if (chunkId != ClassId && chunkId != ClassId + 1)
            return CPlugTree::ArchiveChunk(ar, chunkId);
        return 0;
    }
    u32 result = 0;
    if (chunkId == Chunk_Building)
        ArchiveBuildingChunk(ar);
    else if (chunkId == Chunk_Childs)
        ReadChildsChunk(ar, chunkId);
    else if (chunkId != ClassId && chunkId != ClassId + 1)
        result = CPlugTree::ArchiveChunk(ar, chunkId);
    // Set after every chunk read, so a loaded building still gets its view updates.
    SetFlag(Flag_HasViewUpdate, true);
    return result;
}

void CPlugTreeBuilding::ReadChildsChunk(CClassicArchive& ar, u32 chunkId)
{
    // The stored children take the place of the twelve made by the
    // constructor; a list that is not twelve children gives them back.
    m_Placements.Clear();
    DropAllChildren();
    CPlugTree::ArchiveChunk(ar, chunkId);
    if (GetChildCount() == ChildCount)
        return;
    LogLine.Clear();
    LogLine.AppendFormat(
        "CPlugTreeBuilding: %u stored children in place of %u, the children are made anew\r\n",
        GetChildCount(), u32(ChildCount));
    LogFlush();
    DropAllChildren();
    MakeChildren();
}

void CPlugTreeBuilding::ArchiveBuildingChunk(CClassicArchive& ar)
{
    // The same order serves both writing and reading: kits, then the grid body, then the shader
    // index.
    ArchiveKits(ar);
    if (ar.IsWriting())
        m_Building->Archive(ar, GetPatternFactory());
    else
        ReadBuilding(ar);
    ar.ArchiveNat32(&m_ShaderToBeUsed);
}
