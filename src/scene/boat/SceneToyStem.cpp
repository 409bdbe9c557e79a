/*
 * Draws a spray ribbon behind the mobil holding this toy. Emit is registered as a fast call under
 * the pre-render scheme; it adds a point to a ring buffer when more than PointInterval
 * milliseconds have passed. UpdateRibbon then rewrites every vertex of a CPlugVisualGrid from that
 * ring, newest point first. Water heights come from a function and context pair set by SetSea, or
 * from flat water at 0. BuildGeometry sizes the ring and grid and installs the emit command. Start
 * and Stop show or hide the tree and install or uninstall the mechs as the toy enters or leaves
 * the scene.
 */
#include "scene/boat/SceneToyStem.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualGrid.h"
#include "scene/SceneObjectLink.h"
#include "scene/boat/SceneToySea.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CSceneToyStem, CSceneToy)

namespace
{
using CStem = CSceneToyStem;
constexpr u32 StemPlain = MwAccess_Read | MwAccess_Write;
// Written through VirtualSet, so the gap, the point interval, the geometry or the height source
// follow the new value.
constexpr u32 Routed = StemPlain | MwAccess_VirtualSet;
// Depth bias of the ribbon's own shader.
constexpr u32 RibbonBiasZ = 11;
// Size of the grid as first laid (every vertex is rewritten per frame).
constexpr f32 GridRange = 0.1f;
// The ribbon floats this far above the water.
constexpr f32 AboveWater = 0.1f;

// Helpers that fill in the repeated arguments; each uses the member name as its display name too.
template <class FieldRef>
constexpr CMwMemberInfo Bool(u32 id, const char* name, const FieldRef& field, u32 flags)
{
    return MwMemberValue(EMwType_Bool, id, name, field, name, flags);
}
template <class FieldRef>
constexpr CMwMemberInfo StemReal(u32 id, const char* name, const FieldRef& field)
{
    return MwMemberValue(EMwType_Real, id, name, field, name, StemPlain);
}
template <class FieldRef>
constexpr CMwMemberInfo Natural(u32 id, const char* name, const FieldRef& field)
{
    return MwMemberValue(EMwType_Natural, id, name, field, name, Routed);
}
template <class FieldRef>
constexpr CMwMemberInfoVec3 Vector(u32 id, const char* name, const FieldRef& field, u32 flags)
{
    return MwMemberVec3(id, name, field, name, flags);
}

// The chunks of the class, after its ancestors' (the mobil's item-and-solid
// chunk is only re-flagged, not counted again).
constexpr SMwChunk OwnChunks[] = {{CStem::Chunk_Sea, MwChunk_ReadWrite},
                                  {CStem::Chunk_Values, MwChunk_ReadWrite},
                                  {CStem::Chunk_SecondEmitter, MwChunk_ReadWrite},
                                  {CStem::Chunk_Shader, MwChunk_ReadWrite},
                                  {CStem::Chunk_WaveProjection, MwChunk_ReadWrite}};
} // namespace

static_assert(sizeof(CMwNodRef<CPlugShader>) == sizeof(CPlugShader*));

