// The race-time services of the regatta: the start time and the race clock,
// the sizing of the start and finish lines, the start slots and start
// locations of the boats, the gun, and the course display that every
// rendering camera keeps for itself (line colours, the spinning passing
// indicators over the next mark and the bouncing one over the finish).
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameMobil.h"
#include "geometry/GmMath.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqRuleClock.h"
#include "regatta/Salvorin.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyMeteo.h"

#include <cmath>
#include <utility>

namespace
{
constexpr f32 TwoPi = 6.28318530717958647692f;
// Added to the wind's global direction to turn the fleet's bows off the wind.
constexpr f32 FleetHeadingOffset = 0.79f;

// Clears the shared log line before writing, so each call flushes exactly one line holding only
// its own text.
void WriteLog(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// The scene mobil of a course component, or none.
CSceneMobil* ComponentMobil(const COrqCourseComponent* component)
{
    // Both the component and its game mobil must exist; the answer can still be null if the game
    // mobil wraps no scene mobil.
    if (!component || !component->GetGameMobil())
        return nullptr;
    return component->GetGameMobil()->GetMobil();
}

bool HasGameMobil(const COrqCourseComponent* component)
{
    return component && component->GetGameMobil();
}

// The live 3D position of a component's game mobil; false without one.
bool ComponentLivePosition(const COrqCourseComponent* component, GmVec3& out)
{
    // Reads the game mobil's current 3D translation, height included; the course queries that use
    // GetPosition2D give the ground plane position instead.
    if (!component || !component->GetGameMobil())
        return false;
    out = component->GetGameMobil()->GetLocation().m_Trans;
    return true;
}

GmVec2 Normalized(GmVec2 v)
{
    // A vector whose squared length is at most GmEpsilon, such as (0, 0), comes back unchanged.
    // Callers then get a zero direction and not a division by zero.
    const f32 sq = v.GetSquaredLength();
    if (sq > GmEpsilon)
    {
        const f32 inv = 1.0f / std::sqrt(sq);
        v.x *= inv;
        v.y *= inv;
    }
    return v;
}

// The game's own generator; without a game object every draw answers the
// lower bound.
u32 DrawNatural(CSalvorin* game, u32 a, u32 b)
{
    return game ? game->NextRandom(a, b) : a;
}

f32 DrawReal(CSalvorin* game, f32 a, f32 b)
{
    return game ? game->NextRandomReal(a, b) : a;
}

} // namespace

// ---- Start time and race clock ----

void COrqRegatta::SetStartTime(u32 ms)
{
    m_StartTime = ms;
    // The race clock follows at once: the in-race display reads it before
    // the referee's first pass (the players update first in a race step),
    // and must show this start, not the count of a start never set.
    m_RemainingTime = OrqSecondsToStart(ms);
}

void COrqRegatta::SetRemainingTime(f32 seconds)
{
    m_RemainingTime = seconds;
}

void COrqRegatta::UpdateClock()
{
    UpdateLineQuads();
    // The live clock is in milliseconds. For example, 12500 ms becomes m_Now = 12.5 s; with
    // m_PreviousNow at 12.48, m_FrameTime is 0.02.
    m_Now =
        static_cast<f32>(static_cast<f64>(CMwCmdBufferCore::GetInstance()->GetClock().GetLiveTime()) * 0.001);
    m_FrameTime = m_Now - m_PreviousNow;
    m_PreviousNow = m_Now;
    // Two updates that read the same clock value would give a zero frame time, which would stop
    // the mark indicators' spin in SetMarkIndicator for that frame.
    if (m_FrameTime == 0.0f)
        m_FrameTime = 0.001f;
}

// ---- Lines ----

void COrqRegatta::PlaceLines(f32 length)
{
    // Each line is placed on its own. A start line that cannot be placed logs once and does not
    // stop the finish line from being placed.
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    GetStartLineEnds(left, right);
    PlaceLineEnds(left, right, length);
    GetFinishLineEnds(left, right);
    PlaceLineEnds(left, right, length);
    UpdateLineQuads();
}

void COrqRegatta::PlaceLineEnds(COrqCourseComponent* left, COrqCourseComponent* right, f32 length)
{
    CSceneMobil* leftMobil = ComponentMobil(left);
    CSceneMobil* rightMobil = ComponentMobil(right);
    if (!leftMobil || !rightMobil)
    {
        WriteLog("A course line lacks an end with a mobil: it stays where it is");
        return;
    }
    // Example: ends at (0, 0) and (10, 0) with length 20 give mid (5, 0), d (1, 0) and half 10, so
    // the ends go to (-5, 0) and (15, 0). If the ends coincide, d is zero and both land on mid.
    const GmVec2 p = left->GetPosition2D();
    const GmVec2 q = right->GetPosition2D();
    const GmVec2 mid = {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f};
    const GmVec2 d = Normalized(q - p);
    const f32 half = length * 0.5f;
    auto place = [](CSceneMobil* mobil, f32 x, f32 z)
    {
        // The current rotation is kept and only the translation is replaced, with height 0. A
        // mobil with no location starts from the identity.
        GmIso4 location;
        if (const GmIso4* current = mobil->GetLocation(nullptr))
            location = *current;
        else
            location.SetIdentity();
        location.SetTranslation(x, 0.0f, z);
        mobil->SetLocation(location, nullptr);
    };
    place(leftMobil, mid.x - d.x * half, mid.y - d.y * half);
    place(rightMobil, mid.x + d.x * half, mid.y + d.y * half);
}

// ---- Start slots and start locations ----

void COrqRegatta::InitStartSlots(u32 n)
{
    for (u32 i = 0; i < n; ++i)
        m_StartSlots.Add(i);
}

u32 COrqRegatta::PickStartSlot()
{
    // The pool is filled by InitStartSlots and shrinks by one slot per draw. It only grows again
    // when InitStartSlots is called again.
    const u32 count = m_StartSlots.GetCount();
    if (count == 0)
    {
        WriteLog("No start slot left: slot 0 taken");
        return 0;
    }
    const u32 i = DrawNatural(m_RaceGame, 0, count - 1);
    // Clamps a draw past the last index to the last entry, so an out-of-range answer from the
    // generator never reads past the pool.
    const u32 index = i < count ? i : count - 1;
    const u32 slot = m_StartSlots[index];
    // Shifts the later entries down one place so the pool keeps its order. Example: pool {0, 1, 2,
    // 3} with draw 1 answers slot 1 and leaves {0, 2, 3}. With no game, every draw is index 0, so
    // slots come out 0, 1, 2 and so on.
    for (u32 j = index + 1; j < count; ++j)
        m_StartSlots[j - 1] = m_StartSlots[j];
    m_StartSlots.RemoveLast();
    return slot;
}

void COrqRegatta::PlaceFleetStart(GmIso4& location, u32 index, u32 n, f32 boatLength)
{
    (void)index; // the slot comes from the pool
    location.SetIdentity();
    // The slot and the depth are drawn before the course is checked, so a boat on an incomplete
    // course still uses up a slot and a draw.
    const u32 slot = PickStartSlot();
    // The draw lies in 0..10, so the depth is 2 to 12 boat lengths. With no game it is always 2
    // lengths.
    const f32 depth = (DrawReal(m_RaceGame, 0.0f, 10.0f) + 2.0f) * boatLength;

    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    GetStartLineEnds(left, right);
    COrqCourseComponent* mark = GetFirstMark();
    if (!HasGameMobil(left) || !HasGameMobil(right) || !HasGameMobil(mark) || !m_Wind)
    {
        WriteLog("The course lacks a start end, a first mark or a wind: the boat starts at the origin");
        return;
    }
    const GmVec2 l = left->GetPosition2D();
    const GmVec2 r = right->GetPosition2D();
    // Example: ends l = (0, 0) and r = (40, 0), mark at (20, 100), n = 4 and slot 2 give fraction
    // 0.5, step (20, 0) and back (0, -1). With boatLength 5 and no game, the depth is 10 and the
    // translation is (20, 0, -10).
    const f32 fraction = n ? static_cast<f32>(slot) / static_cast<f32>(n) : 0.0f;
    const GmVec2 step = {(r.x - l.x) * fraction, (r.y - l.y) * fraction};
    const GmVec2 mid = {(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f};
    const GmVec2 back = Normalized(mid - mark->GetPosition2D());

    location.SetTranslation(l.x + step.x + back.x * depth, 0.0f, l.y + step.y + back.y * depth);
    // The heading depends only on the wind's global direction. Every fleet boat gets the same
    // heading whatever its slot.
    location.RotateY(-(m_Wind->GetDirectionGlobale() + FleetHeadingOffset));
}

void COrqRegatta::PlaceMatchStart(GmIso4& location, u32 side, f32 boatLength, u32 row)
{
    location.SetIdentity();
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    GetStartLineEnds(left, right);
    GmVec3 l, r, m;
    // Unlike the fleet start, this uses the live 3D translations of the game mobils, so any height
    // they have is carried into the start location.
    if (!ComponentLivePosition(left, l) || !ComponentLivePosition(right, r) ||
        !ComponentLivePosition(GetFirstMark(), m))
    {
        WriteLog("The course lacks a start end or a first mark: the boat starts at the origin");
        return;
    }
    const GmVec3 mid = (l + r) * 0.5f;
    // Row 0 stands 1 length behind the line, row 1 stands 3 lengths and row 2 stands 5. This
    // leaves two lengths between the boats of one end.
    const f32 lengthsBack = 1.0f + 2.0f * static_cast<f32>(row);
    const GmVec3 back = (mid - m).GetNormalized() * (boatLength * lengthsBack);
    // With side nonzero the base is the left end and the boat faces along r - l, toward the right
    // end. With side 0 it stands behind the right end and faces the left end.
    const GmVec3 line = (l - r).GetNormalized();
    const GmVec3& base = side ? l : r;
    const GmVec3 forward = side ? -line : line;
    // When the forward vector has no length, the rotation stays the identity set above and only
    // the translation is placed.
    if (forward.GetSquaredLength() > GmEpsilon)
        location.m_Rot.SetFromDirUp(forward, GmVec3{0.0f, 1.0f, 0.0f});
    location.m_Trans = base + back;
}

// ---- Gun ----

void COrqRegatta::PlayGunSound()
{
    CPlugSound* gun = m_GunSound;
    if (!gun)
        return;
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    GetStartLineEnds(left, right);
    GmVec3 position;
    if (!ComponentLivePosition(left, position))
    {
        WriteLog("The course has no left start end: the gun stays silent");
        return;
    }
    // The position and attenuation are set on the sound before the scene check, so they stay
    // changed even when no scene lets the gun play.
    gun->SetPosition(position, true);
    gun->SetVolumeAttenuation(0, true);
    CScene3d* scene = CGameStage::GetScene();
    if (!scene || scene->GetSectorCount() == 0)
        return;
    // The game's audio port is used when a race game is set. Without a game the engine's global
    // port is used, and a null port leaves the gun silent.
    CAudioPort* port = m_RaceGame ? m_RaceGame->GetAudioPort() : CAudioEngine::GetGlobalPort();
    if (port)
        port->PlaySound(gun, scene->GetSector(0)->GetZone());
}

// ---- Course display ----

const COrqCourseDisplay* COrqRegatta::FindCourseDisplay(const CHmsCamera* camera) const
{
    // A linear search by camera pointer. GetOrAddCourseDisplay keeps at most one record per
    // camera.
    for (const COrqCourseDisplay& display : m_CourseDisplays)
        if (display.m_Camera == camera)
            return &display;
    return nullptr;
}

COrqCourseDisplay& COrqRegatta::GetOrAddCourseDisplay(CHmsCamera* camera)
{
    for (COrqCourseDisplay& display : m_CourseDisplays)
        if (display.m_Camera == camera)
            return display;
    // The new last entry is reset to a default record, so a reused slot of the array cannot carry
    // an earlier camera's state.
    m_CourseDisplays.AddCount(1);
    COrqCourseDisplay& display = m_CourseDisplays[m_CourseDisplays.GetCount() - 1];
    display = COrqCourseDisplay{};
    display.m_Camera = camera;
    display.m_FinishIndicatorLocation.SetIdentity();
    display.m_RightIndicatorLocation.SetIdentity();
    display.m_LeftIndicatorLocation.SetIdentity();
    return display;
}

void COrqRegatta::SetStartLineDisplay(bool show, u32 kind, CHmsCamera* camera)
{
    static const GmVec4 s_Colors[] = {{1.f, 1.f, 0.f, 1.f}, {1.f, 0.f, 0.f, 1.f}, {0.f, 1.f, 0.f, 1.f}};
    COrqCourseDisplay& display = GetOrAddCourseDisplay(camera);
    // The line is cleared before the show test, so a call with show false hides it. Example: show
    // true with kind 1 shows the line in red.
    display.m_StartShown = 0;
    if (!show)
        return;
    display.m_StartShown = 1;
    // The referee knows three kinds; any other leaves the colour as it was.
    if (kind < 3)
        display.m_StartColor = s_Colors[kind];
}

void COrqRegatta::SetFinishLineDisplay(bool show, CHmsCamera* camera)
{
    COrqCourseDisplay& display = GetOrAddCourseDisplay(camera);
    display.m_FinishShown = 0;
    if (!show)
        return;
    display.m_FinishShown = 1;
    // The finish line is shown only in green; hiding it leaves the last colour in place.
    display.m_FinishColor = GmVec4{0.f, 1.f, 0.f, 1.f};
}

void COrqRegatta::SetMarkIndicator(COrqCourseComponent* mark, bool show, CHmsCamera* camera)
{
    COrqCourseDisplay& display = GetOrAddCourseDisplay(camera);
    display.m_FinishIndicatorShown = 0;
    display.m_RightIndicatorShown = 0;
    display.m_LeftIndicatorShown = 0;
    // A mark without a game mobil has nowhere to show its indicator.
    GmVec3 position;
    if (!mark || !show || !ComponentLivePosition(mark, position))
        return;
    // The rotation builds up, one step per call. Example: a frame time of 0.02 s at 0.5 turns per
    // second turns by about 0.0628 rad, so this is meant to run once per frame for each camera.
    const f32 angle = m_FrameTime * m_RotationSpeed * TwoPi;
    GmIso4* location = nullptr;
    // Right-side marks spin one way and every other side spins the other way. Each side keeps its
    // own accumulated location in the record.
    if (mark->GetSide() == EOrqCourseComponentSide_Right)
    {
        display.m_RightIndicatorShown = 1;
        location = &display.m_RightIndicatorLocation;
        location->RotateY(-angle);
    }
    else
    {
        display.m_LeftIndicatorShown = 1;
        location = &display.m_LeftIndicatorLocation;
        location->RotateY(angle);
    }
    // Only x and z follow the mark; the height that is already stored in the location is kept.
    location->m_Trans.x = position.x;
    location->m_Trans.z = position.z;
}

void COrqRegatta::SetFinishIndicator(bool show, CHmsCamera* camera)
{
    COrqCourseDisplay& display = GetOrAddCourseDisplay(camera);
    display.m_FinishIndicatorShown = 0;
    // The absolute value below keeps the indicator above height 0. Example: m_Now 1.5708 with
    // speed 1 and amplitude 10 gives a height of about 10.
    const f32 bounce = std::sin(m_Now * m_BounceSpeed) * m_BounceAmplitude;
    if (!show)
        return;
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    GetFinishLineEnds(left, right);
    // Without both finish ends (and their game mobils) there is no line to bounce over.
    if (!HasGameMobil(left) || !HasGameMobil(right))
        return;
    const GmVec2 p = left->GetPosition2D();
    const GmVec2 q = right->GetPosition2D();
    display.m_FinishIndicatorShown = 1;
    display.m_FinishIndicatorLocation.SetTranslation((p.x + q.x) * 0.5f, std::fabs(bounce),
                                                     (p.y + q.y) * 0.5f);
}

void COrqRegatta::OnCourseItemRender(void* context, CHmsCamera* camera, bool* visible)
{
    // The item's owner and its visibility are the pass's: the display only
    // sets what the camera's record says.
    (void)context;
    (void)visible;
    // The regatta is the current one, not the item's context. An item whose regatta is not current
    // shows the current regatta's records.
    COrqRegatta* regatta = GetCurrent();
    if (!regatta)
        return;
    if (const COrqCourseDisplay* display = regatta->FindCourseDisplay(camera))
        regatta->ApplyCourseDisplay(*display);
}

void COrqRegatta::ApplyCourseDisplay(const COrqCourseDisplay& display)
{
    // The line mobil, the indicators and their trees are shared by every camera. Each camera's
    // render rewrites them from its own record before it draws.
    CPlugSolid* solid = m_LineMobil ? m_LineMobil->GetItem()->GetSolid() : nullptr;
    auto applyLine = [solid](const char* name, u32 shown, const GmVec4& color)
    {
        // The lines are found as the trees named "Start" and "End" in the line mobil's solid. A
        // missing tree or a missing solid skips that line.
        CPlugTree* tree = solid ? solid->FindTreeById(MwId::CreateFromName(name)) : nullptr;
        if (!tree)
            return;
        tree->SetFlag(CPlugTree::Flag_IsVisible, shown != 0);
        CPlugShader* shader = tree->GetShader();
        // Only shaders of the CPlugShaderApply kind take the colour. The alpha of the record's
        // colour is not passed on.
        if (shader && shader->IsKindOf(CPlugShaderApply::ClassId))
        {
            const f32 rgb[3] = {color.x, color.y, color.z};
            static_cast<CPlugShaderApply*>(shader)->SetEmissive(true, rgb, false);
        }
    };
    applyLine("Start", display.m_StartShown, display.m_StartColor);
    applyLine("End", display.m_FinishShown, display.m_FinishColor);

    auto applyIndicator = [](CSceneMobil* indicator, u32 shown, const GmIso4& location)
    {
        if (!indicator)
            return;
        indicator->SetTreeVisible(shown != 0);
        indicator->SetLocation(location, nullptr);
    };
    applyIndicator(m_RightPassingIndicator, display.m_RightIndicatorShown, display.m_RightIndicatorLocation);
    applyIndicator(m_LeftPassingIndicator, display.m_LeftIndicatorShown, display.m_LeftIndicatorLocation);
    applyIndicator(m_StartEndLineIndicator, display.m_FinishIndicatorShown,
                   display.m_FinishIndicatorLocation);
}

// ---- Indicators ----

void COrqRegatta::SetLeftPassingIndicator(CSceneMobil* mobil)
{
    ReplaceIndicator(m_LeftPassingIndicator, mobil);
}

void COrqRegatta::SetRightPassingIndicator(CSceneMobil* mobil)
{
    ReplaceIndicator(m_RightPassingIndicator, mobil);
}

void COrqRegatta::SetStartEndLineIndicator(CSceneMobil* mobil)
{
    ReplaceIndicator(m_StartEndLineIndicator, mobil);
}

void COrqRegatta::ReplaceIndicator(CSceneMobil*& slot, CSceneMobil* mobil)
{
    // Setting the same mobil again returns early, so it is not detached and re-added and its
    // reference is not counted twice.
    if (slot == mobil)
        return;
    CScene3d* scene = CGameStage::GetScene();
    // The reflected slot holds the new mobil's reference; the old one's is
    // let go at the end of this scope.
    const CMwNodRef<CSceneMobil> old =
        CMwNodRef<CSceneMobil>::Adopt(std::exchange(slot, CMwNodRef<CSceneMobil>(mobil).Detach()));
    // The old mobil is detached only from this regatta's scene. A mobil held by another scene
    // stays there.
    if (old)
    {
        if (scene && old->GetScene() == scene)
            scene->DetachMobil(old.Get());
        // Whoever else keeps it, it no longer shows this regatta's display.
        if (old->GetItem()->m_RenderCallback == &COrqRegatta::OnCourseItemRender)
            old->GetItem()->m_RenderCallback = nullptr;
    }
    if (!mobil)
        return;
    // A scene without a sector has nowhere to put it.
    if (scene && scene->GetSectorCount() > 0)
        scene->GetSector(0)->AddMobil(mobil, GmIso4Identity);
    CHmsItem* item = mobil->GetItem();
    // The item is given a new constant-screen-size record with the values below. Its render
    // callback is set even when no scene or sector took the mobil.
    auto* record = new SHmsConstantScreenSize;
    record->m_Enabled = 1;
    record->m_Active = 1;
    record->m_ReferenceSize = 0.15f;
    record->m_Pivot = GmVec3{0.f, 8.f, 0.f};
    item->SetConstantScreenSize(record);
    item->SetIsLightEmitter(false);
    item->m_RenderCallback = &COrqRegatta::OnCourseItemRender;
}
