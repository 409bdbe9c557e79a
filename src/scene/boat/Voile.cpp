/*
 * Implements CVoile, a node that turns a visible tree about its y axis and rewrites the vertices
 * of that tree's visual every call. The member table and VirtualGet/VirtualSet expose its settings
 * and three tree slots to the parameter system. ArchiveChunk stores tree names rather than trees,
 * so ResolveTrees must run after loading to find the trees again below a root. The Update methods
 * keep the current sheet angle, luffing coefficient and inflation. The Animate methods read those
 * values, the bounds from ComputeBounds and a ripple phase they advance, and some pair the visible
 * vertices with those of m_pTreeNeutre and m_pTreeGonfle by walk order.
 */
#include "scene/boat/Voile.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/MwRandom.h"
#include "geometry/PlugVertex.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CVoile, CMwNod)

namespace
{
constexpr u32 VoilePlain = MwAccess_Read | MwAccess_Write;
// Tree members add virtual access so their reads and writes go through VirtualGet and VirtualSet;
// they have no field behind them.
constexpr u32 TreeAccess = VoilePlain | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Names for the SailType enum member, in the order of the values stored in m_eSailType.
constexpr const char* SailTypeNames[] = {"GrandVoile", "VoileAvant", "Spi", "Code0", "Trink"};
constexpr f32 TwoPi = 2.0f * CVoile::Pi;
constexpr f32 HalfPi = 0.5f * CVoile::Pi;

// Walks the vertices of a visual's 3D blocks one at a time.
class CVertexWalk
{
public:
    // The counts start at zero, so the first Next fetches a block before it returns anything.
    explicit CVertexWalk(CPlugVisual* visual) : m_Visual(visual), m_Cursor(visual->Vertex3DBlocksBegin()) {}

    CPlugVertex* Next()
    {
        // This loops rather than testing once, so blocks holding no vertices are skipped. The -1
        // check comes only after the current block is spent, so the vertices of the last block
        // fetched are still returned.
        while (m_Index >= m_Count)
        {
            if (m_Cursor == -1)
                return nullptr;
            // This fills m_Count and m_Data from the block at the cursor; the loop relies on it
            // moving m_Cursor on until it reaches -1.
            m_Visual->Vertex3DBlocksNext(m_Cursor, m_Count, m_Data);
            m_Index = 0;
        }
        return &m_Data[m_Index++];
    }

private:
    CPlugVisual* m_Visual;
    s32 m_Cursor;
    u32 m_Count = 0;
    u32 m_Index = 0;
    CPlugVertex* m_Data = nullptr;
};

CPlugVisual* VisualOf(CPlugTree* tree)
{
    return tree ? tree->GetVisual() : nullptr;
}

GmVec3 Normalised(f32 x, f32 y, f32 z)
{
    const f32 squared = x * x + y * y + z * z;
    // A vector whose squared length is at or below 1e-10 is returned unscaled, avoiding division
    // by a near-zero length; callers here pass x = -1, so their vectors are always scaled.
    if (squared > 1e-10f)
    {
        const f32 length = std::sqrt(squared);
        return GmVec3{x / length, y / length, z / length};
    }
    return GmVec3{x, y, z};
}

// The string "None" stands for an empty slot, and ResolveTrees skips it.
void NameOrNone(CFastString& name, CPlugTree* tree)
{
    if (tree)
        name.SetString(tree->GetMwIdPtr()->GetName());
    else
        name.Set("None");
}
} // namespace

