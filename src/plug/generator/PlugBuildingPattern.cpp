/*
 * Holds one building pattern: a crystal grid (m_Building) whose generated shape lives in m_Solid,
 * a model solid, a name and a rotation step per axis. BuildShape turns a grid into a new
 * crystal-generated solid and takes the grid as m_Building; both SetBuilding and the shape chunk
 * go through it. SetBuilding then tags every filled cell with one main CBuildingPatternInstance,
 * anchored at the first filled cell. The id, bounding box and location given to the kit and to the
 * member system come from that main instance, which is found by scanning the cells. The group code
 * and shape direction are derived from the cells' state codes.
 */
#include "plug/generator/PlugBuildingPattern.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParam.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalGridCell.h"
#include "plug/generator/BuildingPatternInstance.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/shader/PlugReflect.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTreeCrystal.h"
#include "plug/tree/PlugTreeDuplicate.h"
#include "system/SystemNodArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CPlugBuildingPattern, CPlug)

namespace
{
// Checked members are stored in fields but written through VirtualSet, so rotation steps pass
// through SetRotationStep.
constexpr u32 PatternPlain = MwAccess_Read | MwAccess_Write;
constexpr u32 PatternChecked = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 PatternComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 PatternReadOnly = MwAccess_Read | MwAccess_VirtualGet;
// Display names of the rotation step values, indexed by step.
constexpr const char* s_RotStepNames[] = {"None", "180\xC2\xB0 steps", "90\xC2\xB0 steps"};

// Cell states of the nine shapes, code k at index k - 1.
constexpr u32 s_GroupStates[9] = {170, 85, 15, 240, 10, 160, 5, 80, 51};

// 2 raised to the exponent, as a float: 3 gives 8, and -2 gives 1 / 4 = 0.25.
f32 UnitLength(s32 exponent)
{
    return exponent >= 0 ? std::ldexp(1.0f, exponent) : 1.0f / std::ldexp(1.0f, -exponent);
}

// The non-empty cells of a grid (state code 1 to 255), k outermost, then j,
// then i; f(position, state) for each.
template <class F>
void ForEachFilledCell(const CCrystalBuilding& grid, F&& f)
{
    // r holds the inclusive min and max for i, j and k, in that order, as GetCellRange fills them.
    s32 r[6] = {};
    grid.GetCellRange(r[0], r[1], r[2], r[3], r[4], r[5]);
    for (s32 k = r[4]; k <= r[5]; ++k)
        for (s32 j = r[2]; j <= r[3]; ++j)
            for (s32 i = r[0]; i <= r[1]; ++i)
            {
                const u16 code = grid.GetCellState(i, j, k);
                if (code >= 1 && code <= 255)
                    f(SCrystalCellPos{i, j, k}, u32(code));
            }
}

// A copy of the tree owned outright by whoever takes it (as children and
// solid trees are: no counted reference); null when copying fails.
CPlugTree* OwnedTreeCopy(CPlugTree* tree)
{
    CPlugTree* copy = DuplicateTreeResource<CPlugTree>(tree).Detach();
    if (copy)
        copy->SetRefCount(0);
    return copy;
}

bool HasCells(const CCrystalBuilding& grid)
{
    // A zero extent on any axis means the grid has no cells; callers check this before scanning.
    return grid.m_CellCount[0] != 0 && grid.m_CellCount[1] != 0 && grid.m_CellCount[2] != 0;
}
} // namespace