struct CSceneToyStem::SMwMembers
{
    // A plain field: writing it does not call Start or Stop, so it does not show, hide or install
    // anything.
    static inline CMwMemberInfo IsActive =
        Bool(Member_IsActive, "IsActive", MW_FIELD(CStem, m_IsActive), StemPlain);
    static inline CMwMemberInfo UseWaveProjection =
        Bool(Member_UseWaveProjection, "UseWaveProjection", MW_FIELD(CStem, m_UseWaveProjection), Routed);
    static inline CMwMemberInfo OnlyUnderSea =
        Bool(Member_OnlyUnderSea, "OnlyUnderSea", MW_FIELD(CStem, m_OnlyUnderSea), StemPlain);
    // Routed so that a new sea also replaces the height source used by Emit and UpdateRibbon.
    static inline CMwMemberInfoClass Sea =
        MwMemberClass(Member_Sea, "Sea", MW_FIELD(CStem, m_Sea), "Sea", Routed, MwToolFlags_Default,
                      &CSceneToySea::s_MwClassInfo);
    // Routed because a new count is checked and rebuilds the ring and the grid.
    static inline CMwMemberInfo NbPointZ = Natural(Member_NbPointZ, "NbPointZ", MW_FIELD(CStem, m_NbPointZ));
    static inline CMwMemberInfoVec3 Gravity =
        Vector(Member_Gravity, "Gravity", MW_FIELD(CStem, m_Gravity), StemPlain);
    static inline CMwMemberInfoVec3 InitialSpeedDir =
        Vector(Member_InitialSpeedDir, "InitialSpeedDir", MW_FIELD(CStem, m_InitialSpeedDir), StemPlain);
    static inline CMwMemberInfo MaxCoefSize =
        StemReal(Member_MaxCoefSize, "MaxCoefSize", MW_FIELD(CStem, m_fMaxCoefSize));
    static inline CMwMemberInfo SpeedCoef =
        StemReal(Member_SpeedCoef, "SpeedCoef", MW_FIELD(CStem, m_SpeedCoef));
    static inline CMwMemberInfo VarCoef = StemReal(Member_VarCoef, "VarCoef", MW_FIELD(CStem, m_VarCoef));
    static inline CMwMemberInfo SplashCoef =
        StemReal(Member_SplashCoef, "SplashCoef", MW_FIELD(CStem, m_SplashCoef));
    static inline CMwMemberInfo StemDuration =
        Natural(Member_StemDuration, "StemDuration", MW_FIELD(CStem, m_StemDuration));
    // Both emitter positions are routed so that m_Gap follows them. UseRelativePos2 is a plain
    // flag.
    static inline CMwMemberInfoVec3 RelativePos =
        Vector(Member_RelativePos, "RelativePos", MW_FIELD(CStem, m_RelativePos), Routed);
    static inline CMwMemberInfo UseRelativePos2 =
        Bool(Member_UseRelativePos2, "UseRelativePos2", MW_FIELD(CStem, m_bUseRelativePos2), StemPlain);
    static inline CMwMemberInfoVec3 RelativePos2 =
        Vector(Member_RelativePos2, "RelativePos2", MW_FIELD(CStem, m_RelativePos2), Routed);
    static inline CMwMemberInfo StartWidth =
        StemReal(Member_StartWidth, "StartWidth", MW_FIELD(CStem, m_fStartWidth));
    static inline CMwMemberInfo EndWidth =
        StemReal(Member_EndWidth, "EndWidth", MW_FIELD(CStem, m_fEndWidth));
    static inline CMwMemberInfo TextureSizeInMeter =
        StemReal(Member_TextureSizeInMeter, "TextureSizeInMeter", MW_FIELD(CStem, m_TextureSize));
    static inline CMwMemberInfo ValTest1 =
        StemReal(Member_ValTest1, "ValTest1", MW_FIELD(CStem, m_fValTest1));
    static inline CMwMemberInfo StemColor = MwMemberValue(
        EMwType_Color, Member_StemColor, "StemColor", MW_FIELD(CStem, m_StemColor), "StemColor", StemPlain);
    static inline CMwMemberInfo* const Table[] = {
        &IsActive,        &UseWaveProjection, &OnlyUnderSea, &Sea,        &NbPointZ,   &Gravity,
        &InitialSpeedDir, &MaxCoefSize,       &SpeedCoef,    &VarCoef,    &SplashCoef, &StemDuration,
        &RelativePos,     &UseRelativePos2,   &RelativePos2, &StartWidth, &EndWidth,   &TextureSizeInMeter,
        &ValTest1,        &StemColor};
};
MW_REGISTER_MEMBERS(CSceneToyStem, CSceneToyStem::SMwMembers::Table)

CSceneToyStem::CSceneToyStem()
{
    // Makes the gap and the interval match the default fields. The ring stays empty, so Emit does
    // nothing until BuildGeometry.
    UpdateGap();
    UpdatePointInterval();
}

CSceneToyStem::~CSceneToyStem()
{
    // Removes the emit command before the sea reference is dropped.
    DestroyGeometry();
    MwStoreRef(m_Sea, nullptr);
}

// ---------------------------------------------------------------- height source

u32 CSceneToyStem::GetFlatHeight(const void*, f32, f32, f32& height)
{
    // The fallback source: flat water at height 0 whatever the point.
    height = 0.0f;
    return 0;
}

namespace
{
// Matches HeightFunction; the context is the CSceneToySea that SetSea passed in.
u32 SeaHeight(const void* context, f32 x, f32 z, f32& height)
{
    return static_cast<const CSceneToySea*>(context)->GetHeight(x, z, height);
}
} // namespace

void CSceneToyStem::SetSea(CSceneToySea* sea)
{
    // Null falls back to flat water, with no context.
    if (sea)
        SetHeightSource(sea, &SeaHeight);
    else
        SetHeightSource(nullptr, nullptr);
    MwStoreRef(m_Sea, sea);
}

void CSceneToyStem::SetHeightSource(const void* context, HeightFunction function)
{
    // A null function always means flat water and a null context, whatever context was passed.
    m_HeightContext = function ? context : nullptr;
    m_HeightFunction = function ? function : &CSceneToyStem::GetFlatHeight;
}

f32 CSceneToyStem::HeightAt(f32 x, f32 z) const
{
    f32 height = 0.0f;
    // The function's return value is ignored; only the height written through the reference is
    // used.
    m_HeightFunction(m_HeightContext, x, z, height);
    return height;
}

