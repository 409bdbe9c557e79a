/*
 * Reflection, dependency tracking, archiving and scene setup of the sea toy. Five drawing reals
 * (ClampMaxAmplitude, CoefMovTexture, MinTextureView, MaxTextureView, CoefMinView) live both in
 * the sea and in its swell table: CopyTableValues pulls them from the table, and SetMirrored,
 * reached through VirtualSet, writes a new value to both. The frustum tree is held as a
 * dependency, linked and unlinked by SetSeaTree, so its destruction or release clears m_Tree.
 * Archive chunks come in three layouts, each ending with the tree reference, and OnLoaded then
 * zeroes the table's wind and copies its values in. CreateSurface builds a fresh table, grid tree
 * and solid for a sea made in code.
 */
#include "scene/boat/SceneToySea.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "plug/visual/PlugVisual.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneToySea, CSceneToy)

static_assert(sizeof(CMwNodRef<CSceneToyMeteo>) == sizeof(CMwNod*), "Meteo is reflected as a node field");

namespace
{
using CSea = CSceneToySea;
// SeaPlain members are read and written straight to their field; Mirrored ones add VirtualSet, so
// a write passes through CSceneToySea::VirtualSet, which checks node classes and keeps the table's
// copy equal.
constexpr u32 SeaPlain = MwAccess_Read | MwAccess_Write;
constexpr u32 Mirrored = SeaPlain | MwAccess_VirtualSet;
// Reals of the oldest chunk that no longer mean anything.
constexpr u32 DroppedOldReals = 18;

// Declares a reflected member of type EMwType_Real, so the real members below do not repeat the
// type.
template <class FieldRef>
constexpr CMwMemberInfo SeaReal(u32 id, const char* name, const FieldRef& field, const char* label, u32 flags)
{
    return MwMemberValue(EMwType_Real, id, name, field, label, flags);
}
} // namespace

struct CSceneToySea::SMwMembers
{
    static inline CMwMemberInfoClass Meteo =
        MwMemberClass(Member_Meteo, "Meteo", MW_FIELD(CSea, m_Meteo), "Meteo", Mirrored, MwToolFlags_Default,
                      &CSceneToyMeteo::s_MwClassInfo);
    static inline CMwMemberInfoClass Houles =
        MwMemberClass(Member_Houles, "Houles", MW_FIELD(CSea, m_HouleTable), "Houles", Mirrored,
                      MwToolFlags_Default, &CSceneToySeaHouleTable::s_MwClassInfo);
    // The member is named ClampMaxAmplitude but carries the label "EcumeCoef".
    static inline CMwMemberInfo ClampMaxAmplitude =
        SeaReal(Member_ClampMaxAmplitude, "ClampMaxAmplitude", MW_FIELD(CSea, m_ClampMaxAmplitude),
                "EcumeCoef", Mirrored);
    static inline CMwMemberInfo CoefMovTexture =
        SeaReal(Member_CoefMovTexture, "CoefMovTexture", MW_FIELD(CSea, m_CoefMovTexture), "CoefMovTexture",
                Mirrored);
    static inline CMwMemberInfo MinTextureView =
        SeaReal(Member_MinTextureView, "MinTextureView", MW_FIELD(CSea, m_MinTextureView), "MinTextureView",
                Mirrored);
    static inline CMwMemberInfo MaxTextureView =
        SeaReal(Member_MaxTextureView, "MaxTextureView", MW_FIELD(CSea, m_MaxTextureView), "MaxTextureView",
                Mirrored);
    static inline CMwMemberInfo CoefMinView =
        SeaReal(Member_CoefMinView, "CoefMinView", MW_FIELD(CSea, m_CoefMinView), "CoefMinView", Mirrored);
    // Valtest1 and Valtest2 have no VirtualSet; FillSingleGrid uses them as colour blend weights,
    // Valtest2 when a vertex's colour is at or below the new foam, Valtest1 when it is above.
    static inline CMwMemberInfo Valtest1 =
        SeaReal(Member_Valtest1, "Valtest1", MW_FIELD(CSea, m_Valtest1), "Valtest1", SeaPlain);
    static inline CMwMemberInfo Valtest2 =
        SeaReal(Member_Valtest2, "Valtest2", MW_FIELD(CSea, m_Valtest2), "Valtest2", SeaPlain);
    static inline CMwMemberInfo* const Table[] = {&Meteo,          &Houles,         &ClampMaxAmplitude,
                                                  &CoefMovTexture, &MinTextureView, &MaxTextureView,
                                                  &CoefMinView,    &Valtest1,       &Valtest2};
};
MW_REGISTER_MEMBERS(CSceneToySea, CSceneToySea::SMwMembers::Table)

CSceneToySea::CSceneToySea() = default;

// Unlinks the tree through SetSeaTree, which also clears the view callback if it still points at
// this sea.
CSceneToySea::~CSceneToySea()
{
    SetSeaTree(nullptr);
}

// ---------------------------------------------------------------- tree