struct CPlugBuildingPattern::SMwMembers
{
    using C = CPlugBuildingPattern;
    static inline CMwMemberInfo Name =
        MwMemberValue(EMwType_String, Member_Name, "Name", MW_FIELD(C, m_Name), "Name", PatternPlain);
    static inline CMwMemberInfoClass Model =
        MwMemberClass(Member_Model, "Model", MW_NO_FIELD, "Model", PatternComputed, MwToolFlags_Default,
                      &CPlugSolid::s_MwClassInfo);
    static inline CMwMemberInfo MajorPattern =
        MwMemberValue(EMwType_Bool, Member_MajorPattern, "MajorPattern", MW_FIELD(C, m_MajorPattern),
                      "MajorPattern", PatternPlain);
    static inline CMwMemberInfoEnum RotationStepY =
        MwMemberEnum(Member_RotationStepY, "RotationStepY", MW_FIELD(C, m_RotationStepY), "Y axis rotation",
                     PatternChecked, MwToolFlags_Default, "ERotStep", s_RotStepNames);
    static inline CMwMemberInfoEnum RotationStepX =
        MwMemberEnum(Member_RotationStepX, "RotationStepX", MW_FIELD(C, m_RotationStepX), "X axis rotation",
                     PatternChecked, MwToolFlags_Default, "ERotStep", s_RotStepNames);
    static inline CMwMemberInfoEnum RotationStepZ =
        MwMemberEnum(Member_RotationStepZ, "RotationStepZ", MW_FIELD(C, m_RotationStepZ), "Z axis rotation",
                     PatternChecked, MwToolFlags_Default, "ERotStep", s_RotStepNames);
    static inline CMwMemberInfo UnitWidth = MwMemberValue(EMwType_Integer, Member_UnitWidth, "UnitWidth",
                                                          MW_NO_FIELD, "Unit Width", PatternReadOnly);
    static inline CMwMemberInfo UnitHeight = MwMemberValue(EMwType_Integer, Member_UnitHeight, "UnitHeight",
                                                           MW_NO_FIELD, "Unit Height", PatternReadOnly);
    static inline CMwMemberInfo BBoxMinX = MwMemberValue(EMwType_Integer, Member_BBoxMinX, "BBoxMinX",
                                                         MW_NO_FIELD, "BBoxMin.x", PatternReadOnly);
    static inline CMwMemberInfo BBoxMinY = MwMemberValue(EMwType_Integer, Member_BBoxMinY, "BBoxMinY",
                                                         MW_NO_FIELD, "BBoxMin.y", PatternReadOnly);
    static inline CMwMemberInfo BBoxMinZ = MwMemberValue(EMwType_Integer, Member_BBoxMinZ, "BBoxMinZ",
                                                         MW_NO_FIELD, "BBoxMin.z", PatternReadOnly);
    static inline CMwMemberInfo BBoxMaxX = MwMemberValue(EMwType_Integer, Member_BBoxMaxX, "BBoxMaxX",
                                                         MW_NO_FIELD, "BBoxMax.x", PatternReadOnly);
    static inline CMwMemberInfo BBoxMaxY = MwMemberValue(EMwType_Integer, Member_BBoxMaxY, "BBoxMaxY",
                                                         MW_NO_FIELD, "BBoxMax.y", PatternReadOnly);
    static inline CMwMemberInfo BBoxMaxZ = MwMemberValue(EMwType_Integer, Member_BBoxMaxZ, "BBoxMaxZ",
                                                         MW_NO_FIELD, "BBoxMax.z", PatternReadOnly);
    static inline CMwMemberInfo ModelLocation = MwMemberValue(
        EMwType_Iso4, Member_ModelLocation, "ModelLocation", MW_NO_FIELD, "Model Location", PatternReadOnly);
    static inline CMwMemberInfo* const Table[] = {
        &Name,          &Model,     &MajorPattern, &RotationStepY, &RotationStepX,
        &RotationStepZ, &UnitWidth, &UnitHeight,   &BBoxMinX,      &BBoxMinY,
        &BBoxMinZ,      &BBoxMaxX,  &BBoxMaxY,     &BBoxMaxZ,      &ModelLocation};
};
MW_REGISTER_MEMBERS(CPlugBuildingPattern, CPlugBuildingPattern::SMwMembers::Table)

CPlugBuildingPattern::CPlugBuildingPattern() = default;

CPlugBuildingPattern::~CPlugBuildingPattern()
{
    // The cells are cleared while the grid still exists. The m_Solid reset below deletes the grid,
    // after which m_Building would dangle, so it is set to null.
    if (m_Building)
        m_Building->ClearCells();
    // The shape solid's crystal deletes the grid.
    m_Solid.Reset();
    m_Building = nullptr;
    m_Model.Reset();
}

void CPlugBuildingPattern::GetUnitSize(s32& w, s32& h) const
{
    w = h = 0;
    if (m_Building)
        m_Building->GetUnitSize(w, h);
}

void CPlugBuildingPattern::SetModel(CPlugSolid* model)
{
    m_Model = model;
}

void CPlugBuildingPattern::BuildShape(CCrystalBuilding* grid)
{
    // The order is: the tree is attached to a new solid, the grid is generated, the crystal gets
    // the grid as its mesh, and then the tree is generated from the crystal and its visibility and
    // bounding box are updated.
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    auto* tree = new CPlugTreeCrystal;
    solid->SetTree(tree);
    grid->Generate();
    auto* crystal = new CPlugCrystal;
    crystal->SetMesh(grid);
    tree->SetGenerator(crystal, false);
    tree->Generate(true);
    tree->UpdateVisibility();
    tree->UpdateBBox(true);
    // The previous shape lets its grid go with it.
    if (m_Building && m_Building != grid)
        m_Building->ClearCells();
    // m_Building is not owned here; the grid now belongs to the crystal in the new solid.
    // Assigning m_Solid releases the previous solid together with its grid.
    m_Building = grid;
    m_Solid = solid;
}