CSceneMobil* CSceneToyStem::GetHoldingMobil() const
{
    // Only the first holding link counts. No link, or a null link, gives null.
    if (GetHoldingLinkCount() == 0)
        return nullptr;
    CSceneObjectLink* link = GetHoldingLink(0);
    return link ? link->GetMobil() : nullptr;
}

// ---------------------------------------------------------------- settings

bool CSceneToyStem::AcceptPointCount(u32& count, const char* source)
{
    // A count above MaxPointCount is refused with a log line and left unchanged for the caller. A
    // count below MinPointCount, 0 for example, is raised to it and accepted.
    if (count > MaxPointCount)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Stem: %s NbPointZ %u refused (at most %u points)\r\n", source, count,
                             MaxPointCount);
        LogFlush();
        return false;
    }
    count = std::max(count, MinPointCount);
    return true;
}

void CSceneToyStem::UpdateGap()
{
    // The distance between the two emitters: (0, 0, 2) and (0, 0, -1) give 3. Emit advances the
    // phase and texture by it when it comes back to the first emitter.
    m_Gap = (m_RelativePos - m_RelativePos2).GetLength();
}

void CSceneToyStem::UpdatePointInterval()
{
    const u32 n = std::max(m_NbPointZ, MinPointCount);
    // Integer milliseconds between points: a StemDuration of 1000 over 11 points gives 100, and
    // over 4 points gives 333.
    m_PointInterval = m_StemDuration / (n - 1);
}

void CSceneToyStem::SetRelativePos(f32 x, f32 y, f32 z)
{
    m_RelativePos.Set(x, y, z);
    UpdateGap();
}

void CSceneToyStem::SetRelativePos2(f32 x, f32 y, f32 z)
{
    m_RelativePos2.Set(x, y, z);
    UpdateGap();
}

void CSceneToyStem::SetStemColor(f32 r, f32 g, f32 b, f32 a)
{
    // SMwColor is filled with three components; the alpha is kept in its own field and used for
    // every vertex.
    m_StemColor = SMwColor{r, g, b};
    m_StemColorAlpha = a;
}

// ---------------------------------------------------------------- start and stop

void CSceneToyStem::ResetRing()
{
    m_SplashPhase = 0.0f;
    m_TextureOffset = 0.0f;
    m_RingIndex = 0;
    // A random offset, added to the splash phase in Emit's variation formula.
    m_RandomPhase = static_cast<f32>(GetMwRandom().Next()) / 32767.0f * 100.0f;
    // Every point is set to the last emitter position with no rotation, so the ribbon starts
    // collapsed at one place.
    GmIso4 location = GmIso4Identity;
    location.m_Trans = m_LastEmitterPos;
    for (SPoint& point : m_Points)
    {
        point = SPoint{};
        point.m_Alive = true;
        point.m_Emitter = m_RelativePos;
        point.m_Location = location;
    }
}

void CSceneToyStem::Start()
{
    // Already active: nothing is reset.
    if (m_IsActive)
        return;
    CSceneMobil* mobil = GetHoldingMobil();
    // With no holding link nothing starts. If the link gives no mobil, the start position is the
    // origin.
    if (GetHoldingLinkCount() == 0)
        return;
    const GmIso4* location = mobil ? mobil->GetLocation(nullptr) : nullptr;
    m_LastEmitterPos = location ? location->m_Trans : GmVec3{0.0f, 0.0f, 0.0f};
    ResetRing();
    SetTreeVisible(true);
    // Installs the mechs only if they are not already running, so Start called twice does not
    // install them twice.
    if (!m_Mechs.IsActive())
        m_Mechs.InstallAll();
    // The emission clock starts now, so the first Emit does not see the time since some earlier
    // run.
    m_LastEmissionTime = GameTimeNow();
    m_IsActive = 1;
}

void CSceneToyStem::Stop()
{
    if (!m_IsActive)
        return;
    // Hiding the tree and uninstalling the mechs stops Emit. The ring is kept until the next Start
    // resets it.
    SetTreeVisible(false);
    if (m_Mechs.IsActive())
        m_Mechs.UninstallAll();
    m_IsActive = 0;
}

void CSceneToyStem::OnAddedToScene()
{
    CSceneToy::OnAddedToScene();
    Start();
}

void CSceneToyStem::OnRemovedFromScene()
{
    // The reverse of OnAddedToScene: this toy stops before the base class handles its removal.
    Stop();
    CSceneToy::OnRemovedFromScene();
}

// ---------------------------------------------------------------- geometry

