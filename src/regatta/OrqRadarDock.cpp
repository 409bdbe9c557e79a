/*
 * Draws a HUD radar around the local competitor. Each frame, boat and mark buttons are placed on
 * the radar area from course positions taken relative to that competitor. A separate 2D overlay
 * scene, fitted over the radar area on screen, carries two laylines, the course axis and a ring on
 * the goal. Setup creates the child buttons; BuildVisual builds their visuals, then the overlay
 * scene and its lines; Update then runs each frame, relying on m_RadarBox and the lines from
 * BuildVisual. The radar buttons zoom by scaling m_RangeX and m_RangeY or flip the layline, boat
 * and mark switches, and their focus shaders follow the switch state.
 */
#include "regatta/OrqRadarDock.h"

#include "game/GameMobil.h"
#include "game/GamePlayer.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmRect.h"
#include "geometry/PlugVertex.h"
#include "hms/HmsCamera.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualLines.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqHudPanelUtil.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqRingVisual.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/Salvorin.h"
#include "scene/Scene2d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/boat/SceneToyBoat.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr u32 ButtonStyleFlags = 0x40000000;
// The radar area's z half-size grows by this for the markers' clipping.
constexpr f32 ClipDepth = 5.0f;
// The highlight quad stands this far above the radar area.
constexpr f32 HighlightLift = 0.1f;
// The radar scene's far corner comes in by this.
constexpr f32 SectorInset = 0.0025f;
// The ring: radius 1 (scaled each frame), thickness factor and sections.
constexpr f32 RingRadius = 1.0f;
constexpr f32 RingFactor = 0.05f;
constexpr u32 RingSections = 20;
constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
// One emissive colour per line index; every line's vertex colour is White.
constexpr f32 LineColours[COrqRadarDock::LineCount][3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 1.f, 0.f}};
constexpr f32 RingColour[3] = {1.f, 0.5f, 0.f};
// The ring turns to this colour while the competitor is inside the mark zone.
constexpr f32 RingInZoneColour[3] = {1.f, 0.f, 0.f};

// Markers, the radar and its buttons share one style; the returned reference holds the button as a
// COrqUIBase.
CMwNodRef<COrqUIBase> NewButton(const char* name, COrqUIBase* parent)
{
    CMwNodRef<COrqUIButton> button(new COrqUIButton);
    button->SetupByName(name, parent, ButtonStyleFlags);
    return CMwNodRef<COrqUIBase>(button.Get());
}

// Only generic shaders are recoloured; a tree with any other shader is left as it is.
void SetEmissive(CPlugTree* tree, const f32 (&rgb)[3])
{
    CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
        static_cast<CPlugShaderGeneric*>(shader)->SetEmissive(true, rgb, false);
}

// An emissive shader without ambient or diffuse light.
CPlugShaderApply* NewEmissiveShader(const f32 (&rgb)[3])
{
    auto* shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, rgb, false);
    return shader;
}

void SetTreeShown(CPlugTree* tree, bool visible)
{
    if (tree)
        tree->SetFlag(CPlugTree::Flag_IsVisible, visible);
}

// The tree's box in the global frame (its own box is in its parent's).
GmBox GlobalBox(const CPlugTree* tree)
{
    GmIso4 parent;
    tree->GetGlobalLocation(parent, false);
    GmBox box;
    box.SetTransformed(tree->GetBBox(), parent);
    return box;
}
} // namespace

COrqRadarDock::COrqRadarDock()
{
    SetHandleName(HandleName);
}

// RemoveAllMobils runs before the mobil and scene references are reset, so the scene no longer
// holds the mobil when both are released.
COrqRadarDock::~COrqRadarDock()
{
    for (CMwNodRef<COrqUIBase>& marker : m_Boats)
        marker.Reset();
    for (CMwNodRef<COrqUIBase>& marker : m_Marks)
        marker.Reset();
    for (CMwNodRef<COrqUIBase>& button : m_Buttons)
        button.Reset();
    m_Radar.Reset();
    for (CMwNodRef<CPlugTree>& line : m_Lines)
        line.Reset();
    m_Ring.Reset();
    m_Highlight.Reset();
    if (m_RadarScene)
        m_RadarScene->RemoveAllMobils();
    m_RadarMobil.Reset();
    m_RadarScene.Reset();
}

