/*
 * Holds the block editor's grid: a flat vector of occupying cells, the current blocks the cursor
 * moves, and the placed copies. Moving or rotating a current block changes the block, and then
 * RetestCurrent lists its cells that lie outside the dimensions or on an occupied slot and moves
 * its scene mobil. Placing needs that list to be empty: it clones the block, writes the clone's
 * cells into the slots, shows the clone and joins its crystal entry link to the previous copy's
 * exit link. m_Shown holds the shown mobils, and two markers follow m_NextLink and m_CurrentLink.
 */
#include "game/modes/GameEditorGrid.h"

#include "game/modes/GameEditorConstants.h"
#include "hms/HmsItem.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeCrystal.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <algorithm>

namespace
{
// The built-in solid that marks a link.
constexpr u32 LinkMarkerSystemFile = 20;
// Slack on RetestCurrent's bounds: with 16 cells along x, a cell at x = 15.000005 is not outside,
// since 15.000005 <= 16 - 1 + 0.00001.
constexpr f32 GridTolerance = 0.00001f;
constexpr u32 BlockCollisionGroup = 4;

// The crystal mesh generating the mobil's tree, or null.
CCrystalMesh* EditorCrystalMeshOf(CSceneMobil* mobil)
{
    // Without a crystal-generated tree the result is null; the cast below relies on that test.
    CPlugTree* tree = mobil ? mobil->GetTree() : nullptr;
    if (!tree || !tree->IsCrystalGenerated())
        return nullptr;
    return static_cast<CPlugCrystal*>(tree->GetGenerator())->GetMesh();
}

// The world location of a link of the mobil's crystal: the tree's global
// location followed by the mobil's.
GmIso4 EditorLinkWorld(CSceneMobil* mobil)
{
    // A missing tree or mobil location counts as identity, so the product falls back to the part
    // that exists.
    GmIso4 tree = GmIso4Identity;
    if (CPlugTree* root = mobil->GetTree())
        root->GetGlobalLocation(tree, true);
    GmIso4 place = GmIso4Identity;
    if (const GmIso4* at = mobil->GetLocation())
        place = *at;
    GmIso4 world;
    world.SetProduct(tree, place);
    return world;
}

// The identity rotation at the centroid of the link's vertices carried by
// the location.
GmIso4 EditorLinkMarkerLocation(const CCrystalLink* link, const GmIso4& world)
{
    GmVec3 sum = {0.0f, 0.0f, 0.0f};
    // Null vertices are skipped but still counted in n: vertices at x = 0, null and 6 give 6 / 3 =
    // 2. An empty link leaves the sum at zero.
    const u32 n = link->m_Vertices.GetCount();
    for (u32 i = 0; i < n; ++i)
        if (const CCrystalVertex* v = link->m_Vertices[i])
            sum += v->m_Position;
    if (n)
        sum *= 1.0f / static_cast<f32>(n);
    GmIso4 out = GmIso4Identity;
    out.m_Trans.SetTransformed(sum, world);
    return out;
}

// The solid stops sharing its model and its crystal tree is built again.
void EditorRebuildCrystal(CSceneMobil* mobil)
{
    CPlugTree* tree = mobil->GetTree();
    if (CPlugSolid* solid = mobil->GetItem()->GetSolid())
        solid->SetUseModel(false);
    // The tree is read again after SetUseModel(false), so the rebuild works on the tree the solid
    // has at that point.
    tree = mobil->GetTree();
    if (!tree)
        return;
    // A crystal tree rebuilds itself; a crystal-generated tree rebuilds its generator and then
    // updates its bounding box.
    if (tree->IsKindOf(CPlugTreeCrystal::ClassId))
        static_cast<CPlugTreeCrystal*>(tree)->Rebuild();
    else if (tree->IsCrystalGenerated())
    {
        static_cast<CPlugCrystal*>(tree->GetGenerator())->Rebuild();
        tree->UpdateBBox(true);
    }
}

// Link 1 of a crystal with exactly two links (an exit) or link 0 of one
// with at least one (an entry).
CCrystalLink* EditorExitLink(CSceneMobil* mobil)
{
    CCrystalMesh* mesh = EditorCrystalMeshOf(mobil);
    return mesh && mesh->m_Links.GetCount() == 2 ? mesh->m_Links[1] : nullptr;
}

CCrystalLink* EditorEntryLink(CSceneMobil* mobil)
{
    CCrystalMesh* mesh = EditorCrystalMeshOf(mobil);
    return mesh && mesh->m_Links.GetCount() >= 1 ? mesh->m_Links[0] : nullptr;
}
} // namespace