// The three name strings are read-only here and change only through the tree setters; the tree
// members have no field and are served by VirtualGet/VirtualSet.
struct CVoile::SMwMembers
{
    using C = CVoile;
    static inline CMwMemberInfo Enrouleur = MwMemberValue(
        EMwType_Bool, Member_Enrouleur, "Enrouleur", MW_FIELD(C, m_UseEnrouleur), "Enrouleur", VoilePlain);
    static inline CMwMemberInfoEnum SailType =
        MwMemberEnum(Member_SailType, "SailType", MW_FIELD(C, m_eSailType), "Voile Wanted", VoilePlain,
                     MwToolFlags_Default, "ESailType", SailTypeNames);
    static inline CMwMemberInfo DeltaHissage =
        MwMemberValue(EMwType_Real, Member_DeltaHissage, "DeltaHissage", MW_FIELD(C, m_fDeltaHissage),
                      "DeltaHissage", VoilePlain);
    static inline CMwMemberInfo VisibleNane =
        MwMemberValue(EMwType_String, Member_VisibleNane, "VisibleNane", MW_FIELD(C, m_TreeVisibleName),
                      "Visible Nane", MwAccess_Read);
    static inline CMwMemberInfoClass VisibleTree =
        MwMemberClass(Member_VisibleTree, "VisibleTree", MW_NO_FIELD, "Tree Visible", TreeAccess,
                      MwToolFlags_Default, &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfo NeutreNane =
        MwMemberValue(EMwType_String, Member_NeutreNane, "NeutreNane", MW_FIELD(C, m_TreeNeutreName),
                      "Neutre Nane", MwAccess_Read);
    static inline CMwMemberInfoClass TreeNeutre =
        MwMemberClass(Member_TreeNeutre, "TreeNeutre", MW_NO_FIELD, "Tree Neutre", TreeAccess,
                      MwToolFlags_Default, &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfo GonfleNane =
        MwMemberValue(EMwType_String, Member_GonfleNane, "GonfleNane", MW_FIELD(C, m_TreeGonfleName),
                      "Gonfle Nane", MwAccess_Read);
    static inline CMwMemberInfoClass TreeGonfle =
        MwMemberClass(Member_TreeGonfle, "TreeGonfle", MW_NO_FIELD, "Tree Gonfle", TreeAccess,
                      MwToolFlags_Default, &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfo AmplitudeOscillation =
        MwMemberValue(EMwType_Real, Member_AmplitudeOscillation, "AmplitudeOscillation",
                      MW_FIELD(C, m_CoefAmplitudeOscillation), "AmplitudeOscillation", VoilePlain);
    static inline CMwMemberInfo SpeedOscillation =
        MwMemberValue(EMwType_Real, Member_SpeedOscillation, "SpeedOscillation",
                      MW_FIELD(C, m_CoefSpeedOscillation), "SpeedOscillation", VoilePlain);
    // A new member must appear in this table as well as above, or MW_REGISTER_MEMBERS will not
    // register it.
    static inline CMwMemberInfo* const Table[] = {
        &Enrouleur,  &SailType,   &DeltaHissage, &VisibleNane,          &VisibleTree,     &NeutreNane,
        &TreeNeutre, &GonfleNane, &TreeGonfle,   &AmplitudeOscillation, &SpeedOscillation};
};
MW_REGISTER_MEMBERS(CVoile, CVoile::SMwMembers::Table)

CVoile::CVoile()
{
    // This stays the identity until PrepareVisible or AttachTree copies the tree's own rotation
    // into it.
    m_RestRotation.SetIdentity();
    m_Sheet.m_Stiffness = 40.0f;
    // Damping is 2·√stiffness, using the 40 set above, so change both together.
    m_Sheet.m_Damping = 2.0f * std::sqrt(40.0f);
    m_Sheet.Reset();
    // "None" marks an empty slot for ResolveTrees.
    m_TreeVisibleName.Set("None");
    m_TreeNeutreName.Set("None");
    m_TreeGonfleName.Set("None");
    // Seeds the ripple phase from the shared random generator, so instances need not ripple in
    // step.
    m_RipplePhase = static_cast<f32>(GetMwRandom().Next()) / 32767.0f * TwoPi;
}

// ---------------------------------------------------------------- members

u32 CVoile::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Only the three tree members are answered here, from the stored pointers; every other id
    // falls through to CMwNod.
    switch (MwCurrentMemberId(path))
    {
    case Member_VisibleTree:
        return MwAnswerNod(path, out, m_pTree);
    case Member_TreeNeutre:
        return MwAnswerNod(path, out, m_pTreeNeutre);
    case Member_TreeGonfle:
        return MwAnswerNod(path, out, m_pTreeGonfle);
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CVoile::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Picks the current tree and the setter for the member, so the forwarding and the plain set
    // below share one path.
    const u32 id = MwCurrentMemberId(path);
    CPlugTree* current = nullptr;
    void (CVoile::*setter)(CPlugTree*) = nullptr;
    switch (id)
    {
    case Member_VisibleTree:
        current = m_pTree;
        setter = &CVoile::SetVisibleTree;
        break;
    case Member_TreeNeutre:
        current = m_pTreeNeutre;
        setter = &CVoile::SetTreeNeutre;
        break;
    case Member_TreeGonfle:
        current = m_pTreeGonfle;
        setter = &CVoile::SetTreeGonfle;
        break;
    default:
        return CMwNod::VirtualSet(path, value);
    }
    u32 result = MwParam_Ok;
    // When MwForwardPastNod reports that the path was handled through the current tree's ParamSet,
    // its result is returned and the slot is left alone.
    if (MwForwardPastNod(path, current, result, [&](CMwNod& tree) { return tree.ParamSet(path, value); }))
        return result;
    // A node member's value is the node itself (null empties the member).
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A non-null value that is not a CPlugTree is refused and the slot is kept. A null value
    // reaches the setter, which empties the slot and stores "None".
    if (nod && !nod->IsKindOf(CPlugTree::ClassId))
        return MwParam_NullOrRange;
    (this->*setter)(static_cast<CPlugTree*>(nod));
    return MwParam_Ok;
}

u32 CVoile::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Each chunk reads and writes its fields in this order. Changing that order, or moving a field
    // to another chunk, makes existing archives load wrongly.
    switch (chunkId)
    {
    case ClassId:
        ar.ArchiveBool(&m_UseEnrouleur);
        m_Id.Archive(ar);
        return 0;
    case ClassId + 1:
        // Only names are archived here, not tree pointers; ResolveTrees turns the names back into
        // trees.
        ar.ArchiveString(&m_TreeVisibleName);
        ar.ArchiveString(&m_TreeNeutreName);
        ar.ArchiveString(&m_TreeGonfleName);
        ar.ArchiveReal(&m_fDeltaHissage);
        return 0;
    case ClassId + 2:
        ar.ArchiveNat32(&m_eSailType);
        return 0;
    case ClassId + 3:
        ar.ArchiveReal(&m_CoefAmplitudeOscillation);
        ar.ArchiveReal(&m_CoefSpeedOscillation);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------- trees

void CVoile::PrepareVisible(CPlugTree* tree, bool rename)
{
    // Needs a non-null tree; SetVisibleTree and ResolveTrees check for null before calling.
    m_pTree = tree;
    if (CPlugVisual* visual = tree->GetVisual())
    {
        // The visual is marked dynamic and changed because the Animate methods rewrite its
        // vertices in place.
        visual->SetIsGeometryStatic(false);
        visual->AddFlags(CPlugVisual::Flag_GeometryChanged);
    }
    if (rename)
        NameOrNone(m_TreeVisibleName, tree);
    // The tree's current rotation becomes the rest rotation that TurnTree turns from.
    m_RestRotation = tree->GetLocation().m_Rot;
    // Bounds come from the vertices as they are now; the Animate methods take all their normalised
    // coordinates from these bounds.
    ComputeBounds(tree);
}

void CVoile::SetVisibleTree(CPlugTree* tree)
{
    // Null clears the pointer and the name but keeps the previous tree's bounds and rest rotation.
    if (!tree)
    {
        m_pTree = nullptr;
        m_TreeVisibleName.Set("None");
        return;
    }
    PrepareVisible(tree, true);
}

void CVoile::PrepareReference(CPlugTree*& slot, CFastString* name, CPlugTree* tree)
{
    // The slot and the name are written before the null check, so null empties the slot and stores
    // "None".
    slot = tree;
    if (name)
        NameOrNone(*name, tree);
    if (!tree)
        return;
    if (CPlugVisual* visual = tree->GetVisual())
        visual->SetIsGeometryStatic(true);
    // Reference trees only supply vertex positions to the Animate methods, so they are hidden and
    // kept static.
    tree->SetFlag(CPlugTree::Flag_IsVisible, false);
}

void CVoile::SetTreeNeutre(CPlugTree* tree)
{
    PrepareReference(m_pTreeNeutre, &m_TreeNeutreName, tree);
}

void CVoile::SetTreeGonfle(CPlugTree* tree)
{
    PrepareReference(m_pTreeGonfle, &m_TreeGonfleName, tree);
}

void CVoile::ResolveTrees(CPlugTree* root)
{
    if (!root)
        return;
    // Returns null for "None". Whenever find yields null, the matching slot keeps whatever it held
    // before.
    auto find = [&](const CFastString& name) -> CPlugTree*
    {
        if (name.Compare(CFastString("None")) == 0)
            return nullptr;
        return root->FindById(MwId::CreateFromName(name.GetText()));
    };
    // No renaming is needed, because the stored names are what was searched for.
    if (CPlugTree* tree = find(m_TreeVisibleName))
        PrepareVisible(tree, false);
    if (CPlugTree* tree = find(m_TreeNeutreName))
        PrepareReference(m_pTreeNeutre, nullptr, tree);
    if (CPlugTree* tree = find(m_TreeGonfleName))
        PrepareReference(m_pTreeGonfle, nullptr, tree);
}

void CVoile::AttachTree(CPlugTree* tree)
{
    // Unlike SetVisibleTree, this leaves the name, the bounds and the visual flags untouched, so
    // bounds from an earlier ComputeBounds stay in use.
    m_pTree = tree;
    if (tree)
        m_RestRotation = tree->GetLocation().m_Rot;
}

void CVoile::ClearTrees()
{
    // The names stay, so a later ResolveTrees can find the trees again.
    m_pTree = nullptr;
    m_pTreeNeutre = nullptr;
    m_pTreeGonfle = nullptr;
}

void CVoile::ComputeBounds(CPlugTree* tree)
{
    CPlugVisual* visual = VisualOf(tree);
    if (!visual)
        return;
    CVertexWalk walk(visual);
    const CPlugVertex* v = walk.Next();
    // With no visual or no vertex, the old bounds are kept.
    if (!v)
        return;
    GmVec3 lo = v->m_Position;
    GmVec3 hi = v->m_Position;
    // The first vertex is compared with itself, which changes nothing. Example: vertices (0,0,0)
    // and (2,5,-1) give min (0,0,-1), max (2,5,0) and sizes 2, 5 and 1.
    for (; v; v = walk.Next())
    {
        lo = GmVec3{std::min(lo.x, v->m_Position.x), std::min(lo.y, v->m_Position.y),
                    std::min(lo.z, v->m_Position.z)};
        hi = GmVec3{std::max(hi.x, v->m_Position.x), std::max(hi.y, v->m_Position.y),
                    std::max(hi.z, v->m_Position.z)};
    }
    m_MinX = lo.x, m_MaxX = hi.x, m_SizeX = hi.x - lo.x;
    m_MinY = lo.y, m_MaxY = hi.y, m_SizeY = hi.y - lo.y;
    m_MinZ = lo.z, m_MaxZ = hi.z, m_SizeZ = hi.z - lo.z;
}

void CVoile::SetVisible(bool visible)
{
    if (m_pTree)
        m_pTree->SetFlag(CPlugTree::Flag_IsVisible, visible);
}

// ---------------------------------------------------------------- sheet

void CVoile::TurnTree(f32 angle)
{
    if (!m_pTree)
        return;
    // The rotation is rebuilt from the rest rotation on every call, so the angle is absolute and
    // repeated calls do not add up.
    GmMat3 turn;
    turn.SetIdentity();
    turn.RotateY(angle);
    GmMat3 rotation;
    rotation.SetProduct(turn, m_RestRotation);
    m_pTree->SetLocationRotation(rotation);
}

bool CVoile::UpdateSheet(f32 rate)
{
    // Motion is reset to still on every call, so the first call after the angle reaches the
    // command returns true.
    const u32 old = m_SheetMotion;
    m_SheetMotion = Sheet_Still;
    if (!m_pTree || m_CurrentSheetAngle == m_CommandedSheetAngle)
        return old != m_SheetMotion;
    const f32 diff = m_CommandedSheetAngle - m_CurrentSheetAngle;
    // Within 0.01 of the command the motion reads still, yet the angle still moves below.
    if (std::fabs(diff) > 0.01f)
    {
        // Example: a command of 0.5 from 0.2 gives diff 0.3, which is out; a command of -0.5 from
        // -0.2 gives diff -0.3, which is also out.
        if (m_CommandedSheetAngle >= 0.0f)
            m_SheetMotion = diff >= 0.0f ? Sheet_Out : Sheet_In;
        else
            m_SheetMotion = diff <= 0.0f ? Sheet_Out : Sheet_In;
    }
    // Closes a fraction atan(2·rate)/(π/2) of the gap, between 0 and 1 for rate ≥ 0. Example: rate
    // 0.5 gives atan(1) = π/4, half the gap, so a gap of 0.4 closes by 0.2.
    m_CurrentSheetAngle += diff * std::atan(2.0f * rate) / HalfPi;
    TurnTree(m_CurrentSheetAngle);
    return old != m_SheetMotion;
}

bool CVoile::UpdateLuffing(f32 windAngle, f32 windSpeed)
{
    const u32 old = m_Luffing;
    const f32 w = std::min(windSpeed, 30.0f);
    // Wind speed is capped at 30, and the band shrinks linearly with it: 0.525 at speed 0, 0.35 at
    // 15 and 0.175 at 30 with the default factor 0.35.
    const f32 width = (1.5f - w * 0.033333335f) * m_LuffWidthFactor;
    const f32 d = std::fabs(windAngle + m_CurrentSheetAngle);
    // Example at speed 15: d = 0.175 gives q = 0.5 and a coefficient of 0.75. At speed 5 the
    // coefficient is further scaled by 0.5.
    if (d < width)
    {
        const f32 q = d / width;
        m_LuffCoef = std::max(1.0f - q * q, 0.0f);
        if (w < 10.0f)
            m_LuffCoef *= w * 0.1f;
        m_Luffing = 1;
    }
    else
    {
        m_LuffCoef = 0.0f;
        m_Luffing = 0;
    }
    // Inflation follows the sheet angle alone: -π/4 gives 0.5, and beyond ±0.7·π/2 it holds at
    // ±0.7.
    m_Inflation = std::clamp(-m_CurrentSheetAngle / HalfPi, -0.7f, 0.7f);
    return old != m_Luffing;
}

void CVoile::SetLuffing(u32 flag, f32 coefficient, f32 inflation)
{
    m_Luffing = flag;
    m_LuffCoef = coefficient;
    m_Inflation = inflation;
}

f32 CVoile::GetIdealSheetAngle(f32 windAngle) const
{
    // This is zero until the wind angle's size passes π/2; a wind angle of 2.0 gives about 0.43.
    return std::max(std::fabs(windAngle) - HalfPi, 0.0f);
}

f32 CVoile::GetEfficiency(f32 windAngle) const
{
    // The ideal angle is held within the automatic sheet limits, by default about 0.157 to π/2.
    const f32 t = std::clamp(GetIdealSheetAngle(windAngle), m_AutoLower, m_AutoUpper);
    const f32 s = std::fabs(m_Sheet.m_Value);
    if (s < t)
        return 1.0f;
    const f32 a = std::fabs(windAngle);
    // At or inside the ideal angle with the sail eased that far, the sail
    // stands at or past the wind.
    if (a <= t)
        return 0.0f;
    // The result falls linearly from 1 at s = t to 0 at s = a. Example: wind 2.5 gives t ≈ 0.929;
    // with s = 1.2 the result is 1.3/1.571 ≈ 0.83.
    return std::max((a - s) / (a - t), 0.0f);
}

void CVoile::UpdateAutomaticSheet(f32 windAngle, f32, f32 dt)
{
    // Without wind following, m_AutoWanted keeps whatever value was set and is only clamped.
    if (m_AutoFollowWind)
        m_AutoWanted = GetIdealSheetAngle(windAngle);
    m_AutoWanted = std::clamp(m_AutoWanted, m_AutoLower, m_AutoUpper);
    f32 s = m_Sheet.m_Value;
    // g is the sheet angle plus the wind angle, brought into [-π, π]. The target asks for s - g,
    // which makes that sum zero, held within [-m_AutoWanted, 0] when g > 0 and [0, m_AutoWanted]
    // otherwise. Example: s = 0, wind 0.3, wanted 1 give g = 0.3 and a target of -0.3.
    f32 g = std::remainder(s + windAngle, TwoPi);
    if (g > 0.0f)
        m_Sheet.m_Target = s + std::clamp(-g, -m_AutoWanted - s, -s);
    else
        m_Sheet.m_Target = s + std::clamp(-g, -s, m_AutoWanted - s);
    f32 stepped = 0.0f;
    // Fixed 0.01 substeps keep the spring's step size independent of dt. At least one substep
    // runs, and dt = 0.035 runs four.
    do
    {
        m_Sheet.Step(0.01f);
        stepped += 0.01f;
    } while (stepped < dt);
    s = m_Sheet.m_Value;
    TurnTree(s);
    const f32 e = s + windAngle;
    // Within 0.1 of the wind, the coefficient falls from 1 at e = 0 to 0 at the edge; e = 0.05
    // gives 0.75.
    m_LuffCoef = std::fabs(e) < 0.1f ? 1.0f - (10.0f * e) * (10.0f * e) : 0.0f;
    // cos(e - π/2) equals sin(e), clamped to ±0.7 like the inflation in UpdateLuffing.
    m_Inflation = std::clamp(std::cos(e - HalfPi), -0.7f, 0.7f);
}

// ---------------------------------------------------------------- shapes

void CVoile::AdvancePhase(f32 a, f32 b)
{
    // A step that leaves the phase above 2π is brought back down by whole turns.
    m_RipplePhase += a * m_CoefSpeedOscillation * b;
    while (m_RipplePhase > TwoPi)
        m_RipplePhase -= TwoPi;
}

f32 CVoile::Amplitude() const
{
    // Example: inflation ±0.5 with size z 4 gives ±2. The sign restores the inflation's side,
    // which squaring loses.
    const f32 amp = 2.0f * m_Inflation * m_Inflation * m_SizeZ;
    return m_Inflation <= 0.0f ? -amp : amp;
}

void CVoile::EndShape()
{
    // Needs m_pTree; every caller returns early when VisualOf(m_pTree) is null.
    m_pTree->UpdateBBox(true);
}

void CVoile::AnimateMainSail(f32 a, f32 b)
{
    CPlugVisual* visual = VisualOf(m_pTree);
    // Zero sizes would divide by zero below.
    if (!visual || m_SizeY == 0.0f || m_SizeZ == 0.0f)
        return;
    AdvancePhase(a, b);
    const f32 amp = Amplitude();
    const f32 luff = m_LuffCoef * m_CoefAmplitudeOscillation;
    CVertexWalk walk(visual);
    // Only x and the normal are written. Because y and z stay as loaded, l and u match the bounds
    // on every call and the shape does not drift.
    for (CPlugVertex* v = walk.Next(); v; v = walk.Next())
    {
        const GmVec3 p = v->m_Position;
        // l runs from 0 to 1 upward from the lowest y, and u runs from 0 to 1 downward from the
        // highest z.
        const f32 l = (p.y - m_MinY) / m_SizeY;
        const f32 u = (m_MaxZ - p.z) / m_SizeZ;
        // foot damps the belly near the lowest y: l = 0 gives 0, and l = 0.25 gives about 0.86.
        const f32 foot = 1.0f - std::exp(-8.0f * l);
        // x is replaced, not offset. The belly term amp·(0.25 - (u - 0.5)²) peaks at 0.25·amp for
        // u = 0.5 and is zero at u = 0 and u = 1. The ripple term vanishes at u = 0 and at l = 0.
        v->m_Position.x =
            std::sin(p.z + m_RipplePhase) * luff * l * u + amp * (0.25f - (u - 0.5f) * (u - 0.5f)) * foot;
        const f32 n = u * l * std::cos(p.z + m_RipplePhase) * luff + (1.0f - 2.0f * u) / m_SizeZ * foot * amp;
        v->m_Normal = Normalised(-1.0f, 0.0f, n);
    }
    EndShape();
}

void CVoile::AnimateHeadSail(f32 a, f32 b, bool side)
{
    CPlugVisual* visual = VisualOf(m_pTree);
    if (!visual || m_SizeZ == 0.0f)
        return;
    AdvancePhase(a, b);
    const f32 amp = Amplitude();
    const f32 luff = m_LuffCoef * m_CoefAmplitudeOscillation;
    CVertexWalk walk(visual);
    GmVec3 lo{0.0f, 0.0f, 0.0f};
    GmVec3 hi{0.0f, 0.0f, 0.0f};
    bool first = true;
    for (CPlugVertex* v = walk.Next(); v; v = walk.Next())
    {
        const GmVec3 p = v->m_Position;
        const f32 u = (m_MaxZ - p.z) / m_SizeZ;
        // x is replaced here too. The belly term -0.5·u⁴·amp grows from 0 at the highest z to
        // -0.5·amp at the lowest.
        v->m_Position.x = std::sin(p.z + m_RipplePhase) * luff * u - 0.5f * u * u * u * u * amp;
        const f32 n = std::cos(p.z + m_RipplePhase) * luff * u + (1.0f - 2.0f * u) / m_SizeZ * amp;
        v->m_Normal = Normalised(-1.0f, 0.0f, n);
        const GmVec3& q = v->m_Position;
        // The first vertex seeds both corners, so the box encloses only the written positions.
        if (first)
            lo = hi = q;
        first = false;
        lo = GmVec3{std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = GmVec3{std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    // The box is widened by size z along z and along x on one side. The side follows the sign of
    // the sheet angle, and the side flag decides only within 0.01 of zero.
    hi.z += m_SizeZ;
    const bool growMax = m_CurrentSheetAngle <= -0.01f ||
                         (m_CurrentSheetAngle > -0.01f && m_CurrentSheetAngle < 0.01f && side);
    if (growMax)
        hi.x += m_SizeZ;
    else
        lo.x -= m_SizeZ;
    GmBox box;
    box.SetCorners(lo, hi);
    // The box is set explicitly before EndShape updates the tree's box.
    visual->SetBBox(box);
    EndShape();
}

void CVoile::AnimateHeadSailCut(f32 a, f32 b, f32 cut)
{
    CPlugVisual* visual = VisualOf(m_pTree);
    CPlugVisual* neutral = VisualOf(m_pTreeNeutre);
    if (!visual || !neutral || m_SizeY == 0.0f || m_SizeZ == 0.0f)
        return;
    AdvancePhase(a, b);
    const f32 amp = Amplitude();
    const f32 swing = m_CoefAmplitudeOscillation;
    CVertexWalk out(visual);
    CVertexWalk in(neutral);
    // Positions are read from the neutral mesh on every call and paired with the visible mesh by
    // walk order; the loop stops at the end of the shorter mesh.
    for (CPlugVertex *v = out.Next(), *n = in.Next(); v && n; v = out.Next(), n = in.Next())
    {
        const GmVec3 p = n->m_Position;
        GmVec3 r = p;
        // With m_UseEnrouleur the cut runs along z: vertices at or below it are shifted by -cut,
        // and those above collapse to the highest z. Otherwise the cut runs along y: vertices at
        // or above it are shifted by -cut, and the rest fold to y = m_MinY + m_fDeltaHissage.
        if (m_UseEnrouleur)
        {
            if (p.z <= cut)
            {
                const f32 o = (cut - p.z) / m_SizeZ;
                r.x = o * std::sin(p.z + m_RipplePhase) * swing - 0.5f * o * o * o * o * amp;
                r.z = p.z - cut;
            }
            else
                r.z = m_MaxZ;
        }
        else if (p.y >= cut)
        {
            const f32 m = (m_MaxZ - p.z) / m_SizeZ;
            r.x = m * std::sin(p.z + m_RipplePhase) * swing - 0.5f * m * m * m * m * amp;
            r.y = p.y - cut;
        }
        else
        {
            r.x = std::sin((p.y - m_MinY) / m_SizeY * 4.0f) * 0.1f * m_SizeY;
            r.y = m_fDeltaHissage + m_MinY;
        }
        v->m_Position = r;
    }
    EndShape();
}

void CVoile::AnimateHeadSailLowering(f32 a, f32 b, f32 f)
{
    // f = 0 puts the cut at the highest z or the lowest y. Example without m_UseEnrouleur, with
    // m_MinY 0, m_SizeY 8 and f 0.25: lowering cuts at y = 2 and hoisting at y = 6.
    AnimateHeadSailCut(a, b, m_UseEnrouleur ? m_MaxZ - f * m_SizeZ : m_MinY + f * m_SizeY);
}

void CVoile::AnimateHeadSailHoisting(f32 a, f32 b, f32 f)
{
    AnimateHeadSailCut(a, b, m_UseEnrouleur ? m_MinZ + f * m_SizeZ : m_MaxY - f * m_SizeY);
}

void CVoile::AnimateSpinnaker(f32 a, f32 b, bool side)
{
    CPlugVisual* visual = VisualOf(m_pTree);
    CPlugVisual* neutral = VisualOf(m_pTreeNeutre);
    CPlugVisual* inflated = VisualOf(m_pTreeGonfle);
    if (!visual || !neutral || !inflated || m_SizeX == 0.0f || m_SizeY == 0.0f)
        return;
    AdvancePhase(a, b);
    // k blends the neutral mesh toward the other reference mesh. UpdateLuffing and
    // UpdateAutomaticSheet keep k within ±0.7, and a negative k extrapolates past neutral.
    const f32 k = m_Inflation;
    const f32 cx = 0.5f * (m_MinX + m_MaxX);
    const f32 cy = 0.5f * (m_MinY + m_MaxY);
    const f32 halfY = 0.5f * m_SizeY;
    // With side set, vertices whose x lies below the edge are pulled in; otherwise those above it
    // are. Example: m_MinX 0, m_SizeX 4, luff coefficient 0.5 and side set give an edge of 2, and
    // x = 1 gives i = 0.25.
    const f32 edge = side ? m_MinX + m_LuffCoef * m_SizeX : m_MaxX - m_LuffCoef * m_SizeX;
    CVertexWalk out(visual);
    CVertexWalk inN(neutral);
    CVertexWalk inG(inflated);
    for (CPlugVertex *v = out.Next(), *n = inN.Next(), *g = inG.Next(); v && n && g;
         v = out.Next(), n = inN.Next(), g = inG.Next())
    {
        const GmVec3 np = n->m_Position;
        const GmVec3 gp = g->m_Position;
        const f32 dy = np.y - cy;
        // d is 1 at the middle y and 0 at the lowest and highest y, so the pull fades toward both.
        const f32 d = 1.0f - dy * dy / (halfY * halfY);
        const f32 beyond = side ? edge - np.x : np.x - edge;
        const f32 i = beyond > 0.0f ? beyond / m_SizeX : 0.0f;
        const f32 m = np.x + (gp.x - np.x) * k;
        // Pulls x toward the middle x by up to half the gap, scaled by i and d.
        v->m_Position.x = m + i * d * (cx - m) * 0.5f;
        v->m_Position.y = np.y + (gp.y - np.y) * k;
        v->m_Position.z =
            np.z + i * d * std::sin(np.x + m_RipplePhase) * 0.1f * m_SizeX * m_CoefAmplitudeOscillation +
            (gp.z - np.z) * k;
        // Normals are blended with the same k, component by component.
        v->m_Normal = GmVec3{(1.0f - k) * n->m_Normal.x + k * g->m_Normal.x,
                             (1.0f - k) * n->m_Normal.y + k * g->m_Normal.y,
                             (1.0f - k) * n->m_Normal.z + k * g->m_Normal.z};
    }
    EndShape();
}

void CVoile::AnimateSpinnakerHoisting(f32 a, f32 b, f32, f32 f)
{
    CPlugVisual* visual = VisualOf(m_pTree);
    CPlugVisual* neutral = VisualOf(m_pTreeNeutre);
    if (!visual || !neutral || m_SizeY == 0.0f)
        return;
    AdvancePhase(a, b);
    // At f = 0 every vertex folds. As f grows, the vertices above the cut are shown, shifted so
    // that the cut sits at m_MinY.
    const f32 cut = m_MaxY - f * m_SizeY;
    CVertexWalk out(visual);
    CVertexWalk in(neutral);
    for (CPlugVertex *v = out.Next(), *n = in.Next(); v && n; v = out.Next(), n = in.Next())
    {
        const GmVec3 p = n->m_Position;
        if (p.y > cut)
        {
            // t falls from 1 at the lowest y to 1/21 at the highest, with half height giving 1/11,
            // and narrows x by that factor. The z sway t·(1 - t) is zero where t is 1.
            const f32 t = std::clamp(1.0f / ((p.y - m_MinY) / m_SizeY * 20.0f + 1.0f), 0.0f, 1.0f);
            v->m_Position = GmVec3{t * p.x, m_MinY + std::max(p.y - cut, 0.0f),
                                   p.z + t * m_CoefAmplitudeOscillation * std::sin(p.x) * (1.0f - t)};
        }
        else
            v->m_Position = GmVec3{0.1f * p.x, m_fDeltaHissage + m_MinY,
                                   std::sin((m_MaxY - p.y) / m_SizeY * 4.0f) * 0.05f * m_SizeY};
    }
    EndShape();
}

void CVoile::AnimateSpinnakerInflating(f32 a, f32 b, f32, f32 f)
{
    CPlugVisual* visual = VisualOf(m_pTree);
    CPlugVisual* neutral = VisualOf(m_pTreeNeutre);
    CPlugVisual* inflated = VisualOf(m_pTreeGonfle);
    if (!visual || !neutral || !inflated || m_SizeX == 0.0f || m_SizeY == 0.0f)
        return;
    AdvancePhase(a, b);
    // h fades to 0 as f reaches 1, so the target becomes exactly the inflated position.
    const f32 h = (0.5f + 0.05f * std::sin(m_RipplePhase)) * (1.0f - f);
    const f32 cx = 0.5f * (m_MinX + m_MaxX);
    const f32 swing = m_CoefAmplitudeOscillation;
    CVertexWalk out(visual);
    CVertexWalk inN(neutral);
    CVertexWalk inG(inflated);
    for (CPlugVertex *v = out.Next(), *n = inN.Next(), *g = inG.Next(); v && n && g;
         v = out.Next(), n = inN.Next(), g = inG.Next())
    {
        const GmVec3 np = n->m_Position;
        const GmVec3 gp = g->m_Position;
        const f32 c = std::sin((np.x - cx) / (0.5f * m_SizeX) * 1.5f);
        const f32 d = std::sin(m_RipplePhase + np.x) + std::sin(m_RipplePhase + np.y);
        const f32 e = 0.63f * std::atan(8.0f * (m_MaxY - np.y) / m_SizeY);
        const GmVec3 target{h * e * (d - 0.6f * np.x) * swing + gp.x,
                            gp.y - swing * (1.0f - m_Inflation) * m_SizeY * 0.5f * h * c * c,
                            h * d * e * swing + gp.z};
        GmVec3& p = v->m_Position;
        // Moves the current visible position, not a reference one, a fraction f toward the target.
        // Repeated calls converge on the target: f = 0 changes nothing, and f = 1 copies it.
        p = GmVec3{p.x + (target.x - p.x) * f, p.y + (target.y - p.y) * f, p.z + (target.z - p.z) * f};
    }
    EndShape();
}

void CVoile::AnimateSpinnakerLowering(f32 a, f32 b, f32, f32 f)
{
    CPlugVisual* visual = VisualOf(m_pTree);
    CPlugVisual* neutral = VisualOf(m_pTreeNeutre);
    CPlugVisual* inflated = VisualOf(m_pTreeGonfle);
    if (!visual || !neutral || !inflated || m_SizeY == 0.0f)
        return;
    AdvancePhase(a, b);
    // At f = 0 the cut sits at the lowest y and every vertex stays above it; at f = 1 every vertex
    // folds.
    const f32 cut = m_MinY + f * m_SizeY;
    const f32 swing = m_CoefAmplitudeOscillation;
    CVertexWalk out(visual);
    CVertexWalk inN(neutral);
    CVertexWalk inG(inflated);
    for (CPlugVertex *v = out.Next(), *n = inN.Next(), *g = inG.Next(); v && n && g;
         v = out.Next(), n = inN.Next(), g = inG.Next())
    {
        const GmVec3 np = n->m_Position;
        const GmVec3 gp = g->m_Position;
        if (np.y > cut)
        {
            // q is 0 at the cut. The blend toward the inflated mesh grows with q, and the billow
            // term is zero at both q = 0 and q = 1.
            const f32 q = (np.y - cut) / m_SizeY;
            const f32 d = std::sin(np.x + m_RipplePhase) + std::sin(np.y + m_RipplePhase);
            // The cloth's fraction above the cut also sets how far it billows.
            const f32 billow = 0.63f * std::atan(8.0f * q);
            v->m_Position =
                GmVec3{np.x + billow * (1.0f - q) * (d - 0.8f * np.x) * swing + q * (gp.x - np.x),
                       np.y + m_MinY - cut, np.z + q * (gp.z - np.z) + billow * (1.0f - q) * d * swing};
        }
        else
            v->m_Position = GmVec3{0.1f * np.x, m_fDeltaHissage + m_MinY,
                                   std::sin((m_MaxY - np.y) / m_SizeY * 4.0f) * 0.05f * m_SizeY};
    }
    EndShape();
}

// ---------------------------------------------------------------- colour marks

void CVoile::SetColourMark(bool useColour, const f32 (&colour)[4], u32 key)
{
    // Looks up the key. A key that is not found adds one entry at the end, so each key has one
    // entry.
    SColourMark* mark = nullptr;
    for (SColourMark& m : m_ColourMarks)
        if (m.m_Key == key)
            mark = &m;
    if (!mark)
    {
        m_ColourMarks.AddCount(1);
        mark = &m_ColourMarks[m_ColourMarks.GetCount() - 1];
        mark->m_Key = key;
    }
    // All four components are stored, but ApplyColourMark uses only the first three.
    std::copy_n(colour, 4, mark->m_Colour);
    mark->m_UseColour = useColour ? 1u : 0u;
}

void CVoile::ApplyColourMark(u32 key)
{
    for (const SColourMark& mark : m_ColourMarks)
    {
        // Only the first mark with the key is applied; no match leaves the shader untouched.
        if (mark.m_Key != key)
            continue;
        CPlugShader* shader = m_pTree ? m_pTree->GetShader() : nullptr;
        // Without a tree, or with a shader that is not a CPlugShaderGeneric, nothing is applied.
        if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
            return;
        const f32 grey[3] = {0.25f, 0.25f, 0.25f};
        const f32 rgb[3] = {mark.m_Colour[0], mark.m_Colour[1], mark.m_Colour[2]};
        // A mark with useColour off sets a grey of 0.25 instead of its own colour.
        static_cast<CPlugShaderGeneric*>(shader)->SetEmissive(true, mark.m_UseColour ? rgb : grey, false);
        return;
    }
}
