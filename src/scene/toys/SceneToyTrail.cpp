/*
 * Draws a trail behind a followed tree as a grid of cross-section rings. Init builds the tree,
 * grid, shader and per-ring buffers, and registers UpdateTrail as a fast call on the given scheme;
 * nothing draws before Init succeeds. Each time UpdateTrail runs, BuildGeometry writes grid row 0
 * from the current cross-section and the following rows from the stored rings, newest first, each
 * blended toward the fade colour and resized by its age. Once per ring period a ring is pushed
 * into a circular buffer. The rows in use grow while the trail is active, and the trail hides and
 * uninstalls itself once it has faded. The member table exposes the settings, and setting
 * RingCount rebuilds the trail through Init.
 */
#include "scene/toys/SceneToyTrail.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualGrid.h"
#include "scene/SceneSector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MW_REGISTER_CLASS(CSceneToyTrail, CSceneToy)

namespace
{
using CTrail = CSceneToyTrail;
constexpr u32 TrailPlain = MwAccess_Read | MwAccess_Write;
// Routed members keep a field but have their writes sent through VirtualSet, so a new
// TrailDuration or RingCount reaches its setter.
constexpr u32 Routed = TrailPlain | MwAccess_VirtualSet;
// IsActive and TrailBitmap have no field, so both reading and writing them go through the virtual
// handlers.
constexpr u32 TrailComputed = Routed | MwAccess_VirtualGet;
constexpr f32 TrailPi = std::numbers::pi_v<f32>;

// Writes one log line naming the refused value.
void LogTrail(const char* text, u32 value)
{
    LogLine.Clear();
    LogLine.AppendFormat("Trail: %s %u refused\r\n", text, value);
    LogFlush();
}
} // namespace

struct CSceneToyTrail::SMwMembers
{
    static inline CMwMemberInfo IsActive =
        MwMemberValue(EMwType_Bool, Member_IsActive, "IsActive", MW_NO_FIELD, "IsActive", TrailComputed);
    static inline CMwMemberInfoAction Reset =
        MwMemberAction(Member_Reset, "Reset", MW_ACTION(CTrail, Reset), "Reset", MwAccess_Write);
    // Add and sub are routed as well, so they can be forwarded into the bitmap behind the shader.
    static inline CMwMemberInfoClass TrailBitmap =
        MwMemberClass(Member_TrailBitmap, "TrailBitmap", MW_NO_FIELD, "TrailBitmap",
                      TrailComputed | MwAccess_VirtualAdd | MwAccess_VirtualSub, MwToolFlags_Default,
                      &CPlugBitmap::s_MwClassInfo);
    // Written straight to the field: the new colour shows at once on a live row 0 and on rings
    // pushed later, while rings already stored keep their old colour.
    static inline CMwMemberInfo TrailColor = MwMemberValue(
        EMwType_Color, Member_TrailColor, "TrailColor", MW_FIELD(CTrail, m_TrailColor), "Color ", TrailPlain);
    static inline CMwMemberInfo TrailDuration =
        MwMemberValue(EMwType_Real, Member_TrailDuration, "TrailDuration", MW_FIELD(CTrail, m_TrailDuration),
                      "Duration", Routed);
    // Changes only the V step of cross-sections built after the write.
    static inline CMwMemberInfo TileV =
        MwMemberValue(EMwType_Real, Member_TileV, "TileV", MW_FIELD(CTrail, m_TileV), "TileV", TrailPlain);
    // BuildGeometry reads this on every build, so a new seed takes effect at the next build.
    static inline CMwMemberInfoVec3 SeedPos =
        MwMemberVec3(Member_SeedPos, "SeedPos", MW_FIELD(CTrail, m_SeedPos), "SeedPos", TrailPlain);
    // Used for row 0 and for pushed rings, but the grid cell size and m_UScale keep the values
    // Init computed.
    static inline CMwMemberInfoVec2 TrailRadius = MwMemberVec2(
        Member_TrailRadius, "TrailRadius", MW_FIELD(CTrail, m_TrailRadius), "TrailRadius", TrailPlain);
    // VirtualSet range-checks the new count and then rebuilds through Init.
    static inline CMwMemberInfo RingCount = MwMemberValue(EMwType_Natural, Member_RingCount, "RingCount",
                                                          MW_FIELD(CTrail, m_RingCount), "RingCount", Routed);
    static inline CMwMemberInfo* const Table[] = {&IsActive,   &Reset,         &TrailBitmap,
                                                  &TrailColor, &TrailDuration, &TileV,
                                                  &SeedPos,    &TrailRadius,   &RingCount};
};
MW_REGISTER_MEMBERS(CSceneToyTrail, CSceneToyTrail::SMwMembers::Table)