void CPlugBuildingPattern::SetBuilding(std::unique_ptr<CCrystalBuilding> grid, CPlugSolid* model)
{
    // A null grid leaves the pattern unchanged.
    if (!grid)
        return;
    BuildShape(grid.release());
    if (model)
        m_Model = model;
    else
    {
        CMwNodRef<CPlugSolid> copy = new CPlugSolid;
        if (CPlugTree* tree = OwnedTreeCopy(m_Solid->GetTree()))
            copy->SetTree(tree);
        m_Model = copy;
    }

    CCrystalBuilding& cells = *m_Building;
    cells.ClearCells();
    if (!HasCells(cells))
        return;
    // The anchor is the first filled cell in k, j, i order, the same order in which
    // ForEachFilledCell visits cells.
    bool found = false;
    SCrystalCellPos anchor;
    ForEachFilledCell(cells,
                      [&](const SCrystalCellPos& pos, u32)
                      {
                          if (!found)
                          {
                              found = true;
                              anchor = pos;
                          }
                      });
    if (!found)
        return;
    // One main instance covers every filled cell. Its id starts as MainInstanceId until the kit
    // stamps it through SetId.
    auto* main = new CBuildingPatternInstance;
    main->m_PatternId = CBuildingPatternInstance::MainInstanceId;
    s32 r[6] = {};
    cells.GetCellRange(r[0], r[1], r[2], r[3], r[4], r[5]);
    const s32 a[3] = {anchor.m_I, anchor.m_J, anchor.m_K};
    // Cell bounds are relative to the anchor. With i from 0 to 3 and the anchor at i = 1,
    // m_CellMin[0] is -1 and m_CellMax[0] is 2.
    for (u32 axis = 0; axis < 3; ++axis)
    {
        main->m_CellMin[axis] = r[2 * axis] - a[axis];
        main->m_CellMax[axis] = r[2 * axis + 1] - a[axis];
    }
    ForEachFilledCell(
        cells,
        [&](const SCrystalCellPos& pos, u32)
        {
            // Each cell stores the offset from itself to the anchor: the cell at i = 3 with the
            // anchor at i = 1 stores -2.
            cells.SetCell(pos, main,
                          SCrystalCellPos{anchor.m_I - pos.m_I, anchor.m_J - pos.m_J, anchor.m_K - pos.m_K});
        });
}

CBuildingPatternInstance* CPlugBuildingPattern::GetMainInstance() const
{
    // The main instance is the first cell content in k, j, i order that is a
    // CBuildingPatternInstance. The answer is null when there is no grid, no cells or no such
    // content.
    if (!m_Building || !HasCells(*m_Building))
        return nullptr;
    s32 r[6] = {};
    m_Building->GetCellRange(r[0], r[1], r[2], r[3], r[4], r[5]);
    for (s32 k = r[4]; k <= r[5]; ++k)
        for (s32 j = r[2]; j <= r[3]; ++j)
            for (s32 i = r[0]; i <= r[1]; ++i)
            {
                CCrystalCellContent* piece = nullptr;
                SCrystalCellPos offset;
                if (m_Building->GetCell({i, j, k}, piece, offset) && piece)
                    if (auto* instance = dynamic_cast<CBuildingPatternInstance*>(piece))
                        return instance;
            }
    return nullptr;
}

u32 CPlugBuildingPattern::GetId() const
{
    const CBuildingPatternInstance* main = GetMainInstance();
    // 0 when there is no main instance.
    return main ? main->m_PatternId : 0;
}

void CPlugBuildingPattern::SetId(u32 id)
{
    // Without a main instance the id is dropped, so a pattern with no filled cells never keeps the
    // kit's id.
    if (CBuildingPatternInstance* main = GetMainInstance())
        main->m_PatternId = id;
}