void CSceneToyStem::BuildGeometry(u32 pointCount, const GmVec3& gravity, u32 durationMs)
{
    // A refused count, one above MaxPointCount, falls back to the current NbPointZ clamped into
    // range, so the ring never exceeds the maximum.
    if (!AcceptPointCount(pointCount, "built with"))
        pointCount = std::clamp(m_NbPointZ, MinPointCount, MaxPointCount);
    m_NbPointZ = pointCount;
    m_Gravity = gravity;
    // The duration is replaced, and the interval follows it on the next line.
    m_StemDuration = durationMs;
    UpdatePointInterval();

    CPlugTree* tree = new CPlugTree; // owned by the solid once set
    CMwNodRef<CPlugVisualGrid> grid(new CPlugVisualGrid);
    // Two vertices per row for a flat ribbon. With wave projection there are four: an outer side
    // sheet on each side of the two inner vertices.
    const u32 columns = m_UseWaveProjection ? 4 : 2;
    // pointCount + 1 rows: row 0 sits at the emitter, then one row per point. UpdateRibbon checks
    // exactly this layout.
    grid->Build(columns, pointCount + 1, GridRange, GridRange);
    // Creates texture coordinate set 0. UpdateRibbon writes its v coordinate and refuses a grid
    // without it.
    grid->AddTexCoords(1.0f, 1.0f, 0.0f, 0.0f);
    grid->SetUseNormal(false);
    grid->SetUseColorVertex(true);
    grid->SetVerticesColor(m_StemColor.r, m_StemColor.g, m_StemColor.b, m_StemColorAlpha);
    // Geometry and indexation are both marked dynamic because UpdateRibbon rewrites every vertex
    // on each Emit.
    grid->SetIsGeometryStatic(false);
    grid->SetIsIndexationStatic(false);
    tree->SetVisual(grid.Get(), nullptr, false);
    // A shader read from the archive replaces the tree's own. Otherwise the tree's default shader,
    // if it has one, is made double-sided and given the ribbon's depth bias.
    if (m_ArchivedShader)
        tree->SetShader(m_ArchivedShader.Get());
    else if (CPlugShader* shader = tree->GetShader())
    {
        shader->SetIsDoubleSided(true);
        shader->SetBiasZ(RibbonBiasZ);
        shader->SetReceivers(false, false);
    }
    SetTree(tree);
    SetTreeVisible(m_IsActive != 0); // a stopped spray stays hidden
    GetItem()->SetCollisionGroup(0);
    // Kept for Emit and UpdateRibbon. The grid reference is taken from the local CMwNodRef.
    m_StemTree = tree;
    m_Grid = grid.Get();

    // One emission command, however often the geometry is built.
    if (m_EmitCmd)
        m_Mechs.RemoveCmd(m_EmitCmd);
    m_EmitCmd = m_Mechs.AddFastCall(this, &CSceneToyStem::Emit, EMwScheme_PreRender);
    // The ring holds one point per grid row after row 0.
    m_Points.SetCount(pointCount);
    ResetRing();
}

void CSceneToyStem::DestroyGeometry()
{
    // Only the ring and the emit command go; the tree and the grid stay in place for the next
    // BuildGeometry.
    m_Points.Clear();
    m_RingIndex = 0;
    if (m_EmitCmd)
        m_Mechs.RemoveCmd(m_EmitCmd);
    m_EmitCmd = nullptr;
}

void CSceneToyStem::Rebuild()
{
    DestroyGeometry();
    // Rebuilds with the current count, gravity and duration.
    BuildGeometry(m_NbPointZ, m_Gravity, m_StemDuration);
}

void CSceneToyStem::OnLoaded()
{
    CSceneToy::OnLoaded();
    // The grid is built only here. Its count, mode and shader come from the chunks read just
    // before, so those chunks need no rebuild of their own.
    Rebuild();
    UpdateGap();
}

// ---------------------------------------------------------------- emission