CGameEditorGrid::~CGameEditorGrid()
{
    // Each block is hidden while the vectors still hold it, before the markers are dropped.
    for (SCurrentEntry& entry : m_Current)
        HideBlock(entry.m_Block.Get());
    for (auto& block : m_Placed)
        HideBlock(block.Get());
    DropMarker(m_NextMarker);
    DropMarker(m_CurrentMarker);
    m_Current.clear();
    m_Placed.clear();
}

void CGameEditorGrid::Init(const GmVec3& dims, CScene3d* scene)
{
    m_Dims = dims;
    // Each dimension is truncated: dims (16, 16, 16) give 4096 null slots.
    const auto count =
        static_cast<size_t>(dims.x) * static_cast<size_t>(dims.z) * static_cast<size_t>(dims.y);
    m_Occupancy.assign(count, nullptr);
    m_Scene = scene;
}

CSceneMobil* CGameEditorGrid::GetBlockMobil(const CGameEditorBlock* block)
{
    CPlugSolid* solid = block ? block->GetSolid() : nullptr;
    CMwNod* item = solid ? solid->GetItem() : nullptr;
    if (!item)
        return nullptr;
    CMwNod* owner = static_cast<CHmsItem*>(item)->GetOwner();
    return owner && owner->IsKindOf(CSceneMobil::ClassId) ? static_cast<CSceneMobil*>(owner) : nullptr;
}

CGameEditorGrid::SCurrentEntry* CGameEditorGrid::FindCurrent(const CGameEditorBlock* block)
{
    // The returned pointer lies inside m_Current and is valid only until that vector grows or
    // shrinks.
    for (SCurrentEntry& entry : m_Current)
        if (entry.m_Block.Get() == block)
            return &entry;
    return nullptr;
}

const CGameEditorGrid::SCurrentEntry* CGameEditorGrid::FindCurrent(const CGameEditorBlock* block) const
{
    for (const SCurrentEntry& entry : m_Current)
        if (entry.m_Block.Get() == block)
            return &entry;
    return nullptr;
}

s32 CGameEditorGrid::SlotOf(const GmVec3& cell) const
{
    if (!IsCellInside(cell))
        return -1;
    // x weighs 1, z 16 and y 256: cell (2, 1, 3) gives 2 + 48 + 256 = 306. With dims (16, 16, 16)
    // the largest slot is 15 + 240 + 3840 = 4095.
    const s32 slot = GameEditor::CellIndex(cell.x, cell.y, cell.z);
    return slot >= 0 && static_cast<size_t>(slot) < m_Occupancy.size() ? slot : -1;
}

bool CGameEditorGrid::IsCellInside(const GmVec3& cell) const
{
    return cell.x >= 0.0f && cell.x < m_Dims.x && cell.y >= 0.0f && cell.y < m_Dims.y && cell.z >= 0.0f &&
           cell.z < m_Dims.z;
}

bool CGameEditorGrid::CanPlaceAt(CGameEditorBlock* block, const GmVec3& anchor) const
{
    if (!block || !IsCellInside(anchor))
        return false;
    for (u32 i = 0; i < block->GetCellCount(); ++i)
    {
        const CGameEditorBlockCell* cell = block->GetCell(i);
        // Anchor (15, 0, 0) with a cell at offset (1, 0, 0) reaches x = 16, which is outside a
        // 16-wide grid, so placing there is refused.
        const GmVec3 at = anchor + GmVec3{cell->m_X, cell->m_Y, cell->m_Z};
        if (!IsCellInside(at) || GetOccupant(at))
            return false;
    }
    return true;
}

CGameEditorBlockCell* CGameEditorGrid::GetOccupant(const GmVec3& cell) const
{
    const s32 slot = SlotOf(cell);
    return slot < 0 ? nullptr : m_Occupancy[static_cast<size_t>(slot)];
}