void CSceneToySea::SetSeaTree(CPlugTreeFrustrum* tree)
{
    // The same tree again returns here, so the dependency is never added twice.
    if (tree == m_Tree)
        return;
    if (m_Tree)
    {
        // The callback is cleared only when its context is this sea; a callback another owner
        // installed is left alone.
        if (m_Tree->GetCallbackContext() == this)
            m_Tree->SetViewUpdateCallback(nullptr, nullptr);
        m_Tree->DependantRemoveIfPresent(this);
    }
    m_Tree = tree;
    if (m_Tree)
        m_Tree->DependantAdd(this);
}

// m_Tree is cleared before the base class sees the node, so the sea never keeps a pointer to a
// destroyed tree.
void CSceneToySea::OnDependencyDestroyed(CMwNod* nod)
{
    if (nod == m_Tree)
        m_Tree = nullptr;
    CSceneToy::OnDependencyDestroyed(nod);
}

void CSceneToySea::OnDependencyReleased(CMwNod* nod)
{
    // The tree's last reference went: it is deleted once we let go.
    if (nod == m_Tree)
        m_Tree = nullptr;
    CSceneToy::OnDependencyReleased(nod);
}

// ---------------------------------------------------------------- table and wind

u32 CSceneToySea::GetHeight(f32 x, f32 z, f32& height) const
{
    if (!m_HouleTable)
    {
        height = 0.0f;
        return 0;
    }
    // The height uses the sea's own clock, which moves only in AdvanceClock while a view grid is
    // built.
    return m_HouleTable->GetHeight(x, z, height, m_Clock);
}

void CSceneToySea::InitHouleTable(CSceneToySeaHouleTable* table)
{
    // Unlike SetHouleTable this assigns even when the sea had no table; a null table clears it and
    // copies nothing.
    m_HouleTable = table;
    if (table)
        CopyTableValues();
}

void CSceneToySea::SetHouleTable(CSceneToySeaHouleTable* table)
{
    // Refused when the new table is null or there is no current table; neither the table nor the
    // five values change then.
    if (!table || !m_HouleTable)
        return;
    m_HouleTable = table;
    CopyTableValues();
}

void CSceneToySea::SetMeteo(CSceneToyMeteo* meteo)
{
    if (meteo != m_Meteo.Get())
        m_Meteo = meteo;
}

// Needs a non-null m_HouleTable; every caller checks it first.
void CSceneToySea::CopyTableValues()
{
    const CSceneToySeaHouleTable& table = *m_HouleTable;
    m_ClampMaxAmplitude = table.m_ClampMaxAmplitude;
    m_CoefMovTexture = table.m_CoefMovTexture;
    m_MinTextureView = table.m_MinTextureView;
    m_MaxTextureView = table.m_MaxTextureView;
    m_CoefMinView = table.m_CoefMinView;
}

// Writes one drawing real into the sea and, when a table exists, the matching field of the table,
// keeping both copies equal.
void CSceneToySea::SetMirrored(u32 memberId, f32 value)
{
    CSceneToySeaHouleTable* table = m_HouleTable.Get();
    const auto write = [&](f32 CSea::*mine, f32 CSceneToySeaHouleTable::*mirror)
    {
        this->*mine = value;
        if (table)
            table->*mirror = value;
    };
    using T = CSceneToySeaHouleTable;
    switch (memberId)
    {
    case Member_ClampMaxAmplitude:
        return write(&CSea::m_ClampMaxAmplitude, &T::m_ClampMaxAmplitude);
    case Member_CoefMovTexture:
        return write(&CSea::m_CoefMovTexture, &T::m_CoefMovTexture);
    case Member_MinTextureView:
        return write(&CSea::m_MinTextureView, &T::m_MinTextureView);
    case Member_MaxTextureView:
        return write(&CSea::m_MaxTextureView, &T::m_MaxTextureView);
    default:
        // Any other id lands here; VirtualSet calls this only with the five mirrored ids, so
        // CoefMinView is the fifth.
        return write(&CSea::m_CoefMinView, &T::m_CoefMinView);
    }
}

// ---------------------------------------------------------------- members