CSceneToyTrail::CSceneToyTrail() = default;

CSceneToyTrail::~CSceneToyTrail() = default;

// ---------------------------------------------------------------- members

CPlugBitmap* CSceneToyTrail::GetTrailBitmap() const
{
    // The bitmap is the first bitmap apply of the shader; this gives null before Init or when the
    // shader has no apply.
    return m_Shader && m_Shader->GetBitmapApplyCount() ? m_Shader->GetBitmapApply(0)->GetBitmap() : nullptr;
}

void CSceneToyTrail::SetBitmap(CPlugBitmap* bitmap)
{
    if (!m_Shader)
        return;
    // Replaces the first apply's bitmap, where null clears it. A modulate apply is added only when
    // there is none and the bitmap is not null; before Init nothing happens.
    if (m_Shader->GetBitmapApplyCount())
        m_Shader->GetBitmapApply(0)->SetBitmap(bitmap);
    else if (bitmap)
        m_Shader->AddBitmapApply(bitmap, GxTexOp_Modulate, 0);
}

u32 CSceneToyTrail::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_IsActive:
        // Reported as 0 or 1.
        return MwAnswerValue<u32>(path, out, m_IsActive ? 1u : 0u);
    case Member_TrailBitmap:
        return MwAnswerNod(path, out, GetTrailBitmap());
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToyTrail::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_IsActive:
    {
        u32 flag = 0;
        if (!MwTakeValue(path, value, flag))
            return MwParam_NullOrRange;
        SetActive(flag != 0);
        return MwParam_Ok;
    }
    case Member_TrailBitmap:
    {
        u32 result = MwParam_Ok;
        // When MwForwardPastNod handles the path by sending it on to the current bitmap, its
        // result is returned; otherwise the value is taken as the new bitmap node itself.
        if (MwForwardPastNod(path, GetTrailBitmap(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of another class is refused, while null passes through and clears the bitmap.
        if (nod && !nod->IsKindOf(CPlugBitmap::ClassId))
            return MwParam_NullOrRange;
        SetBitmap(static_cast<CPlugBitmap*>(nod));
        return MwParam_Ok;
    }
    case Member_TrailDuration:
    {
        f32 seconds = 0.f;
        if (!MwTakeValue(path, value, seconds))
            return MwParam_NullOrRange;
        SetTrailDuration(seconds);
        return MwParam_Ok;
    }
    case Member_RingCount:
    {
        u32 count = 0;
        if (!MwTakeValue(path, value, count))
            return MwParam_NullOrRange;
        // The accepted range is 2 to MaxRingCount. SetTrailDuration divides by count - 1, and the
        // ring buffer needs at least two rings.
        if (count < 2 || count > MaxRingCount)
        {
            LogTrail("RingCount", count);
            return MwParam_NullOrRange;
        }
        // Before Init only the number is stored; Init later takes its ring count from its own
        // argument.
        if (!m_Owner || !m_Grid)
        {
            m_RingCount = count; // nothing set up yet: only the count
            return MwParam_Ok;
        }
        const GmVec3 seed = m_SeedPos;
        // The bitmap is held across Init, which replaces the tree and shader it was read from.
        // Every other setting is passed back in unchanged, and a failing Init leaves the old trail
        // untouched because Init checks its limits before changing anything.
        const CMwNodRef<CPlugBitmap> bitmap(GetTrailBitmap());
        return Init(m_Scheme, m_Owner, m_Followed, seed, m_DirA, m_DirB, m_TrailRadius, m_TrailDuration,
                    count, m_SideCount, m_TileV, bitmap.Get(), m_GrowFromPoint)
                   ? MwParam_Ok
                   : MwParam_NullOrRange;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

u32 CSceneToyTrail::VirtualAdd(CMwMemberPath* path, const void* value)
{
    // Only TrailBitmap is handled here, and an add or sub succeeds only when it is forwarded into
    // the current bitmap; otherwise it answers NullOrRange.
    if (MwCurrentMemberId(path) != Member_TrailBitmap)
        return CSceneToy::VirtualAdd(path, value);
    u32 result = MwParam_NullOrRange;
    MwForwardPastNod(path, GetTrailBitmap(), result, [&](CMwNod& nod) { return nod.ParamAdd(path, value); });
    return result;
}

u32 CSceneToyTrail::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_TrailBitmap)
        return CSceneToy::VirtualSub(path, value);
    u32 result = MwParam_NullOrRange;
    MwForwardPastNod(path, GetTrailBitmap(), result, [&](CMwNod& nod) { return nod.ParamSub(path, value); });
    return result;
}

// ---------------------------------------------------------------- set-up

void CSceneToyTrail::SetFadeColor(f32 r, f32 g, f32 b, f32 a)
{
    m_FadeColor[0] = r;
    m_FadeColor[1] = g;
    m_FadeColor[2] = b;
    m_FadeColor[3] = a;
}

void CSceneToyTrail::SetTrailDuration(f32 seconds)
{
    m_TrailDuration = seconds;
    // For example, 2.5 s gives 2500 ms. Milliseconds are clamped to the u32 range, and zero or a
    // negative value gives 0, which BuildGeometry treats as fully faded.
    const f64 ms = static_cast<f64>(seconds) * 1000.0;
    m_Duration = ms > 0.0 ? static_cast<u32>(std::min(ms, 4294967295.0)) : 0;
    if (m_RingCount >= 2 && m_RingCount != NotSetUp)
    {
        // With 11 rings and 2.5 s, the period is 2.5 / 10 * 1000 = 250 ms, so the oldest ring
        // reaches full age as the buffer wraps. The period is left alone while the ring count is
        // NotSetUp.
        const f64 period = static_cast<f64>(seconds / static_cast<f32>(m_RingCount - 1)) * 1000.0;
        m_RingPeriod = period > 0.0 ? static_cast<u32>(std::min(period, 4294967295.0)) : 0;
    }
}

bool CSceneToyTrail::Init(u32 scheme, CSceneMobil* owner, CPlugTree* followed, const GmVec3& seedPos,
                          const GmVec3& dirA, const GmVec3& dirB, const GmVec2& radius, f32 durationS,
                          u32 ringCount, u32 sideCount, f32 tileV, CPlugBitmap* bitmap, bool growFromPoint)
{
    // A side count of 0 is treated as 1, which gives a flat ribbon of two columns.
    sideCount = std::max(sideCount, 1u);
    // The grid needs (sides + 1) * (rings + 1) vertices: one row per ring plus row 0. For example,
    // 8 sides and 20 rings need 9 * 21 = 189.
    if (ringCount < 2 || ringCount > MaxRingCount || sideCount > MaxSideCount ||
        static_cast<u64>(sideCount + 1) * (ringCount + 1) > MaxVertices)
    {
        LogTrail("ring count", ringCount);
        return false;
    }
    // Stored values and the cross-section axes.
    m_Scheme = scheme;
    m_Owner = owner;
    m_Followed = followed;
    m_SeedPos = seedPos;
    m_TrailRadius = radius;
    m_RingCount = ringCount;
    m_SideCount = sideCount;
    m_TileV = tileV;
    m_GrowFromPoint = growFromPoint;
    m_DirA = dirA;
    m_DirA.Normalize();
    // The side axis is made perpendicular to A and the given B, and B is then rebuilt as side × A.
    // This keeps the three axes orthonormal even when the given dirB is not square to dirA.
    m_SideAxis = m_DirA.Cross(dirB);
    m_SideAxis.Normalize();
    m_DirB = m_SideAxis.Cross(m_DirA);
    // This is 1 / (pi * (rx + ry)). With rx = ry = 1 it is 1 / (2 * pi) ≈ 0.159, so V advances by
    // TileV for each circumference of distance travelled.
    m_UScale = 1.f / ((radius.x + radius.y) * 2.f * TrailPi * 0.5f);
    SetTrailDuration(durationS);
    // The trail starts inactive with an empty buffer and its head at ring 0.
    m_IsActive = false;
    m_FadedRings = 0;
    m_GapRings = 0;
    m_CurrentV = 0.f;
    m_HeadIndex = 0;

    // Tree, grid and shader.
    const u32 columns = sideCount + 1;
    auto* tree = new CPlugTree; // owned by the solid once set
    const CMwNodRef<CPlugVisualGrid> grid(new CPlugVisualGrid);
    // Only a starting layout: BuildGeometry overwrites the positions of every row it fills.
    const f32 cell = sideCount < 3 ? 2.f * radius.x : radius.x;
    grid->Build(columns, ringCount + 1, cell, cell);
    grid->AddTexCoords(1.f, 1.f, 0.f, 0.f);
    // Vertices and the row count change on every build, and the vertex colours carry the fade.
    grid->SetIsGeometryStatic(false);
    grid->SetIsIndexationStatic(false);
    grid->SetUseColorVertex(true);
    // No rows are drawn until RaiseRows or SetRows adds them.
    grid->SetRowsInUse(0);
    const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    if (bitmap && bitmap->IsKindOf(CPlugBitmap::ClassId))
        shader->AddBitmapApply(bitmap, GxTexOp_Modulate, 0);
    // With One/One additive blending and no lighting, a black fade colour makes aged rings add
    // nothing to the image.
    shader->SetBlend(GxBlend_One, GxBlend_One);
    shader->SetUseAmbientDiffuse(false, false);
    tree->SetVisual(grid.Get(), shader.Get(), false);
    // Hidden until RaiseRows reaches 3 rows, or until UpdateTrail shows it on a push.
    tree->SetFlag(CPlugTree::Flag_IsVisible, false);
    SetTree(tree);
    m_Tree = tree;
    m_Grid = grid.Get();
    m_Shader = shader.Get();

    // Rings, profile and cross-section.
    m_Rings.SetCount(ringCount);
    // One block of columns per ring holds the unit side and B offsets stored by PushRing.
    m_RingSide.SetCount(ringCount * columns);
    m_RingB.SetCount(ringCount * columns);
    for (SRing& ring : m_Rings)
    {
        // Every ring starts at the full radius, with all other fields reset.
        ring = SRing{};
        ring.m_RadiusX = radius.x;
        ring.m_RadiusY = radius.y;
    }
    for (GmVec3& v : m_RingSide)
        v.Set(0.f, 0.f, 0.f);
    for (GmVec3& v : m_RingB)
        v.Set(0.f, 0.f, 0.f);
    m_ProfileCos.SetCount(columns);
    m_ProfileSin.SetCount(columns);
    m_CurrentSide.SetCount(columns);
    m_CurrentB.SetCount(columns);
    for (u32 i = 0; i < columns; ++i)
    {
        // With one side, the two columns sit at -1 and +1 along the side axis. Otherwise the angle
        // is i * 2pi / sides, and the last column repeats the first: with 4 sides the cosines are
        // 1, 0, -1, 0, 1. This closes the tube with its own UV seam.
        if (sideCount < 2)
        {
            m_ProfileCos[i] = i == 0 ? -1.f : 1.f;
            m_ProfileSin[i] = 0.f;
        }
        else
        {
            const f32 angle = static_cast<f32>(i) * 2.f * TrailPi / static_cast<f32>(sideCount);
            m_ProfileCos[i] = std::cos(angle);
            m_ProfileSin[i] = -std::sin(angle);
        }
        m_CurrentSide[i].Set(0.f, 0.f, 0.f);
        m_CurrentB[i].Set(0.f, 0.f, 0.f);
    }

    // The update command, once, at the scheme.
    if (m_UpdateCmd)
        m_Mechs.RemoveCmd(m_UpdateCmd);
    m_UpdateCmd = m_Mechs.AddFastCall(this, &CSceneToyTrail::UpdateTrail, scheme);
    if (!m_Mechs.IsActive())
        m_Mechs.InstallAll();
    GetItem()->SetCollisionGroup(EHmsCollisionGroup_None);
    return true;
}

// ---------------------------------------------------------------- state

u32 CSceneToyTrail::GetRowsInUse() const
{
    return m_Grid ? m_Grid->GetRowsInUse() : 0;
}

bool CSceneToyTrail::IsTreeShown() const
{
    return m_Tree && m_Tree->IsVisible();
}

void CSceneToyTrail::ShowTree(bool shown)
{
    if (m_Tree)
        m_Tree->SetFlag(CPlugTree::Flag_IsVisible, shown);
}

void CSceneToyTrail::SetRows(u32 rows)
{
    // Returns early when nothing changes, so the indexation flag is raised only on a real change.
    if (!m_Grid || m_Grid->GetRowsInUse() == rows)
        return;
    m_Grid->SetRowsInUse(rows);
    m_Grid->AddFlags(CPlugVisual::Flag_IndexationChanged);
}

void CSceneToyTrail::RaiseRows()
{
    // Capped at RingCount + 1 rows: row 0 plus one row per ring.
    const u32 rows = std::min(GetRowsInUse() + 1, m_RingCount + 1);
    SetRows(rows);
    if (rows == 3)
        ShowTree(true);
}

void CSceneToyTrail::SetActive(bool active)
{
    if (active)
    {
        m_IsActive = true;
        // Restarting over a trail that is still drawn queues two gap rings, which UpdateTrail
        // pushes to separate the new segment from the old one. A trail with no rows starts without
        // a gap.
        m_GapRings = GetRowsInUse() > 0 ? 2 : 0;
        if (!m_Mechs.IsActive())
            m_Mechs.InstallAll();
        // Restarts the push timer, so the first push waits a full ring period.
        m_LastPushTime = GameTimeNow();
    }
    else
    {
        m_IsActive = false;
        m_FadedRings = 0;
    }
}

// Hides and empties the grid but keeps the rings and the active state.
void CSceneToyTrail::Reset()
{
    ShowTree(false);
    SetRows(0);
}

// ---------------------------------------------------------------- update

void CSceneToyTrail::CopyRing(u32 to, u32 from)
{
    m_Rings[to] = m_Rings[from];
    const u32 columns = m_SideCount + 1;
    std::copy_n(SideOffsets(from), columns, SideOffsets(to));
    std::copy_n(BOffsets(from), columns, BOffsets(to));
}

void CSceneToyTrail::PushRing(u32 now)
{
    // The head steps backward modulo RingCount (with 4 rings: 0, 3, 2, ...), so the newest ring is
    // at the head and older ones sit at head+1, head+2 and so on, which is the order BuildGeometry
    // walks.
    m_HeadIndex = m_HeadIndex == 0 ? m_RingCount - 1 : m_HeadIndex - 1;
    SRing& ring = m_Rings[m_HeadIndex];
    ring.m_Time = now;
    ring.m_Active = m_IsActive;
    // An inactive ring is pushed with zero radius, so the trail closes to a point.
    ring.m_RadiusX = m_IsActive ? m_TrailRadius.x : 0.f;
    ring.m_RadiusY = m_IsActive ? m_TrailRadius.y : 0.f;
    ring.m_Color[0] = m_TrailColor.r;
    ring.m_Color[1] = m_TrailColor.g;
    ring.m_Color[2] = m_TrailColor.b;
    ring.m_Color[3] = m_TrailAlpha;
    // The centre, V and offsets are those of the cross-section BuildGeometry has just made, which
    // is why UpdateTrail builds before it pushes.
    ring.m_V = m_CurrentV;
    ring.m_Centre = m_CurrentCentre;
    std::copy_n(m_CurrentSide.GetData(), m_SideCount + 1, SideOffsets(m_HeadIndex));
    std::copy_n(m_CurrentB.GetData(), m_SideCount + 1, BOffsets(m_HeadIndex));
}

void CSceneToyTrail::UpdateTrail()
{
    if (!m_Grid || m_RingCount == NotSetUp)
        return;
    const u32 now = GameTimeNow();
    // 1. The grid for this frame.
    BuildGeometry(now);
    // 2. A ring period passed: pushes.
    if (now - m_LastPushTime > m_RingPeriod)
    {
        // The unsigned difference stays correct when the game time wraps around.
        m_LastPushTime = now;
        if (m_Visible && GetRowsInUse() > 2)
            ShowTree(true);
        // Pushes while active. After switching off, it also pushes until the fading count starts,
        // which gives a closing ring of zero radius.
        if (m_IsActive || m_FadedRings == 0)
        {
            const u32 previous = m_HeadIndex;
            PushRing(now);
            // With two gaps, the first pushed ring copies the previous one. The loop then marks it
            // inactive and pushes again, twice over, so the two gap rings are drawn in the fade
            // colour and the third is live.
            if (m_GapRings == 2)
                CopyRing(m_HeadIndex, previous);
            while (m_GapRings != 0)
            {
                --m_GapRings;
                m_Rings[m_HeadIndex].m_Active = false;
                RaiseRows();
                PushRing(now);
            }
        }
        if (m_IsActive)
            RaiseRows();
        else if (IsTreeShown())
        {
            ++m_FadedRings;
            // After more than RingCount fading periods the trail is hidden and its commands are
            // uninstalled; SetActive(true) installs them again.
            if (m_FadedRings > m_RingCount)
            {
                ShowTree(false);
                SetRows(0);
                m_Mechs.UninstallAll();
            }
        }
        if (!m_Visible)
            ShowTree(false);
    }
    // 3. The box of a shown tree.
    if (IsTreeShown())
        m_Tree->UpdateBBox(false);
}

void CSceneToyTrail::BuildGeometry(u32 now)
{
    if (!m_Grid || !m_Owner || m_RingCount == NotSetUp)
        return;
    // 1. The trail joins its owner's sector.
    CSceneSector* ownerSector = m_Owner->GetSector();
    CSceneSector* sector = GetSector();
    // The trail moves into its owner's sector and keeps the location it had in the old one. It is
    // held across the removal so it stays alive until the new sector takes it.
    if (ownerSector && sector && ownerSector != sector)
    {
        const GmIso4* here = GetLocation(sector);
        const GmIso4 keep = here ? *here : GmIso4Identity;
        const CMwNodRef<CSceneToyTrail> hold(this);
        sector->RemoveObject(this);
        ownerSector->AddObject(this, keep);
    }
    // 2. F: the followed frame in the trail's axes.
    GmIso4 frame = GmIso4Identity;
    // The frame is the fixed location, or else the followed tree's global location. It is combined
    // with the owner's location and then taken into the trail's own space through the inverse of
    // its location.
    if (m_UseFixedLocation)
        frame = m_FixedLocation;
    else if (m_Followed)
        m_Followed->GetGlobalLocation(frame, true);
    if (const GmIso4* owner = m_Owner->GetLocation(nullptr))
        frame.SetProduct(frame, *owner);
    if (const GmIso4* own = GetLocation(nullptr))
        frame.PreMultiplyInverse(*own);
    // 3. The current cross-section.
    m_CurrentCentre.SetTransformed(m_SeedPos, frame);
    GmVec3 side;
    GmVec3 b;
    // The offsets are unit directions scaled by the profile; each ring's own radius scales them
    // later, so stored rings can shrink independently.
    side.SetInverseRotated(m_SideAxis, frame);
    b.SetInverseRotated(m_DirB, frame);
    const u32 columns = m_SideCount + 1;
    for (u32 i = 0; i < columns; ++i)
    {
        m_CurrentSide[i] = side * m_ProfileCos[i];
        m_CurrentB[i] = b * m_ProfileSin[i];
    }
    // 4. The V coordinate of the current cross-section.
    const u32 r = GetRowsInUse();
    // k is the number of stored rings drawn behind row 0, and fewer than 2 rows means none.
    const u32 k = r >= 2 ? r - 1 : 0;
    const SRing& head = m_Rings[m_HeadIndex];
    if (k >= 1)
    {
        const f32 dr = m_TrailRadius.x - head.m_RadiusX;
        const f32 d2 = (m_CurrentCentre - head.m_Centre).GetSquaredLength();
        // V grows by the distance from the head ring, counting any change of radius, times TileV *
        // m_UScale. For example, with radius 1, tile 1 and a move of 3.14, V grows by about 3.14 *
        // 0.159 ≈ 0.5.
        m_CurrentV = std::sqrt(dr * dr + d2) * m_TileV * m_UScale + head.m_V;
    }
    else
        m_CurrentV = 0.f;

    CPlugVertex* vertices = m_Grid->GetVertices();
    GmVec2* uv = m_Grid->GetTexCoordSetCount() ? m_Grid->GetTexCoordSet(0) : nullptr;
    const f32 rx = m_TrailRadius.x;
    const f32 ry = m_TrailRadius.y;
    GmVec3 lo = m_CurrentCentre;
    GmVec3 hi = m_CurrentCentre;
    // 5. Row 0.
    const bool live = m_IsActive && m_GapRings == 0;
    const f32 liveColour[4] = {m_TrailColor.r, m_TrailColor.g, m_TrailColor.b, m_TrailAlpha};
    for (u32 i = 0; i < columns; ++i)
    {
        CPlugVertex& v = vertices[i];
        // When growing from a point, row 0 collapses onto the centre.
        v.m_Position =
            m_GrowFromPoint ? m_CurrentCentre : m_CurrentCentre + m_CurrentSide[i] * rx + m_CurrentB[i] * ry;
        std::copy_n(live ? liveColour : m_FadeColor, 4, v.m_Color);
        if (uv)
            uv[i].y = m_CurrentV;
    }
    // 6. The stored rings, newest first.
    const u32 n = std::min(m_RingCount, k + 1);
    const f32 duration = static_cast<f32>(m_Duration);
    for (u32 j = 0; j < n; ++j)
    {
        const u32 index = (m_HeadIndex + j) % m_RingCount;
        const SRing& ring = m_Rings[index];
        // The age fraction is clamped to 1, and a zero duration counts as fully aged. For example,
        // with 2000 ms a ring 500 ms old has a = 0.25, giving 75 % ring colour and 25 % fade
        // colour.
        const f32 a = m_Duration ? std::min(static_cast<f32>(now - ring.m_Time) / duration, 1.f) : 1.f;
        f32 colour[4];
        for (u32 c = 0; c < 4; ++c)
            colour[c] = ring.m_Active ? (1.f - a) * ring.m_Color[c] + a * m_FadeColor[c] : m_FadeColor[c];
        // Rings grown from a point widen with age, flat ribbons keep their width, and tubes shrink
        // to nothing at full age.
        const f32 scale = m_GrowFromPoint ? a : m_SideCount < 2 ? 1.f : 1.f - a;
        const f32 sx = ring.m_RadiusX * scale;
        const f32 sy = ring.m_RadiusY * scale;
        const GmVec3* sideOffsets = SideOffsets(index);
        const GmVec3* bOffsets = BOffsets(index);
        const u32 row = (j + 1) * columns;
        for (u32 i = 0; i < columns; ++i)
        {
            CPlugVertex& v = vertices[row + i];
            v.m_Position = ring.m_Centre + sideOffsets[i] * sx + bOffsets[i] * sy;
            std::copy_n(colour, 4, v.m_Color);
            if (uv)
                uv[row + i].y = ring.m_V;
        }
        // The box covers the ring centres only; step 7 adds the radius around them.
        lo.Set(std::min(lo.x, ring.m_Centre.x), std::min(lo.y, ring.m_Centre.y),
               std::min(lo.z, ring.m_Centre.z));
        hi.Set(std::max(hi.x, ring.m_Centre.x), std::max(hi.y, ring.m_Centre.y),
               std::max(hi.z, ring.m_Centre.z));
    }
    // 7. The box of the centres, grown by the larger radius.
    const f32 grow = std::max(rx, ry);
    const GmVec3 margin{grow, grow, grow};
    // The box is given as a centre and half extents, each half extent widened by the larger
    // radius.
    m_Grid->SetBBox(GmBox{(lo + hi) * 0.5f, (hi - lo) * 0.5f + margin});
    // Marks the rewritten vertices as changed.
    m_Grid->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
}