void COrqRadarDock::Setup(const char* solidName, COrqUIBase* parent, COrqUIPlayer* ui)
{
    COrqHudDock::Setup(solidName, parent, Side);
    m_UI = ui;
    char name[16];
    // Each index k gives a boat marker Boat0k and a mark marker Bouee0k, found by name in the
    // solid; for example, k = 3 gives Boat03 and Bouee03.
    for (u32 k = 0; k < MarkerCount; ++k)
    {
        std::snprintf(name, sizeof name, "Boat0%u", k);
        m_Boats[k] = NewButton(name, this);
        std::snprintf(name, sizeof name, "Bouee0%u", k);
        m_Marks[k] = NewButton(name, this);
        // Markers lose their focus flags, so mouse and select focus land only on the radar
        // buttons.
        for (COrqUIBase* marker : {m_Boats[k].Get(), m_Marks[k].Get()})
            marker->SetFlags(marker->GetFlags() &
                             ~(Flag_CanHaveFocus | Flag_IsSelectFocusable | Flag_IsMouseFocus));
    }
    m_Radar = NewButton("radar", this);
    for (u32 b = 0; b < ButtonCount; ++b)
    {
        // Button names count from 1: index 0 looks up radarButton1.
        std::snprintf(name, sizeof name, "radarButton%u", b + 1);
        m_Buttons[b] = NewButton(name, this);
    }
    // Set up before it is installed: the UI player's game player is its owner.
    const CGamePlayer* owner = ui != nullptr ? ui->GetGamePlayer() : nullptr;
    const CSalvorin* game = CSalvorin::FromGame(owner != nullptr ? owner->GetGame() : nullptr);
    // Laylines start on only below level LaylineLevels; without a game the level counts as 0, so
    // they start on.
    m_Laylines = (game ? game->GetLevel() : 0) < LaylineLevels;
}

// ---------------------------------------------------------------------------
// Building