u32 CSceneToySea::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_Meteo:
    case Member_Houles:
    {
        CMwNod* current = id == Member_Meteo ? static_cast<CMwNod*>(m_Meteo.Get()) : m_HouleTable.Get();
        u32 result = MwParam_Ok;
        // A path that goes on into the current Meteo or Houles node is handed to that node's
        // ParamSet and its result returned; otherwise value is taken as the new node itself.
        if (MwForwardPastNod(path, current, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        const u32 classId = id == Member_Meteo ? CSceneToyMeteo::ClassId : CSceneToySeaHouleTable::ClassId;
        // A node of the wrong class gives MwParam_NullOrRange; a null node passes, then SetMeteo
        // clears the meteo while SetHouleTable ignores it.
        if (nod && !nod->IsKindOf(classId))
            return MwParam_NullOrRange;
        if (id == Member_Meteo)
            SetMeteo(static_cast<CSceneToyMeteo*>(nod));
        else
            SetHouleTable(static_cast<CSceneToySeaHouleTable*>(nod));
        return MwParam_Ok;
    }
    case Member_ClampMaxAmplitude:
    case Member_CoefMovTexture:
    case Member_MinTextureView:
    case Member_MaxTextureView:
    case Member_CoefMinView:
    {
        f32 real = 0.0f;
        // A value MwTakeValue cannot read as a real is refused and nothing changes.
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        SetMirrored(id, real);
        return MwParam_Ok;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- archive

CSceneToySeaHouleTable* CSceneToySea::ReplaceTable()
{
    // Each call drops the current table reference for a new empty table.
    m_HouleTable = CMwNodRef<CSceneToySeaHouleTable>(new CSceneToySeaHouleTable);
    return m_HouleTable.Get();
}

// The tree reference must be a CPlugTreeFrustrum; on reading it goes through SetSeaTree so the
// dependency moves to the loaded tree.
void CSceneToySea::ArchiveTreeRef(CClassicArchive& ar)
{
    CMwNod* nod = m_Tree;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugTreeFrustrum::ClassId);
    if (!ar.IsWriting())
        SetSeaTree(static_cast<CPlugTreeFrustrum*>(nod));
}

u32 CSceneToySea::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Read only: a bitmap, five reals (the first four build one swell), DroppedOldReals reals
    // discarded, then the tree. All reals are read even without a bitmap, so the stream stays in
    // step.
    case ClassId:
    {
        if (ar.IsWriting())
            return 0;
        CMwNod* bitmap = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, bitmap, CPlugBitmap::ClassId);
        f32 values[5] = {};
        ar.ReadReal(values, 5);
        f32 dropped[DroppedOldReals] = {};
        ar.ReadReal(dropped, DroppedOldReals);
        if (bitmap)
            ReplaceTable()->AddHouleWithTexture(static_cast<CPlugBitmap*>(bitmap), values[0], values[1],
                                                values[2], values[3]);
        ArchiveTreeRef(ar);
        return 0;
    }
    // Read only: a fresh table reads its own swell list from the stream, then the tree follows.
    case ClassId + 1:
    {
        if (ar.IsWriting())
            return 0;
        ReplaceTable()->ReadHouleList(ar);
        ArchiveTreeRef(ar);
        return 0;
    }
    // Read and written: the table as a node reference, then the tree; after reading, the tree's
    // visual is set to use vertex colours, which the grid fill writes with foam.
    case ClassId + 2:
    {
        CMwNod* nod = m_HouleTable.Get();
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneToySeaHouleTable::ClassId);
        if (!ar.IsWriting())
            m_HouleTable = static_cast<CSceneToySeaHouleTable*>(nod);
        ArchiveTreeRef(ar);
        if (!ar.IsWriting() && m_Tree && m_Tree->GetVisual())
            m_Tree->GetVisual()->SetUseColorVertex(true);
        return 0;
    }
    // Only two of the five drawing reals are archived in this chunk, in both directions.
    case ClassId + 3:
        ar.ArchiveReal(&m_ClampMaxAmplitude);
        ar.ArchiveReal(&m_CoefMovTexture);
        return 0;
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}

void CSceneToySea::OnLoaded()
{
    CSceneToy::OnLoaded();
    if (!m_HouleTable)
        return;
    // The table's wind is zeroed and its five drawing values copied into the sea after every load.
    m_HouleTable->SetWind(0.0f, 0.0f);
    CopyTableValues();
}

// ---------------------------------------------------------------- surface and scene

void CSceneToySea::CreateSurface()
{
    // The new table starts without swells; the tree is a 1 by 1 layout of GridPoints by GridPoints
    // points with vertex colours on.
    ReplaceTable();
    CPlugTreeFrustrum* tree = new CPlugTreeFrustrum;
    tree->BuildGrid(1, 1, GridPoints, GridPoints);
    if (CPlugVisual* visual = tree->GetVisual())
        visual->SetUseColorVertex(true);
    if (CPlugShader* shader = tree->GetShader())
        shader->SetSortParams(true, CPlugShader::SortPosition_Beginning, 0, true, true);
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(tree);
    // The tree is linked as a dependency before the solid is handed to the toy.
    SetSeaTree(tree);
    SetSolid(solid.Get());
}

void CSceneToySea::OnAddedToScene()
{
    CPlugSolid* solid = GetItem()->GetSolid();
    // A solid that uses a model has it detached before the sea enters the scene.
    if (solid && solid->GetModel() && solid->GetUseModel())
        solid->DetachModel();
    // Installed before the base entry so each view that draws the tree calls ViewGridCallback to
    // rebuild the grid.
    if (m_Tree)
        m_Tree->SetViewUpdateCallback(this, &CSceneToySea::ViewGridCallback);
    m_Clock = 0.0f;
    CSceneToy::OnAddedToScene();
    if (m_Tree)
    {
        // A fixed box with the box-visibility test off, so the tree is not culled by a box that
        // does not follow the vertices each view moves.
        m_Tree->SetBBox(GmBox{{0.0f, 0.0f, 0.0f}, {BoxHalfExtent, BoxHalfExtent, BoxHalfExtent}});
        m_Tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
    }
    // The next FillSingleGrid clears vertex colours to 0 once before blending foam into them.
    m_ResetColours = true;
}