void CSceneToyStem::Emit()
{
    CSceneMobil* mobil = GetHoldingMobil();
    const u32 n = m_Points.GetCount();
    // Nothing happens before the geometry exists, or while no mobil holds the toy.
    if (!m_EmitCmd || !mobil || !m_StemTree || n == 0)
        return;

    // 1. The time since the last point; a clock gone back restarts the count.
    const u32 now = GameTimeNow();
    if (now < m_LastEmissionTime)
        m_LastEmissionTime = now;
    const u32 elapsed = now - m_LastEmissionTime;
    // Milliseconds to seconds: 40 elapsed gives 0.04.
    const f32 dt = static_cast<f32>(elapsed) * 0.001f;

    // 2. A point only when strictly more than the interval passed.
    if (elapsed > m_PointInterval)
    {
        // 3. Where the boat is and how fast it went.
        const GmIso4* held = mobil->GetLocation(nullptr);
        if (!held)
            return;
        GmIso4 location = *held;
        const GmVec3 position = location.m_Trans;
        const f32 dist = (position - m_LastEmitterPos).GetLength();
        // dt is at least 0.001 here because elapsed exceeds the interval. Moving 0.5 over 0.04 s
        // gives a speed of 12.5.
        const f32 speed = dist / dt;
        m_OutOfWater = false;
        bool emit = true;
        bool splash = true;
        f32 depth = 1.0f;
        f32 s = 0.0f;
        f32 size = 0.0f;
        f32 variation = 0.0f;
        // Defaults for a point from the first emitter in the water: depth 1, a splash and emission
        // on.
        u32 emitter = 0;

        // 4. The first emitter against the water.
        GmVec3 p1;
        p1.SetTransformed(m_RelativePos, location);
        // d is the height of the first emitter above the local water; a negative d means under the
        // water.
        const f32 d = p1.y - HeightAt(p1.x, p1.z);
        bool inWater = true;
        // Above the water without OnlyUnderSea, the point is emitted as if in the water, at the
        // emitter's own height.
        if (d <= 0.0f)
        {
            // 5. At or under the water: the frame lifted onto it.
            location.m_Trans.y -= d;
            // Depth scales the width and size only for a shallow emitter, less than 1 under, with
            // OnlyUnderSea and no second emitter. For example, d = -0.3 gives a depth of 0.3.
            if (d > -1.0f && m_OnlyUnderSea && !m_bUseRelativePos2)
                depth = -d;
            // When the previous point came from the second emitter, the phase and texture also
            // advance by the gap, on top of step 7.
            if (m_CurrentEmitter == 1)
            {
                m_SplashPhase += m_SplashCoef * m_Gap;
                m_TextureOffset += m_Gap / (m_TextureSize * 0.1f);
            }
        }
        else if (m_OnlyUnderSea)
        {
            // 6. Out of the water: the second emitter, else an emission out of it.
            inWater = false;
            if (m_bUseRelativePos2)
            {
                // Just after a point from the first emitter, and with less movement than the gap,
                // no point is added. Only row 0's texture offset moves, and the emission time is
                // not reset, so the next Emit tries again.
                if (m_CurrentEmitter == 0 && dist < m_Gap)
                {
                    m_EmitSplash = 0.0f;
                    m_EmitTextureOffset = m_TextureOffset + speed / m_TextureSize;
                    splash = false;
                }
                else
                {
                    GmVec3 p2;
                    p2.SetTransformed(m_RelativePos2, location);
                    const f32 d2 = p2.y - HeightAt(p2.x, p2.z);
                    // The second emitter is in the water: the frame is lifted onto it, depth is
                    // capped as for the first, and the point is tied to emitter 1.
                    if (d2 <= 0.0f)
                    {
                        location.m_Trans.y -= d2;
                        if (d2 > -1.0f)
                            depth = -d2;
                        emitter = 1;
                        inWater = true;
                    }
                }
            }
            // Neither emitter is in the water. A point is still added, with a tiny size, no splash
            // and both sides marked landed, so it lies on the water.
            if (!inWater)
            {
                size = 0.01f;
                variation = 0.01f;
                m_EmitSplash = 0.0f;
                m_OutOfWater = true;
                emit = false;
                s = 0.0f;
            }
        }

        if (splash)
        {
            // 7. Phase, texture and the spray's size.
            m_SplashPhase += dist * m_SplashCoef;
            // The texture advances with speed: a speed of 12.5 with TextureSize 5 adds 2.5.
            m_TextureOffset += speed / m_TextureSize;
            m_EmitTextureOffset = m_TextureOffset;
            if (emit)
            {
                // The spray size grows with speed and depth and is capped. A speed of 12.5 with
                // SpeedCoef 5 and depth 1 gives 2.5, unless MaxCoefSize is lower.
                s = speed / m_SpeedCoef;
                size = std::min(depth * s, m_fMaxCoefSize);
                m_EmitSplash = 1.0f;
                const f32 phi = (m_SplashPhase + m_RandomPhase) * m_SplashCoef;
                // A slow mix of sines. At phi 0 the factor is 1 - 0 - sin(1) * 0.3, about 0.748,
                // then it is multiplied by VarCoef and size.
                variation = (1.0f - (std::sin(0.5f * phi) + std::sin(0.3f * phi)) * 0.4f -
                             std::sin(0.07f * phi + 1.0f) * 0.3f) *
                            m_VarCoef * size;
            }

            // 8. The new point, one place back in the ring.
            m_RingIndex = m_RingIndex == 0 ? n - 1 : m_RingIndex - 1;
            // The ring index moves back one place, wrapping from 0 to n - 1. Reading forward from
            // m_RingIndex gives the newest point first, and the oldest slot is the one
            // overwritten.
            SPoint& point = m_Points[m_RingIndex];
            // A point made while stopped is not marked alive.
            point.m_Alive = m_IsActive != 0;
            point.m_LeftLanded = m_OutOfWater;
            point.m_RightLanded = m_OutOfWater;
            point.m_LeftOffset.Set(0, 0, 0);
            point.m_RightOffset.Set(0, 0, 0);
            point.m_LeftPosition.Set(0, 0, 0);
            point.m_RightPosition.Set(0, 0, 0);
            // Both sheets start along InitialSpeedDir scaled by size * variation. The right one is
            // mirrored in x.
            point.m_LeftVelocity = m_InitialSpeedDir * (size * variation);
            point.m_RightVelocity = point.m_LeftVelocity;
            point.m_RightVelocity.x = -point.m_RightVelocity.x;
            point.m_Location = location;
            point.m_TextureOffset = m_EmitTextureOffset;
            point.m_Splash = m_EmitSplash;
            // The starting half-width is scaled by depth, so a shallow emitter starts narrower.
            point.m_StartHalfWidth = depth * m_fStartWidth;
            const f32 widening = m_fEndWidth - m_fStartWidth;
            // Width growth follows depth under OnlyUnderSea; otherwise it follows speed. With s =
            // 1 the growth is half the widening, and with s of 2 or more it is all of it.
            point.m_WidthGrowth =
                m_OnlyUnderSea ? widening * depth : std::clamp(0.5f * s, 0.0f, 1.0f) * widening;
            point.m_Emitter = EmitterPoint(emitter);
            m_CurrentEmitter = emitter;
            m_LastEmitterPos = position;
            // The emission time is reset only when a point is added.
            m_LastEmissionTime = now;
        }
    }

    // 9. The ribbon, and the box while it is shown.
    UpdateRibbon(dt);
    // The bounding box is refreshed only while the tree is shown.
    if (m_StemTree->IsVisible())
        m_StemTree->UpdateBBox(true);
}