void COrqRadarDock::BuildVisual()
{
    COrqHudDock::BuildVisual();
    for (u32 k = 0; k < MarkerCount; ++k)
        for (COrqUIBase* marker : {m_Boats[k].Get(), m_Marks[k].Get()})
        {
            // Markers are shown and made unpickable here; later, ClipMarker hides them by
            // position.
            marker->BuildVisual();
            marker->SetShown(true);
            if (CPlugTree* tree = marker->GetElementTree())
                tree->SetFlag(CPlugTree::Flag_IsPickable, false);
        }

    m_Radar->BuildVisual();
    if (CPlugTree* radar = m_Radar->GetElementTree())
    {
        // The box is refreshed before it is read, because m_RadarBox and m_RadarCentre are the
        // frame in which every marker and the highlight are placed.
        radar->UpdateBBox(false);
        m_RadarBox = radar->GetBBox();
        m_RadarCentre = m_RadarBox.m_Center;
        // The highlight quad over the radar area.
        if (!m_Highlight && radar->GetParent())
        {
            // A flat quad at z 0 with the radar box's x and y half sizes, facing -z and split into
            // triangles 0-1-2 and 0-2-3; it is lifted by HighlightLift over the centre and starts
            // hidden.
            const GmVec3& h = m_RadarBox.m_HalfSize;
            CPlugVertex* v = new CPlugVertex[4];
            const GmVec3 corners[4] = {
                {-h.x, -h.y, 0.f}, {h.x, -h.y, 0.f}, {h.x, h.y, 0.f}, {-h.x, h.y, 0.f}};
            for (u32 i = 0; i < 4; ++i)
                v[i] = CPlugVertex{corners[i], {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
            auto* quad = new CPlugVisualIndexedTriangles;
            quad->SetGeometry(4, v, 6, new u16[6]{0, 1, 2, 0, 2, 3});
            m_Highlight = new CPlugTree;
            m_Highlight->SetVisual(quad, new CPlugShaderApply, false);
            m_Highlight->SetUseLocation(true);
            m_Highlight->SetLocationTranslation(m_RadarCentre + GmVec3{0.f, 0.f, HighlightLift});
            m_Highlight->SetFlag(CPlugTree::Flag_IsVisible, false);
            radar->GetParent()->AddChild(m_Highlight.Get());
        }
    }

    for (CMwNodRef<COrqUIBase>& button : m_Buttons)
        button->BuildVisual();
    // Switch buttons, from Button_Laylines on, start with the selected shader; zoom buttons keep
    // their own.
    if (CPlugShader* selected = COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Selected))
        for (u32 b = Button_Laylines; b < ButtonCount; ++b)
            if (CPlugTree* tree = m_Buttons[b]->GetElementTree())
                tree->SetShader(selected);

    // Order matters: BuildLines needs the overlay mobil's tree from BuildRadarScene, and
    // RefreshBBox then covers the children built above.
    BuildRadarScene();
    BuildLines();
    RefreshBBox();
    SetShown(true);
}

void COrqRadarDock::BuildRadarScene()
{
    // The mobil, its tree and the scene are made once; later calls only refit the sector.
    if (!m_RadarScene)
    {
        m_RadarMobil = new CSceneMobil;
        m_RadarMobil->SetTree(new CPlugTree);
        m_RadarScene = new CScene2d;
    }
    // The sector over the radar area, from the HUD camera's field and its
    // rectangle of the window.
    f32 corners[4] = {-1.f, -1.f, 1.f, 1.f};
    CSceneCamera* camera = m_UI ? m_UI->GetMainCamera() : nullptr;
    CHmsCamera* hms = camera ? camera->GetHmsCamera() : nullptr;
    CPlugTree* radar = m_Radar ? m_Radar->GetElementTree() : nullptr;
    // Only an orthographic HUD camera maps linearly to the window; with any other camera the
    // corners stay at -1 to 1.
    if (hms && radar && hms->GetFrustum().IsOrtho())
    {
        const GmVec3 field = hms->GetFrustum().GetBox().m_HalfSize;
        const GmRect& rect = hms->GetDrawRect();
        // ex and ey are the draw rectangle's centre; bx and by are its half sizes.
        const f32 ex = (rect.m_X0 + rect.m_X1) * 0.5f;
        const f32 ey = (rect.m_Y0 + rect.m_Y1) * 0.5f;
        const f32 bx = (rect.m_X1 - rect.m_X0) * 0.5f;
        const f32 by = (rect.m_Y1 - rect.m_Y0) * 0.5f;
        const GmBox box = GlobalBox(radar);
        const GmVec3& c = box.m_Center;
        const GmVec3& h = box.m_HalfSize;
        // A zero field half size would divide by zero, so the default corners are kept.
        if (field.x != 0.f && field.y != 0.f)
        {
            // A HUD x maps to ex + x / field.x * bx. For example, with field.x 10, a rect from 0
            // to 2 (ex 1, bx 1) and a radar box from x 5 to 9, the sector's x runs from 1.5 to 1.9
            // less the inset, 1.8975.
            corners[0] = ex + (c.x - h.x) / field.x * bx;
            corners[1] = ey + (c.y - h.y) / field.y * by;
            corners[2] = ex + (c.x + h.x) / field.x * bx - SectorInset;
            corners[3] = ey + (c.y + h.y) / field.y * by - SectorInset;
        }
    }
    // The first call creates the sector, adds the mobil at identity and hangs the scene on the
    // camera as an overlay; later calls only move the overlay rectangle.
    if (!m_RadarScene->GetSector())
    {
        m_RadarScene->CreateSector(corners[0], corners[1], corners[2], corners[3]);
        m_RadarScene->AddMobil(m_RadarMobil.Get(), GmIso4Identity);
        if (camera)
            camera->AddOverlay(m_RadarScene.Get());
    }
    else
        m_RadarScene->SetOverlayRect(corners[0], corners[1], corners[2], corners[3]);
    m_RadarScene->SetVisible(IsSceneShown());
}

void COrqRadarDock::BuildLines()
{
    CPlugTree* root = m_RadarMobil ? m_RadarMobil->GetTree() : nullptr;
    // This runs once: an existing ring means the lines exist too. Without the radar mobil's tree,
    // nothing is built.
    if (!root || m_Ring)
        return;
    for (u32 line = 0; line < LineCount; ++line)
    {
        auto* visual = new CPlugVisualLines;
        visual->SetLineCount(1);
        // Each line starts as a single zero-length segment and hidden; UpdateLaylines moves its
        // ends.
        visual->SetLine(0, GmVec3{0.f, 0.f, 0.f}, GmVec3{0.f, 0.f, 0.f}, White);
        m_Lines[line] = new CPlugTree;
        m_Lines[line]->SetVisual(visual, NewEmissiveShader(LineColours[line]), false);
        m_Lines[line]->SetFlag(CPlugTree::Flag_IsVisible, false);
        root->AddChild(m_Lines[line].Get());
    }
    auto* ring = new COrqRingVisual;
    const f32 colour[4] = {RingColour[0], RingColour[1], RingColour[2], 1.f};
    // The ring is built with radius 1 and scaled to the zone size each frame.
    ring->Build(colour, nullptr, RingRadius, RingFactor, RingSections);
    m_Ring = new CPlugTree;
    m_Ring->SetVisual(ring, NewEmissiveShader(RingColour), true);
    m_Ring->SetUseLocation(true);
    m_Ring->SetFlag(CPlugTree::Flag_IsVisible, false);
    root->AddChild(m_Ring.Get());
}

bool COrqRadarDock::IsSceneShown() const
{
    // The overlay follows the dock: it needs the dock unfolded, a built radar tree and the UI
    // player's display shown; no UI player counts as shown.
    return IsUnfolded() && m_Radar && m_Radar->GetElementTree() && (!m_UI || m_UI->IsDisplayShown());
}

void COrqRadarDock::RefreshSceneShown()
{
    if (m_RadarScene)
        m_RadarScene->SetVisible(IsSceneShown());
}

// ---------------------------------------------------------------------------
// Coordinates

GmVec2 COrqRadarDock::ToHud(const GmVec2& p, const GmVec2& c) const
{
    // The world offset from c is divided by the range per HUD unit and moved to the radar centre.
    // For example, with m_RangeX 50, p.x 120 and c.x 20, the marker lands 2 HUD units right of the
    // centre.
    return {(p.x - c.x) / m_RangeX + m_RadarCentre.x, (p.y - c.y) / m_RangeY + m_RadarCentre.y};
}

GmVec3 COrqRadarDock::ToRadar(const GmVec2& p, const GmVec2& c) const
{
    const GmVec3& h = m_RadarBox.m_HalfSize;
    const f32 hx = h.x != 0.f ? h.x : 1.f;
    const f32 hy = h.y != 0.f ? h.y : 1.f;
    // The same HUD offset divided by the radar half size, so the radar edge maps to 1; for
    // example, an offset of 2 with half size 4 gives 0.5. A zero half size counts as 1.
    return {(p.x - c.x) / m_RangeX / hx, (p.y - c.y) / m_RangeY / hy, 0.f};
}

void COrqRadarDock::PlaceMarker(COrqUIBase* marker, const GmVec2& p, const GmVec2& c, f32 heading)
{
    CPlugTree* tree = marker ? marker->GetElementTree() : nullptr;
    if (!tree)
        return;
    GmIso4 location = GmIso4Identity;
    // Boat markers turn by their heading; marks pass 0 and stay unturned.
    if (heading != 0.f)
        location.RotateZ(heading);
    const GmVec2 at = ToHud(p, c);
    // The tree's own z is kept so markers stay at their depth.
    location.m_Trans = GmVec3{at.x, at.y, tree->GetLocation().m_Trans.z};
    tree->SetLocation(location);
    tree->SetUseLocation(true);
    // The box is refreshed first, because ClipMarker tests it.
    marker->RefreshBBox();
    ClipMarker(marker);
}

void COrqRadarDock::ClipMarker(COrqUIBase* marker)
{
    CPlugTree* tree = marker->GetElementTree();
    GmBox area = m_RadarBox;
    // The depth is widened so markers at another z than the flat radar box still count, and only x
    // and y decide.
    area.m_HalfSize.z += ClipDepth;
    // A marker is hidden unless its box lies inside the widened area.
    marker->SetShown(tree && tree->GetBBox().IsInside(area));
}

// ---------------------------------------------------------------------------
// Per-frame step

void COrqRadarDock::Update(CSceneToyBoat* boat)
{
    // Overlay visibility is refreshed before the early returns, so folding or hiding the dock
    // hides the overlay even when nothing else updates.
    RefreshSceneShown();
    const COrqReferee* referee = COrqReferee::GetCurrent();
    // Markers move only in state 0 or while animating, and only when a referee is current.
    if ((GetState() != 0 && !IsAnimating()) || !referee)
        return;
    // Everything is drawn relative to this competitor's position c.
    const COrqCompetitor* s = HudLocalCompetitor(referee, boat);
    if (!s)
        return;
    const GmVec2 c = s->GetPosition();
    UpdateBoats(s, c);
    UpdateMarks(s, c);
    UpdateLaylines(s, c);
}

void COrqRadarDock::UpdateBoats(const COrqCompetitor* s, const GmVec2& c)
{
    const COrqReferee* referee = COrqReferee::GetCurrent();
    // At most MarkerCount boats are shown; further competitors get no marker.
    const u32 count =
        referee->GetCompetitorCount() < MarkerCount ? referee->GetCompetitorCount() : MarkerCount;
    // MarkerCount here means the local boat has no marker yet.
    u32 local = MarkerCount;
    for (u32 k = 0; k < count; ++k)
    {
        const COrqCompetitor* g = referee->GetCompetitor(k);
        COrqUIBase* marker = m_Boats[k].Get();
        PlaceMarker(marker, g->GetPosition(), c, g->GetHeading());
        // The local boat is pale yellow. A boat that holds a pair record about the local
        // competitor is green, a boat the local competitor holds a record about is red, and any
        // other boat is white.
        if (g == s)
        {
            marker->SetColour(1.f, 1.f, 0.5f, 1.f);
            local = k;
        }
        else if (g->FindPairRecord(s))
            marker->SetColour(0.f, 1.f, 0.f, 1.f);
        else if (s->FindPairRecord(g))
            marker->SetColour(1.f, 0.f, 0.f, 1.f);
        else
            marker->SetColour(1.f, 1.f, 1.f, 1.f);
    }
    // With the boats switch off only the local boat stays.
    if (!m_ShowBoats)
        for (u32 k = 0; k < count; ++k)
            if (k != local)
                m_Boats[k]->SetShown(false);
    // Markers beyond the competitor count are hidden.
    for (u32 k = count; k < MarkerCount; ++k)
        m_Boats[k]->SetShown(false);
}

void COrqRadarDock::UpdateMarks(const COrqCompetitor* s, const GmVec2& c)
{
    const COrqReferee* referee = COrqReferee::GetCurrent();
    const COrqRegatta* regatta = referee->GetRegatta();
    if (!regatta)
        return;
    const u32 mobils = regatta->GetCourseMobilCount();
    // Marks are clamped to MarkerCount as boats are.
    m_MarkCount = mobils < MarkerCount ? mobils : MarkerCount;
    const COrqCourseComponent* next = s->GetCurrentMark();
    const CGameMobil* nextMobil = next ? next->GetGameMobil() : nullptr;
    const bool racing = s->GetStatus() == COrqReferee::Status_Racing;
    // On the final leg the finish line is the goal: its ends are the red
    // marks (the last mark of the lap is no longer sailed to).
    const bool finishing = s->GetStatus() == COrqReferee::Status_FinalLeg;
    COrqCourseComponent* finishLeft = nullptr;
    COrqCourseComponent* finishRight = nullptr;
    regatta->GetFinishLineEnds(finishLeft, finishRight);
    const CGameMobil* finishMobils[2] = {finishLeft ? finishLeft->GetGameMobil() : nullptr,
                                         finishRight ? finishRight->GetGameMobil() : nullptr};
    for (u32 i = 0; i < m_MarkCount; ++i)
    {
        const CGameMobil* mobil = regatta->GetCourseMobil(i);
        COrqUIBase* marker = m_Marks[i].Get();
        if (!mobil)
        {
            marker->SetShown(false);
            continue;
        }
        const GmVec3 at = mobil->GetLocation().m_Trans;
        // Course mobils lie in the x/z plane; the radar uses world z as its y.
        PlaceMarker(marker, GmVec2{at.x, at.z}, c, 0.f);
        // While racing, only the next mark is the goal; on the final leg both finish ends are
        // goals; otherwise no mark is red.
        const bool goal =
            racing ? mobil == nextMobil : finishing && (mobil == finishMobils[0] || mobil == finishMobils[1]);
        if (goal)
            marker->SetColour(1.f, 0.f, 0.f, 1.f);
        else
            marker->SetColour(1.f, 1.f, 1.f, 1.f);
    }
    // With marks switched off the loop starts at 0 and hides every mark; otherwise it hides only
    // the markers beyond the course.
    for (u32 i = m_ShowMarks ? m_MarkCount : 0; i < MarkerCount; ++i)
        m_Marks[i]->SetShown(false);
}

void COrqRadarDock::SetLine(u32 line, const GmVec3& from, const GmVec3& to, bool shown)
{
    CPlugTree* tree = m_Lines[line].Get();
    CPlugVisual* visual = tree->GetVisual();
    if (visual && visual->IsKindOf(CPlugVisualLines::ClassId))
    {
        static_cast<CPlugVisualLines*>(visual)->SetLine(0, from, to, White);
        // The geometry is flagged as changed so the visual picks up the new ends.
        visual->AddFlags(CPlugVisual::Flag_GeometryChanged);
    }
    SetTreeShown(tree, shown);
}

void COrqRadarDock::ShowLines(bool shown)
{
    for (CMwNodRef<CPlugTree>& line : m_Lines)
        SetTreeShown(line.Get(), shown);
    SetTreeShown(m_Ring.Get(), shown);
}

GmVec2 COrqRadarDock::FinishMiddle(const COrqRegatta& regatta, const GmVec2& startMiddle)
{
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    regatta.GetFinishLineEnds(left, right);
    // Falls back to startMiddle when either finish end is missing.
    if (!left || !right)
        return startMiddle;
    const GmVec2 l = left->GetPosition2D();
    const GmVec2 r = right->GetPosition2D();
    return {(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f};
}

void COrqRadarDock::UpdateLaylines(const COrqCompetitor* s, const GmVec2& c)
{
    // Needs the switch on and every line built, so BuildLines must have run.
    if (!m_Laylines || !m_Ring || !m_Lines[Line_First] || !m_Lines[Line_Second] || !m_Lines[Line_Axis])
        return;
    const COrqReferee* referee = COrqReferee::GetCurrent();
    const COrqRegatta* regatta = referee->GetRegatta();
    const COrqCourseComponent* mark = s->GetCurrentMark();
    const u32 status = s->GetStatus();
    const bool onCourse = status == COrqReferee::Status_Racing || status == COrqReferee::Status_FinalLeg;
    // Off the course, with no current mark or regatta, or with fewer than three components
    // (component 2 is read below), everything is hidden.
    if (!onCourse || !mark || !regatta || regatta->GetCourseComponentCount() < 3)
    {
        ShowLines(false);
        return;
    }
    // On courses of more than six components, the laylines are hidden while component 3 is the
    // mark; the ring and axis stay.
    const bool hidden = regatta->GetCourseComponentCount() > 6 && regatta->GetCourseComponent(3) == mark;
    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    regatta->GetStartLineEnds(left, right);
    const GmVec2 l = left ? left->GetPosition2D() : GmVec2{0.f, 0.f};
    // A missing right end makes m the left end; with both ends missing, m is the origin.
    const GmVec2 r = right ? right->GetPosition2D() : l;
    const GmVec2 m{(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f};
    // The axis runs from the start line's middle to component 2, and its length is also each
    // layline's length.
    const GmVec2 a = regatta->GetCourseComponent(2)->GetPosition2D();
    const f32 length = std::sqrt((m.x - a.x) * (m.x - a.x) + (m.y - a.y) * (m.y - a.y));
    // On the final leg the goal is the finish line's middle (the start
    // line's when the course has no finish line of its own).
    const bool returning = status == COrqReferee::Status_FinalLeg;
    const GmVec2 target = returning ? FinishMiddle(*regatta, m) : mark->GetPosition2D();

    // The best angles of the leg: upwind on a beat, downwind on a run; no
    // laylines on the other legs.
    CSceneToyBoat* boat = s->GetBoat();
    const u32 leg = COrqISAFRuleEngine::GetLegKind(s);
    const bool laylines = boat && (leg == 2 || leg == 3);
    if (laylines)
    {
        const f32 wind = boat->m_fVentIntense;
        // Both tacks' angles are used (arguments 0 and 1); the run takes them in swapped order.
        const f32 angles[2] = {
            leg == 2 ? boat->GetBestUpwindAngle(wind, 0) : boat->GetBestDownwindAngle(wind, 1),
            leg == 2 ? boat->GetBestUpwindAngle(wind, 1) : boat->GetBestDownwindAngle(wind, 0),
        };
        for (u32 i = 0; i < 2; ++i)
        {
            const GmVec2 direction = COrqIncident::HeadingToDirection(angles[i] + boat->m_fVentDir);
            // Each layline runs back from the target, against the direction of its angle plus the
            // wind direction, for the axis length.
            const GmVec2 end{target.x - length * direction.x, target.y - length * direction.y};
            SetLine(Line_First + i, ToRadar(target, c), ToRadar(end, c), !hidden);
        }
    }
    else
    {
        SetTreeShown(m_Lines[Line_First].Get(), false);
        SetTreeShown(m_Lines[Line_Second].Get(), false);
    }

    // The ring on the goal: the mark and its zone, or the finish line's
    // middle (no mark zone there).
    const f32 zone = 2.0f * referee->m_HullLength;
    GmIso4 location;
    // The scale is 2 / m_RangeX times a zone of two hull lengths; for example, hull 10 and range
    // 50 give 0.8. The ring is centred on the target in radar units.
    location.SetScale(2.0f / m_RangeX * zone, ToRadar(target, c));
    m_Ring->SetLocation(location);
    m_Ring->SetUseLocation(true);
    // Red inside the mark zone, but never on the final leg.
    SetEmissive(m_Ring.Get(),
                !returning && COrqISAFRuleEngine::IsInMarkZone(s) ? RingInZoneColour : RingColour);
    SetTreeShown(m_Ring.Get(), true);
    SetLine(Line_Axis, ToRadar(m, c), ToRadar(a, c), true);
}

// ---------------------------------------------------------------------------
// Mouse

void COrqRadarDock::SetPickedItem(CPlugTree* tree)
{
    // A picked radar button takes focus directly; anything else goes to the base dock.
    if (tree)
        for (CMwNodRef<COrqUIBase>& button : m_Buttons)
            if (button && button->GetElementTree() == tree)
            {
                SetFocusedElement(button.Get());
                return;
            }
    COrqHudDock::SetPickedItem(tree);
}

void COrqRadarDock::OnElementAction(COrqUIBase* element)
{
    u32 b = ButtonCount;
    for (u32 i = 0; element && i < ButtonCount; ++i)
        if (m_Buttons[i].Get() == element)
            b = i;
    // Elements that are not radar buttons go to the base dock.
    if (b == ButtonCount)
    {
        COrqHudDock::OnElementAction(element);
        return;
    }
    // Radar buttons do nothing while the dock is folded.
    if (!IsUnfolded())
        return;
    switch (b)
    {
    case Button_ZoomIn:
        // Zooming scales both ranges by the same factor.
        m_RangeX *= ZoomInFactor;
        m_RangeY *= ZoomInFactor;
        return;
    case Button_ZoomOut:
        m_RangeX *= ZoomOutFactor;
        m_RangeY *= ZoomOutFactor;
        return;
    default:
        break;
    }
    // Every remaining button is one of the three switches.
    bool* flipped = b == Button_Laylines ? &m_Laylines : b == Button_Boats ? &m_ShowBoats : &m_ShowMarks;
    if (b == Button_Laylines)
    {
        const CSalvorin* game = GetSalvorin();
        // From level LaylineLevels on, the layline switch is locked and does not flip.
        if ((game ? game->GetLevel() : 0) >= LaylineLevels)
            return;
    }
    *flipped = !*flipped;
    CPlugShader* shader = COrqMainPanel::GetButtonShader(*flipped ? COrqMainPanel::Shader_Selected
                                                                  : COrqMainPanel::Shader_Normal);
    if (CPlugTree* tree = element->GetElementTree(); tree && shader)
        tree->SetShader(shader);
    // Switching laylines off hides the lines at once, because UpdateLaylines then returns early
    // without hiding them.
    if (b == Button_Laylines && !m_Laylines)
        ShowLines(false);
    // Focus is cleared and then set again, since SetFocusedElement ignores the same element; this
    // redraws the hover shader for the new switch state.
    SetFocusedElement(nullptr);
    SetFocusedElement(element);
}

void COrqRadarDock::SetFocusedElement(COrqUIBase* element)
{
    COrqUIBase* previous = GetFocusedElement();
    if (element == previous)
        return;
    auto indexOf = [this](const COrqUIBase* e)
    {
        for (u32 i = 0; e && i < ButtonCount; ++i)
            if (m_Buttons[i].Get() == e)
                return i;
        // ButtonCount stands for an element that is not a radar button.
        return static_cast<u32>(ButtonCount);
    };
    const u32 before = indexOf(previous);
    // Zoom buttons swap back to the normal shader; switch buttons and other elements drop their
    // top shader override instead, keeping the switch shader underneath.
    if (before <= Button_ZoomOut)
    {
        if (CPlugShader* normal = COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Normal))
            previous->SetShader(normal);
    }
    else
        HudRemoveTopOverride(previous);

    const u32 b = indexOf(element);
    CFastString tooltip;
    if (b < ButtonCount)
    {
        CPlugTree* tree = element->GetElementTree();
        if (b <= Button_ZoomOut)
        {
            if (CPlugShader* focus = COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Focus))
                element->SetShader(focus);
        }
        else if (tree)
        {
            const bool on = b == Button_Laylines ? m_Laylines : b == Button_Boats ? m_ShowBoats : m_ShowMarks;
            // The hover override shows the switch state: selected-focus when on, focus when off.
            if (CPlugShader* hover = COrqMainPanel::GetButtonShader(on ? COrqMainPanel::Shader_SelectedFocus
                                                                       : COrqMainPanel::Shader_Focus))
                tree->AddShaderOverride(hover);
        }
        tooltip = COrqLanguage::GetString(ButtonSlots[b]);
    }
    // Called on every focus change, with empty text for elements that are not buttons.
    HudShowTooltip(this, tooltip.GetText());
    COrqUIBase::SetFocusedElement(element);
}