void CGameEditorGrid::ShowBlock(CGameEditorBlock* block)
{
    // Only the first sector receives the mobil, at identity; without a sector the mobil is still
    // held in m_Shown. RetestCurrent or PlaceBlock sets its location later.
    CSceneSector* sector = m_Scene && m_Scene->GetSectorCount() ? m_Scene->GetSector(0) : nullptr;
    CMwNodRef<CSceneMobil> mobil = new CSceneMobil;
    mobil->SetSolid(block->GetSolid());
    mobil->GetItem()->SetCollisionGroup(BlockCollisionGroup);
    m_Shown.push_back(mobil);
    if (sector)
        sector->AddMobil(mobil.Get(), GmIso4Identity);
}

void CGameEditorGrid::HideBlock(CGameEditorBlock* block)
{
    CSceneMobil* mobil = GetBlockMobil(block);
    if (!mobil)
        return;
    // The reference keeps the mobil alive while the sector and m_Shown let go of it.
    CMwNodRef<CSceneMobil> keep = mobil;
    if (mobil->GetSector())
        mobil->GetSector()->RemoveMobil(mobil);
    auto it =
        std::find_if(m_Shown.begin(), m_Shown.end(), [mobil](const auto& m) { return m.Get() == mobil; });
    if (it != m_Shown.end())
        m_Shown.erase(it);
}

void CGameEditorGrid::DropMarker(CMwNodRef<CSceneMobil>& marker)
{
    // An empty marker is only reset.
    if (marker && marker->GetSector())
        marker->GetSector()->RemoveMobil(marker.Get());
    marker.Reset();
}

CMwNodRef<CSceneMobil> CGameEditorGrid::NewMarker(CSceneSector* sector, const GmIso4& location)
{
    CMwNodRef<CSceneMobil> marker = new CSceneMobil;
    // If the built-in model does not load, the marker has no solid but still gets the screen-size
    // record and joins the sector.
    if (CPlugSolid* model =
            static_cast<CPlugSolid*>(LoadPresentSystemNod(LinkMarkerSystemFile, CPlugSolid::ClassId)))
    {
        CMwNodRef<CPlugSolid> instance = model->Instantiate();
        marker->SetSolid(instance.Get());
    }
    auto* record = new SHmsConstantScreenSize;
    record->m_Enabled = 1;
    record->m_Active = 1;
    record->m_Unused0 = 0;
    record->m_ReferenceSize = 0.1f;
    record->m_Pivot.Set(0.0f, 0.0f, 0.0f);
    marker->GetItem()->SetConstantScreenSize(record);
    if (sector)
        sector->AddMobil(marker.Get(), location);
    return marker;
}

void CGameEditorGrid::UpdateCurrentMarker(CGameEditorBlock* block)
{
    CSceneMobil* mobil = GetBlockMobil(block);
    if (!mobil)
        return;
    // When a link is tracked and a marker exists, only the marker is moved; the link is picked
    // again only after m_CurrentLink is cleared.
    if (m_CurrentLink && m_CurrentMarker)
    {
        m_CurrentMarker->SetLocation(EditorLinkMarkerLocation(m_CurrentLink, EditorLinkWorld(mobil)));
        return;
    }
    // Otherwise link 0 becomes the tracked link; a crystal without links drops the marker.
    CCrystalLink* entry = EditorEntryLink(mobil);
    if (!entry)
    {
        DropMarker(m_CurrentMarker);
        return;
    }
    m_CurrentLink = entry;
    const GmIso4 at = EditorLinkMarkerLocation(entry, EditorLinkWorld(mobil));
    if (m_CurrentMarker)
        m_CurrentMarker->SetLocation(at);
    else
        m_CurrentMarker = NewMarker(mobil->GetSector(), at);
}

u32 CGameEditorGrid::AddCurrentBlock(CGameEditorBlock* block, const GmVec3& anchor)
{
    if (!block || block->m_Grid || FindCurrent(block))
        return 0;
    block->m_Grid = this;
    // ShowBlock runs before the move so that RetestCurrent finds a mobil to place.
    m_Current.push_back({CMwNodRef<CGameEditorBlock>(block), {}});
    ShowBlock(block);
    UpdateCurrentMarker(block);
    return MoveCurrentBlock(block, anchor);
}