u32 CPlugBuildingPattern::GetGroupCode() const
{
    // 255 for a pattern without a grid or without cells.
    if (!m_Building || !HasCells(*m_Building))
        return 255;
    u32 code = 0;
    bool mixed = false;
    ForEachFilledCell(*m_Building,
                      [&](const SCrystalCellPos&, u32 state)
                      {
                          // Cells in state 255 are skipped and have no say in the code.
                          if (state == 255)
                              return;
                          // A state equal to s_GroupStates[n] gives code n + 1. A state absent
                          // from the table, or a code that differs from an earlier one, marks the
                          // pattern as mixed, and the answer is 0. Two cells both in state
                          // s_GroupStates[2] give 3; if every cell is in state 255, the code stays
                          // 0.
                          u32 cellCode = 0;
                          for (u32 n = 0; n < 9; ++n)
                              if (s_GroupStates[n] == state)
                                  cellCode = n + 1;
                          if (cellCode == 0 || (code != 0 && cellCode != code))
                              mixed = true;
                          code = cellCode;
                      });
    return mixed ? 0 : code;
}

CPlugTree* CPlugBuildingPattern::GetHiddenCopy() const
{
    CPlugTree* tree = m_Model ? m_Model->GetTree() : nullptr;
    // A copy is made only when the model's tree is crystal-generated and its mesh has links;
    // otherwise the answer is null. IsCrystalGenerated is the check that allows the generator to
    // be cast to CPlugCrystal below.
    if (!tree || !tree->IsCrystalGenerated())
        return nullptr;
    const auto* crystal = static_cast<const CPlugCrystal*>(tree->GetGenerator());
    if (!crystal->GetMesh() || crystal->GetMesh()->m_Links.GetCount() == 0)
        return nullptr;
    return OwnedTreeCopy(tree);
}

GmVec3 CPlugBuildingPattern::GetShapeDirection() const
{
    GmVec3 sum{0.f, 0.f, 0.f};
    if (m_Building && HasCells(*m_Building))
    {
        s32 we = 0, he = 0;
        m_Building->GetUnitSize(we, he);
        // Corner offsets come from the unit-size exponents; corner b is the one that bit b of a
        // cell's state selects.
        const f32 w = UnitLength(we);
        const f32 h = UnitLength(he);
        const GmVec3 corners[8] = {{-w, h, w},  {w, h, w},  {-w, -h, w},  {w, -h, w},
                                   {-w, h, -w}, {w, h, -w}, {-w, -h, -w}, {w, -h, -w}};
        ForEachFilledCell(*m_Building,
                          [&](const SCrystalCellPos&, u32 state)
                          {
                              // Cells in state 255 and above add nothing.
                              if (state >= 255)
                                  return;
                              GmVec3 v{0.f, 0.f, 0.f};
                              for (u32 bit = 0; bit < 8; ++bit)
                                  if (state & (1u << bit))
                                      v += corners[bit];
                              // Each cell's summed corners are normalized before being added, so
                              // every cell weighs the same. With w = h = 1, bits 0 and 1 give (0,
                              // 2, 2), which normalizes to about (0, 0.71, 0.71).
                              if (v.GetSquaredLength() > 0.f)
                                  v.Normalize();
                              sum += v;
                          });
    }
    // A near-zero sum, from no counted cells or from directions that cancel, answers
    // FallbackDirection instead of normalizing a zero vector.
    if (sum.GetSquaredLength() < 1e-10f)
        return FallbackDirection;
    sum.Normalize();
    return sum;
}

bool CPlugBuildingPattern::SetRotationStep(EAxis axis, u32 step)
{
    // Steps of RotStepCount and above are refused without a log line.
    if (step >= RotStepCount)
        return false;
    // 90-degree steps about X or Z need a square unit size (width equal to height). About Y, any
    // size is accepted.
    if (step == RotStep_90 && axis != Axis_Y)
    {
        s32 w = 0, h = 0;
        GetUnitSize(w, h);
        if (w != h)
        {
            LogLine.Clear();
            LogLine << RotationRefusedLine;
            LogLine << "\r\n";
            LogFlush();
            return false;
        }
    }
    (axis == Axis_X ? m_RotationStepX : axis == Axis_Y ? m_RotationStepY : m_RotationStepZ) = step;
    return true;
}

// ---------------------------------------------------------------------------
// Chunks

u32 CPlugBuildingPattern::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Chunks ClassId and ClassId + 1 carry nothing and are accepted as they are.
    case ClassId:
    case ClassId + 1:
        return 0;
    case Chunk_Model:
    {
        CMwNod* nod = m_Model.Get();
        // One call both writes and reads the model reference. On read, the node it gives replaces
        // m_Model, null included.
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugSolid::ClassId);
        if (!ar.IsWriting())
            m_Model = static_cast<CPlugSolid*>(nod);
        return 0;
    }
    case Chunk_Shape:
        ArchiveShape(ar);
        return 0;
    default:
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}