void CSceneToyStem::UpdateRibbon(f32 dt)
{
    CSceneMobil* mobil = GetHoldingMobil();
    const GmIso4* held = mobil ? mobil->GetLocation(nullptr) : nullptr;
    const u32 n = m_Points.GetCount();
    const u32 columns = m_UseWaveProjection ? 4 : 2;
    // The grid must match the ring as BuildGeometry laid it: the same column count and n + 1 rows.
    // A grid built for another count or mode is left untouched.
    if (!held || !m_Grid || n == 0 || m_Grid->GetNbPointX() != columns || m_Grid->GetNbPointZ() != n + 1 ||
        m_Grid->GetVertexCount() < columns * (n + 1) || m_Grid->GetTexCoordSetCount() == 0)
        return;
    CPlugVertex* vertices = m_Grid->GetVertices();
    GmVec2* uvs = m_Grid->GetTexCoordSet(0);
    const f32 alpha = m_StemColorAlpha;
    // Sets a vertex's position, a grey shade with the stem's alpha, and the v coordinate of set 0.
    // The u coordinate keeps what AddTexCoords gave it.
    const auto paint = [&](u32 index, const GmVec3& position, f32 shade, f32 v)
    {
        CPlugVertex& vertex = vertices[index];
        vertex.m_Position = position;
        vertex.m_Color[0] = shade;
        vertex.m_Color[1] = shade;
        vertex.m_Color[2] = shade;
        vertex.m_Color[3] = alpha;
        uvs[index].y = v;
    };

    // 1. Row 0 at the emitter.
    GmVec3 emitterPoint;
    emitterPoint.SetTransformed(EmitterPoint(m_CurrentEmitter), *held);
    // Row 0 follows the current emitter on the boat, with shade 0, in every column.
    for (u32 c = 0; c < columns; ++c)
        paint(c, emitterPoint, 0.0f, m_EmitTextureOffset);

    // 2. Gravity in the boat's axes.
    GmVec3 g;
    g.SetRotated(m_Gravity, *held); // the transpose of the rotation

    // 3. One row a point, newest first.
    const f32 count = static_cast<f32>(n);
    for (u32 i = 0; i < n; ++i)
    {
        // Newest first: with n 10 and ring index 7, i = 3 reads slot 0.
        SPoint& point = m_Points[(m_RingIndex + i) % n];
        // The first vertex of the row. With 4 columns, point i = 0 fills vertices 4 to 7.
        const u32 row = (i + 1) * columns;
        // Age as a fraction, from 0 for the newest to (n - 1)/n for the oldest.
        const f32 e = static_cast<f32>(i) / count;
        // The newest point and points without a splash get shade 0 and the second point gets 0.5.
        // After that the shade is 1 - e: with n 10, i = 5 gives 0.5.
        const f32 fade = point.m_Splash == 0.0f || i == 0 ? 0.0f : (i == 1 ? 0.5f : 1.0f - e);
        // Sheet velocities and positions are integrated only with wave projection, and only while
        // at least one side is still off the water.
        if (m_UseWaveProjection && !(point.m_LeftLanded && point.m_RightLanded))
        {
            point.m_LeftVelocity = point.m_LeftVelocity + g * dt;
            point.m_LeftPosition = point.m_LeftPosition + point.m_LeftVelocity * dt;
            point.m_RightVelocity = point.m_RightVelocity + g * dt;
            point.m_RightPosition = point.m_RightPosition + point.m_RightVelocity * dt;
        }
        // The width ramps fast up to e = 0.1, then slowly. At e = 0.1 both branches give 0.3, so
        // the ramp is continuous. At e = 0.5 it is 0.62 times the growth.
        const f32 w = point.m_StartHalfWidth + point.m_WidthGrowth * (e < 0.1f ? 3.0f * e : 0.8f * e + 0.22f);
        const GmVec3& E = point.m_Emitter;
        const GmVec3 leftLocal{E.x + w, E.y, E.z};
        const GmVec3 rightLocal{E.x - w, E.y, E.z};
        GmVec3 left;
        GmVec3 right;
        left.SetTransformed(leftLocal, point.m_Location);
        right.SetTransformed(rightLocal, point.m_Location);
        // Both inner vertices float AboveWater over the water height found at their own place,
        // whatever the emitter height.
        left.y = HeightAt(left.x, left.z) + AboveWater;
        right.y = HeightAt(right.x, right.z) + AboveWater;
        const f32 v = point.m_TextureOffset;
        // Flat mode: left in column 0 and right in column 1.
        if (!m_UseWaveProjection)
        {
            paint(row, left, fade, v);
            paint(row + 1, right, fade, v);
            continue;
        }
        // Projection mode: the inner vertices take columns 1 and 2, and the outer sheets take
        // columns 0 and 3.
        paint(row + 1, left, fade, v);
        paint(row + 2, right, fade, v);

        // The side sheets: landed ones follow the water beside their inner vertex.
        const auto outer = [&](bool& landed, GmVec3& offset, const GmVec3& inner, const GmVec3& local,
                               const GmVec3& sheet) -> GmVec3
        {
            GmVec3 at;
            // A landed sheet keeps its stored offset from the inner vertex and is floated onto the
            // water there.
            if (landed)
            {
                at = inner + offset;
                at.y = HeightAt(at.x, at.z) + AboveWater;
                return at;
            }
            // An airborne sheet is the side's local point plus its integrated displacement, placed
            // by the point's frame. Once it falls below the water it lands and remembers its
            // offset.
            at.SetTransformed(local + sheet, point.m_Location);
            const f32 water = HeightAt(at.x, at.z);
            if (water > at.y)
            {
                at.y = water + AboveWater;
                offset = at - inner;
                landed = true;
            }
            return at;
        };
        // Outer sheet vertices are always given shade 0.
        paint(row, outer(point.m_LeftLanded, point.m_LeftOffset, left, leftLocal, point.m_LeftPosition), 0.0f,
              v);
        paint(row + 3,
              outer(point.m_RightLanded, point.m_RightOffset, right, rightLocal, point.m_RightPosition), 0.0f,
              v);
    }
    m_Grid->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
}