u32 CGameEditorGrid::RemoveCurrentBlock(CGameEditorBlock* block)
{
    auto it = std::find_if(m_Current.begin(), m_Current.end(),
                           [block](const SCurrentEntry& e) { return e.m_Block.Get() == block; });
    if (it == m_Current.end())
        return 0;
    CMwNodRef<CGameEditorBlock> keep = block;
    HideBlock(block);
    // The entry is swapped with the last one and popped, which takes constant time but does not
    // keep m_Current's order; the reference above holds the block past the pop.
    if (&*it != &m_Current.back())
        *it = std::move(m_Current.back());
    m_Current.pop_back();
    // The current marker and its link are dropped whichever block they followed.
    DropMarker(m_CurrentMarker);
    m_CurrentLink = nullptr;
    return 1;
}

u32 CGameEditorGrid::RetestCurrent(SCurrentEntry& entry)
{
    CGameEditorBlock* block = entry.m_Block.Get();
    // Blocking cells are appended, so callers clear m_Blocking first.
    const GmVec3& anchor = block->GetAnchor();
    for (u32 i = 0; i < block->GetCellCount(); ++i)
    {
        CGameEditorBlockCell* cell = block->GetCell(i);
        const GmVec3 at = anchor + GmVec3{cell->m_X, cell->m_Y, cell->m_Z};
        // A cell within the slack but with a negative coordinate has no slot, so GetOccupant does
        // not block it either.
        const bool outside = at.x < -GridTolerance || at.x > m_Dims.x - 1.0f + GridTolerance ||
                             at.y < -GridTolerance || at.y > m_Dims.y - 1.0f + GridTolerance ||
                             at.z < -GridTolerance || at.z > m_Dims.z - 1.0f + GridTolerance;
        if (outside || GetOccupant(at))
            entry.m_Blocking.push_back(cell);
    }
    if (CSceneMobil* mobil = GetBlockMobil(block))
    {
        GmIso4 location;
        block->GetLocation(location);
        mobil->SetLocation(location);
    }
    UpdateCurrentMarker(block);
    return entry.m_Blocking.empty() ? 1u : 0u;
}

u32 CGameEditorGrid::MoveCurrentBlock(CGameEditorBlock* block, const GmVec3& delta)
{
    SCurrentEntry* entry = FindCurrent(block);
    if (!entry)
        return 0;
    entry->m_Blocking.clear();
    // The block moves even when its new place is blocked; the answer only tells whether it may be
    // placed there.
    block->Translate(delta);
    return RetestCurrent(*entry);
}

u32 CGameEditorGrid::RotateCurrentBlock(CGameEditorBlock* block, const GmMat3& m)
{
    SCurrentEntry* entry = FindCurrent(block);
    if (!entry)
        return 0;
    entry->m_Blocking.clear();
    block->Rotate(m);
    return RetestCurrent(*entry);
}

u32 CGameEditorGrid::GetBlockingCellCount(CGameEditorBlock* block) const
{
    const SCurrentEntry* entry = FindCurrent(block);
    return entry ? static_cast<u32>(entry->m_Blocking.size()) : 0u;
}

CGameEditorBlockCell* CGameEditorGrid::GetBlockingCell(CGameEditorBlock* block, u32 i) const
{
    const SCurrentEntry* entry = FindCurrent(block);
    return entry && i < entry->m_Blocking.size() ? entry->m_Blocking[i] : nullptr;
}