void CPlugBuildingPattern::ArchiveShape(CClassicArchive& ar)
{
    // The steps, the major flag and the name go through the same calls in both directions. Steps
    // and flag are read into locals and checked below, while the name goes straight into m_Name.
    u32 steps[3] = {m_RotationStepX, m_RotationStepY, m_RotationStepZ};
    ar.ArchiveNat32(steps, 3);
    u32 major = m_MajorPattern;
    ar.ArchiveBool(&major);
    ar.ArchiveString(&m_Name);
    if (ar.IsWriting())
    {
        // Without a grid an empty one is written, so a reader always finds a grid after the name.
        if (m_Building)
            m_Building->Archive(ar, &CBuildingPatternInstance::Create);
        else
        {
            CCrystalBuilding empty;
            empty.Archive(ar, &CBuildingPatternInstance::Create);
        }
        return;
    }
    // Out-of-range steps fall back to None about X and Z, and to 90-degree steps about Y.
    m_RotationStepX = PlugEnumInRange(steps[0], RotStepCount, RotStep_None);
    m_RotationStepY = PlugEnumInRange(steps[1], RotStepCount, RotStep_90);
    m_RotationStepZ = PlugEnumInRange(steps[2], RotStepCount, RotStep_None);
    m_MajorPattern = major ? 1u : 0u;
    auto grid = std::make_unique<CCrystalBuilding>();
    grid->Archive(ar, &CBuildingPatternInstance::Create);
    // The loaded grid always replaces the shape through BuildShape. The cell contents are created
    // during the read through CBuildingPatternInstance::Create.
    BuildShape(grid.release());
}

// ---------------------------------------------------------------------------
// Members

u32 CPlugBuildingPattern::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // The main instance is looked up once per call, which scans the grid even for members that do
    // not use it.
    const CBuildingPatternInstance* main = GetMainInstance();
    switch (id)
    {
    case Member_Model:
        return MwAnswerNod(path, out, m_Model.Get());
    case Member_UnitWidth:
    case Member_UnitHeight:
    {
        s32 w = 0, h = 0;
        GetUnitSize(w, h);
        return MwAnswerValue<s32>(path, out, id == Member_UnitWidth ? w : h);
    }
    case Member_BBoxMinX:
    case Member_BBoxMinY:
    case Member_BBoxMinZ:
        // Bounding-box members read the main instance's anchor-relative cell bounds, or 0 without
        // one. The offset from Member_BBoxMinX or Member_BBoxMaxX picks the axis.
        return MwAnswerValue<s32>(path, out, main ? main->m_CellMin[id - Member_BBoxMinX] : 0);
    case Member_BBoxMaxX:
    case Member_BBoxMaxY:
    case Member_BBoxMaxZ:
        return MwAnswerValue<s32>(path, out, main ? main->m_CellMax[id - Member_BBoxMaxX] : 0);
    case Member_ModelLocation:
        // Identity when there is no main instance.
        return MwAnswerValue<GmIso4>(path, out, main ? main->m_Location : GmIso4Identity);
    default:
        return CPlug::VirtualGet(path, out);
    }
}

u32 CPlugBuildingPattern::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_Model:
    {
        path->Pop(nullptr);
        // If more path remains, the write goes to the model's own member. Otherwise the model is
        // replaced by a CPlugSolid or by null, and a node of another class is refused.
        if (path->HasCurrent())
            return m_Model ? m_Model->ParamSet(path, value) : MwParam_NullOrRange;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugSolid::ClassId))
            return MwParam_NullOrRange;
        m_Model = static_cast<CPlugSolid*>(nod);
        return MwParam_Ok;
    }
    case Member_RotationStepX:
    case Member_RotationStepY:
    case Member_RotationStepZ:
    {
        u32 step = 0;
        if (!MwTakeValue(path, value, step))
            return MwParam_NullOrRange;
        // Step values of RotStepCount and above answer NullOrRange. An in-range step refused for a
        // non-square size still answers Ok.
        const EAxis axis = id == Member_RotationStepX ? Axis_X : id == Member_RotationStepY ? Axis_Y : Axis_Z;
        // A refused step keeps the value (the log line says why).
        return SetRotationStep(axis, step) || step < RotStepCount ? MwParam_Ok : MwParam_NullOrRange;
    }
    default:
        return CPlug::VirtualSet(path, value);
    }
}