// ---------------------------------------------------------------- members

u32 CSceneToyStem::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_UseWaveProjection:
    {
        u32 flag = 0;
        if (!MwTakeValue(path, value, flag))
            return MwParam_NullOrRange;
        // Only a real change of the flag rebuilds the geometry, since the column count depends on
        // it.
        if ((flag != 0) != (m_UseWaveProjection != 0))
        {
            m_UseWaveProjection = flag != 0 ? 1 : 0;
            Rebuild();
        }
        return MwParam_Ok;
    }
    case Member_Sea:
    {
        u32 result = MwParam_Ok;
        // A path that goes past Sea into the sea's own members is handed to the sea, and its
        // result is returned.
        if (MwForwardPastNod(path, m_Sea, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of any other class is refused. Null is accepted and switches to flat water.
        if (nod && !nod->IsKindOf(CSceneToySea::ClassId))
            return MwParam_NullOrRange;
        SetSea(static_cast<CSceneToySea*>(nod));
        return MwParam_Ok;
    }
    case Member_NbPointZ:
    {
        u32 count = 0;
        // A refused count leaves the geometry as it was. An accepted one rebuilds the ring and
        // grid at once.
        if (!MwTakeValue(path, value, count) || !AcceptPointCount(count, "member"))
            return MwParam_NullOrRange;
        DestroyGeometry();
        BuildGeometry(count, m_Gravity, m_StemDuration);
        return MwParam_Ok;
    }
    case Member_StemDuration:
    {
        // Read straight into the field; only the interval follows. The ring size is unchanged.
        if (!MwTakeValue(path, value, m_StemDuration))
            return MwParam_NullOrRange;
        UpdatePointInterval();
        return MwParam_Ok;
    }
    case Member_RelativePos:
    case Member_RelativePos2:
    {
        // The member id picks which emitter position is written in place; either one changes the
        // gap.
        GmVec3& slot = MwCurrentMemberId(path) == Member_RelativePos ? m_RelativePos : m_RelativePos2;
        if (!MwTakeValue(path, value, slot))
            return MwParam_NullOrRange;
        UpdateGap();
        return MwParam_Ok;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- archive

u32 CSceneToyStem::GetChunkCount() const
{
    // The class's five chunks come after every inherited one.
    return CSceneToy::GetChunkCount() + static_cast<u32>(std::size(OwnChunks));
}

u32 CSceneToyStem::GetChunkId(u32 index) const
{
    const u32 inherited = CSceneToy::GetChunkCount();
    if (index < inherited)
        return CSceneToy::GetChunkId(index);
    index -= inherited;
    // The inherited chunks come first, then OwnChunks in order. An index past both gives
    // MwChunk_End. With 3 inherited chunks, index 3 is Chunk_Sea.
    return index < std::size(OwnChunks) ? OwnChunks[index].m_ChunkId : MwChunk_End;
}

u32 CSceneToyStem::GetChunkFlags(u32 chunkId) const
{
    // MobilSolidChunk is flagged as read only for this class.
    if (chunkId == MobilSolidChunk)
        return MwChunk_Read;
    // The class's own flags are checked before the inherited ones.
    for (const SMwChunk& chunk : OwnChunks)
        if (chunk.m_ChunkId == chunkId)
            return chunk.m_Flags;
    return CSceneToy::GetChunkFlags(chunkId);
}

u32 CSceneToyStem::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_Sea:
    {
        // A local pointer is passed by reference; when reading it comes back as the node read from
        // the file.
        CMwNod* nod = m_Sea;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneToySea::ClassId);
        if (!ar.IsWriting())
        {
            CMwNodRef<CMwNod> read(nod); // let go when nothing else takes it
            // SetSea stores the sea and also makes it the height source.
            SetSea(static_cast<CSceneToySea*>(nod));
        }
        return 0;
    }
    case Chunk_Values:
    {
        u32 onlyUnderSea = m_OnlyUnderSea ? 1 : 0;
        ar.ArchiveBool(&onlyUnderSea);
        // Sixteen reals in archive order. Writing sends this array; reading fills it and copies it
        // out below, so the two lists must stay in the same order.
        f32 reals[16] = {m_InitialSpeedDir.x, m_InitialSpeedDir.y, m_InitialSpeedDir.z, m_SpeedCoef,
                         m_VarCoef,           m_TextureSize,       m_RelativePos.x,     m_RelativePos.y,
                         m_RelativePos.z,     m_SplashCoef,        m_fStartWidth,       m_fEndWidth,
                         m_fMaxCoefSize,      m_Gravity.x,         m_Gravity.y,         m_Gravity.z};
        ar.ArchiveReal(reals, 16);
        // The point count and the duration, in that order.
        u32 naturals[2] = {m_NbPointZ, m_StemDuration};
        ar.ArchiveNat32(naturals, 2);
        if (ar.IsWriting())
            return 0;
        m_OnlyUnderSea = onlyUnderSea != 0 ? 1 : 0;
        m_InitialSpeedDir.Set(reals[0], reals[1], reals[2]);
        m_SpeedCoef = reals[3];
        m_VarCoef = reals[4];
        m_TextureSize = reals[5];
        m_RelativePos.Set(reals[6], reals[7], reals[8]);
        m_SplashCoef = reals[9];
        m_fStartWidth = reals[10];
        m_fEndWidth = reals[11];
        m_fMaxCoefSize = reals[12];
        m_Gravity.Set(reals[13], reals[14], reals[15]);
        // A count above the maximum keeps the current NbPointZ and is logged. A small count is
        // raised to the minimum. The grid itself waits for OnLoaded.
        if (AcceptPointCount(naturals[0], "read"))
            m_NbPointZ = naturals[0];
        m_StemDuration = naturals[1];
        UpdatePointInterval();
        UpdateGap();
        return 0;
    }
    case Chunk_SecondEmitter:
    {
        u32 use = m_bUseRelativePos2 ? 1 : 0;
        ar.ArchiveBool(&use);
        f32 reals[3] = {m_RelativePos2.x, m_RelativePos2.y, m_RelativePos2.z};
        ar.ArchiveReal(reals, 3);
        if (!ar.IsWriting())
        {
            m_bUseRelativePos2 = use != 0 ? 1 : 0;
            m_RelativePos2.Set(reals[0], reals[1], reals[2]);
            UpdateGap();
        }
        return 0;
    }
    case Chunk_Shader:
    {
        // Writes the tree's current shader, or none when there is no tree.
        CMwNod* nod = ar.IsWriting() && m_StemTree ? static_cast<CMwNod*>(m_StemTree->GetShader()) : nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugShader::ClassId);
        if (!ar.IsWriting())
            m_ArchivedShader = static_cast<CPlugShader*>(nod);
        return 0;
    }
    case Chunk_WaveProjection:
    {
        u32 use = m_UseWaveProjection ? 1 : 0;
        ar.ArchiveBool(&use);
        if (!ar.IsWriting())
            m_UseWaveProjection = use != 0 ? 1 : 0;
        return 0;
    }
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}