u32 CGameEditorGrid::PlaceBlock(CGameEditorBlock* block, const GmVec3& anchor)
{
    // A block that is not current counts zero blocking cells and is accepted.
    if (!block || GetBlockingCellCount(block) != 0)
        return 0;
    CMwNodRef<CGameEditorBlock> copy = block->Clone();
    m_Placed.push_back(copy);
    // Cells outside the grid have no slot: they are skipped.
    for (u32 i = 0; i < copy->GetCellCount(); ++i)
    {
        CGameEditorBlockCell* cell = copy->GetCell(i);
        // Each slot now points at a cell of the clone, replacing whatever cell it held before.
        const s32 slot = SlotOf(anchor + GmVec3{cell->m_X, cell->m_Y, cell->m_Z});
        if (slot >= 0)
            m_Occupancy[static_cast<size_t>(slot)] = cell;
    }
    ShowBlock(copy.Get());
    // The clone's mobil takes the original block's location.
    copy->SetAnchor(anchor);
    CSceneMobil* mobil = GetBlockMobil(copy.Get());
    if (mobil)
    {
        GmIso4 location;
        block->GetLocation(location);
        mobil->SetLocation(location);
    }

    // The road of the copy joins the road of the block placed before it.
    CCrystalLink* entry = mobil ? EditorEntryLink(mobil) : nullptr;
    const GmIso4 entryWorld = mobil ? EditorLinkWorld(mobil) : GmIso4Identity;
    if (m_Placed.size() >= 2 && mobil)
    {
        // The clone is already at the back, so size - 2 is the block placed just before it; that
        // block gives an exit only when its crystal has exactly two links.
        CSceneMobil* previous = GetBlockMobil(m_Placed[m_Placed.size() - 2].Get());
        CCrystalLink* exit = previous ? EditorExitLink(previous) : nullptr;
        if (exit && entry)
        {
            const GmIso4 exitWorld = EditorLinkWorld(previous);
            CCrystalLink::Connect(exit, exitWorld, entry, entryWorld, nullptr);
            EditorRebuildCrystal(previous);
            EditorRebuildCrystal(mobil);
        }
    }

    // The next marker shows the copy's exit.
    CCrystalMesh* mesh = mobil ? EditorCrystalMeshOf(mobil) : nullptr;
    // Two or more links are enough here; the marker is carried by entryWorld, the clone's own
    // world location.
    m_NextLink = mesh && mesh->m_Links.GetCount() >= 2 ? mesh->m_Links[1] : nullptr;
    if (m_NextLink)
    {
        const GmIso4 at = EditorLinkMarkerLocation(m_NextLink, entryWorld);
        if (m_NextMarker)
            m_NextMarker->SetLocation(at);
        else
            m_NextMarker = NewMarker(mobil->GetSector(), at);
    }
    else
        DropMarker(m_NextMarker);

    // Clearing the link makes UpdateCurrentMarker pick link 0 of the still current block again.
    m_CurrentLink = nullptr;
    UpdateCurrentMarker(block);
    return 1;
}

void CGameEditorGrid::CloseLoop()
{
    // With fewer than two placed blocks nothing is joined.
    if (m_Placed.size() < 2)
        return;
    CSceneMobil* last = GetBlockMobil(m_Placed.back().Get());
    CSceneMobil* first = GetBlockMobil(m_Placed.front().Get());
    CCrystalLink* exit = last ? EditorExitLink(last) : nullptr;
    CCrystalLink* entry = first ? EditorEntryLink(first) : nullptr;
    if (!exit || !entry)
        return;
    // The world locations are taken before both rebuilds and passed unchanged to SetTransforms;
    // the members are cleared afterwards.
    m_LoopLinks[0] = exit;
    m_LoopLinks[1] = entry;
    m_LoopLocations[0] = EditorLinkWorld(last);
    m_LoopLocations[1] = EditorLinkWorld(first);
    CCrystalLink::Connect(exit, m_LoopLocations[0], entry, m_LoopLocations[1], nullptr);
    EditorRebuildCrystal(last);
    EditorRebuildCrystal(first);
    CCrystalLink::SetTransforms(m_LoopLinks[0], m_LoopLocations[0], m_LoopLinks[1], m_LoopLocations[1],
                                nullptr);
    m_LoopLinks[0] = m_LoopLinks[1] = nullptr;
    m_LoopLocations[0] = m_LoopLocations[1] = GmIso4{};
}

void CGameEditorGrid::ClearCurrentBlocks()
{
    // Placed blocks and the occupancy stay; only the current blocks and both markers go.
    DropMarker(m_NextMarker);
    DropMarker(m_CurrentMarker);
    for (SCurrentEntry& entry : m_Current)
        HideBlock(entry.m_Block.Get());
    m_Current.clear();
}
