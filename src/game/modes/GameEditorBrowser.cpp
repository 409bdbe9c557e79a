// The block editor's browser (mode 2): a scene of its own in which a control
// panel shows the solids of the folder "Game Editor\Media\Solid\", two
// columns and two rows a page, seen by a camera of its own. The arrows move
// the selection, Next and Prior turn the pages, Valid makes the selected
// solid the current block's and goes back to editing.
#include "game/modes/GameEditor.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmMat3.h"
#include "hms/HmsCamera.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneSector.h"
#include "system/SystemEngine.h"
#include "system/SystemFidFile.h"
#include "system/SystemFids.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr u32 BrowserOptions =
    CSceneToyControlPannel::Option_Selector | CSceneToyControlPannel::Option_LoadAtCreation;
constexpr u32 BrowserColumns = 2;
constexpr u32 BrowserRows = 2;
constexpr u32 BrowserRepeat = 100;
// The cells' backgrounds: dark, so that the solids (light colours under the
// browser's light) stand out from them.
constexpr f32 BrowserCellColour[4] = {0.2f, 0.22f, 0.3f, 1.0f};

// How much of its cell's background, as the camera sees it, a piece may
// cover across and up.
constexpr f32 BrowserFitShare = 0.95f;
constexpr u32 BrowserFitSteps = 24;

// The range of x / z (or y / z) over a ball of radius r centred at (a, z) of
// the camera's view: the slopes of the two planes through the camera's axis
// that touch it. False when the ball reaches behind the camera's plane.
bool BrowserBallSlopes(f32 a, f32 z, f32 r, f32& lo, f32& hi)
{
    const f32 denominator = z * z - r * r;
    if (z <= r || denominator <= 0.0f)
        return false;
    const f32 root = r * std::sqrt(std::max(0.0f, a * a + denominator));
    lo = (a * z - root) / denominator;
    hi = (a * z + root) / denominator;
    return true;
}

struct SBrowserRect
{
    f32 m_Lo[2] = {1e30f, 1e30f};
    f32 m_Hi[2] = {-1e30f, -1e30f};
};

// A square of half-size h at depth d of its frame, as the camera sees it:
// x / z and y / z of its corners.
SBrowserRect BrowserSeenSquare(f32 h, f32 d, const GmIso4& frame, const GmIso4& view)
{
    SBrowserRect rect;
    for (u32 k = 0; k < 4; ++k)
    {
        const GmVec3 corner = {k & 1 ? h : -h, k & 2 ? h : -h, d};
        GmVec3 world;
        world.SetTransformed(corner, frame);
        GmVec3 q;
        q.SetTransformed(world, view);
        if (q.z <= 0.0f)
            continue;
        const f32 seen[2] = {q.x / q.z, q.y / q.z};
        for (u32 a = 0; a < 2; ++a)
        {
            rect.m_Lo[a] = std::min(rect.m_Lo[a], seen[a]);
            rect.m_Hi[a] = std::max(rect.m_Hi[a], seen[a]);
        }
    }
    return rect;
}

// The background quad of an item (half-size 0.5 at depth 0.5 of its frame).
SBrowserRect BrowserSeenBackground(const GmIso4& background, const GmIso4& view)
{
    return BrowserSeenSquare(0.5f, 0.5f, background, view);
}

// The inside of the selector's frame (its quad of half-size 0.5 at depth 0,
// the frame's texels taken off each side).
SBrowserRect BrowserSeenSelectorInside(const GmIso4& selector, const GmIso4& view)
{
    const f32 inner = 0.5f - static_cast<f32>(CGameEditor::BrowserSelectorFrameTexels) /
                                 static_cast<f32>(CGameEditor::BrowserSelectorTexels);
    return BrowserSeenSquare(inner, 0.0f, selector, view);
}

// Whether a ball of radius r at the view point centre looks inside the rectangle.
bool BrowserBallInside(const GmVec3& centre, f32 r, const SBrowserRect& rect)
{
    const f32 along[2] = {centre.x, centre.y};
    for (u32 a = 0; a < 2; ++a)
    {
        f32 lo = 0.0f;
        f32 hi = 0.0f;
        if (!BrowserBallSlopes(along[a], centre.z, r, lo, hi) || lo < rect.m_Lo[a] || hi > rect.m_Hi[a])
            return false;
    }
    return true;
}
} // namespace

void CGameEditor::OpenBrowser()
{
    if (m_Camera)
        m_Camera->SwitchOff();

    m_BrowserScene = new CScene3d;
    CSceneSector* sector = m_BrowserScene->AddNewSector();
    // A new zone fogs by default, its density measured against the camera's
    // far plane: with the browser's depth range (10 to 12) the panel would
    // lie deep in white fog. The browser draws without fog.
    if (CHmsZone* zone = sector ? sector->GetZone() : nullptr)
        zone->SetFogFormula(EHmsFogFormula_None);

    m_BrowserCamera = new CSceneCamera;
    m_BrowserCamera->Setup(m_BrowserScene.Get(), m_Window, 60.0f, true);
    m_BrowserCamera->SwitchOn();
    if (CHmsCamera* hms = m_BrowserCamera->GetHmsCamera())
    {
        GmFrustum frustum = hms->GetFrustum();
        frustum.SetPerspective(-0.1f, -0.1f, 0.1f, 0.1f, 10.0f, 12.0f);
        hms->SetFrustum(frustum);
        // The panel is square: the frustum keeps its own ratio whatever the
        // window's.
        hms->SetRatioFollowsViewport(false);
        GmIso4 location = GmIso4Identity;
        location.m_Trans = {0.0f, 0.0f, -11.0f};
        hms->SetLocation(location);
        m_BrowserCamera->SetLocationThroughLink(location);
    }
    m_BrowserCamera->SwitchOn();

    m_BrowserPanel = new CSceneToyControlPannel;
    m_BrowserSolids.clear();
    std::copy(std::begin(BrowserCellColour), std::end(BrowserCellColour), m_BrowserPanel->m_ItemColour);
    m_BrowserPanel->Build(BrowserOptions, this, &CGameEditor::OnBrowserItem);

    m_BrowserFolder = nullptr;
    CSystemEngine* system = GetSystemEngine();
    if (CSystemFids* data = system ? system->GetGameDataFolder() : nullptr)
    {
        CFastString path;
        data->GetFullPath(path);
        path.Append(BrowserFolder);
        m_BrowserFolder = system->GetFolderOfPath(path.GetText());
    }
    if (m_BrowserFolder)
        m_BrowserFolder->Rescan(true);
    const u32 count = m_BrowserFolder ? m_BrowserFolder->GetLeafCount() : 0;
    m_BrowserPanel->FillItems(nullptr, count, BrowserColumns, BrowserRows);
    sector->AddMobil(m_BrowserPanel.Get(), GmIso4Identity);
    FitBrowserItems();
}

// The panel scales a piece into a ball as wide as its cell's background, so
// that it fits at any turn. Seen in perspective, the near side of that ball
// looks wider than the background behind it, and a piece's tip pokes out of
// its cell; the selector's frame, drawn in front of the cell it is on, would
// cover it too: each piece is shrunk about its centre until the ball, where
// the camera sees its page, lies inside the background and inside the
// selector's frame (resting and spinning alike).
void CGameEditor::FitBrowserItems()
{
    CSceneToyControlPannel* panel = m_BrowserPanel.Get();
    CHmsCamera* camera = m_BrowserCamera ? m_BrowserCamera->GetHmsCamera() : nullptr;
    if (!panel || !camera)
        return;
    GmIso4 view = camera->GetLocation();
    view.InvertOrthonormal();
    const f32 pageHeight = static_cast<f32>(panel->GetRows()) * panel->GetCellHeight();
    const u32 selected = panel->m_SelectedIndex;
    for (u32 i = 0; i < panel->GetItemCount(); ++i)
    {
        const CSceneToyControlPannel::SItem& item = panel->GetItem(i);
        if (!item.m_Content || !item.m_Holder || !item.m_Background || !item.m_Spin)
            continue;
        // Where the page of the item is shown: its rows brought up to the first.
        const GmVec3 pageShift = {0.0f, static_cast<f32>(panel->GetPage(i)) * pageHeight, 0.0f};
        GmIso4 holder;
        item.m_Holder->GetGlobalLocation(holder, true);
        holder.m_Trans += pageShift;
        GmIso4 background;
        item.m_Background->GetGlobalLocation(background, true);
        background.m_Trans += pageShift;

        SBrowserRect rect = BrowserSeenBackground(background, view);
        // The selector as it stands when it is on this item.
        SBrowserRect frame;
        frame.m_Lo[0] = frame.m_Lo[1] = -1e30f;
        frame.m_Hi[0] = frame.m_Hi[1] = 1e30f;
        if (CPlugTree* selector = panel->GetSelector())
        {
            panel->Select(i);
            GmIso4 placed;
            selector->GetGlobalLocation(placed, true);
            placed.m_Trans += pageShift;
            frame = BrowserSeenSelectorInside(placed, view);
        }
        for (u32 a = 0; a < 2; ++a)
        {
            const f32 middle = 0.5f * (rect.m_Lo[a] + rect.m_Hi[a]);
            const f32 half = 0.5f * (rect.m_Hi[a] - rect.m_Lo[a]) * BrowserFitShare;
            rect.m_Lo[a] = std::max(middle - half, frame.m_Lo[a]);
            rect.m_Hi[a] = std::min(middle + half, frame.m_Hi[a]);
        }
        GmVec3 centre;
        centre.SetTransformed(holder.m_Trans, view);
        // The ball of the piece: half of the holder's unit.
        const f32 radius = 0.5f * holder.m_Rot.GetColumn(0).GetLength();
        if (!(radius > 0.0f) || BrowserBallInside(centre, radius, rect))
            continue;
        f32 inside = 0.0f;
        f32 outside = 1.0f;
        for (u32 step = 0; step < BrowserFitSteps; ++step)
        {
            const f32 k = 0.5f * (inside + outside);
            (BrowserBallInside(centre, k * radius, rect) ? inside : outside) = k;
        }
        if (!(inside > 0.0f))
            continue;
        GmIso4 shrink = GmIso4Identity;
        shrink.SetScale(inside, {0.0f, 0.0f, 0.0f});
        item.m_Spin->m_Rest.SetProduct(item.m_Spin->m_Rest, shrink);
        GmIso4 location = item.m_Content->GetLocation();
        location.SetProduct(location, shrink);
        item.m_Content->SetLocation(location);
    }
    if (selected < panel->GetItemCount())
        panel->Select(selected);
    panel->GetTree()->UpdateBBox(true);
}

void CGameEditor::OnBrowserItem(void* owner, CSceneToyControlPannel::SItemRequest& request)
{
    if (owner)
        static_cast<CGameEditor*>(owner)->OnBrowserItem(request);
}

void CGameEditor::OnBrowserItem(CSceneToyControlPannel::SItemRequest& request)
{
    CSystemFid* fid = m_BrowserFolder && request.m_Index < m_BrowserFolder->GetLeafCount()
                          ? m_BrowserFolder->GetLeaf(request.m_Index)
                          : nullptr;
    CMwNodRef<CPlugSolid> solid;
    if (fid && fid->IsKindOf(CSystemFidFile::ClassId))
    {
        CMwNod* loaded = nullptr;
        const char* name = static_cast<CSystemFidFile*>(fid)->GetFileName().GetText();
        const bool ok =
            name && LoadNodFromFile(name, loaded, m_BrowserFolder, CSystemNodArchive::LoadFlags_Load, 1);
        const CMwNodRef<CMwNod> held(loaded);
        if (ok && loaded && loaded->IsKindOf(CPlugSolid::ClassId))
            solid = static_cast<CPlugSolid*>(loaded);
    }
    if (solid)
    {
        request.m_ProviderData = solid.Get();
        if (const CPlugTree* tree = solid->GetTree())
            request.m_Content = tree->Instantiate();
        m_BrowserSolids.push_back(solid);
    }
    request.m_Label.Clear();
    request.m_Spin = true;
    request.m_Animated = false;
    // Seen from above and aside: the view along (-1, -1, 1) turned back.
    GmIso4 orientation = GmIso4Identity;
    orientation.m_Rot.SetFromDir({-1.0f, -1.0f, 1.0f}, false);
    orientation.m_Trans = {0.0f, 0.0f, 0.0f};
    orientation.InvertOrthonormal();
    request.m_Orientation = orientation;
}

void CGameEditor::BrowserStep()
{
    CSceneToyControlPannel* panel = m_BrowserPanel.Get();
    if (!panel)
        return;
    m_Repeat += m_StepTime;
    if (m_Repeat > BrowserRepeat)
    {
        if (m_MoveFlags & Move_Up)
            panel->MoveSelection(CSceneToyControlPannel::Move_Up);
        if (m_MoveFlags & Move_Down)
            panel->MoveSelection(CSceneToyControlPannel::Move_Down);
        if (m_MoveFlags & Move_Right)
            panel->MoveSelection(CSceneToyControlPannel::Move_Next);
        if (m_MoveFlags & Move_Left)
            panel->MoveSelection(CSceneToyControlPannel::Move_Prev);
        if (m_Modifiers & Modifier_Valid)
        {
            const u32 selected = panel->m_SelectedIndex;
            CPlugSolid* solid = selected < panel->GetItemCount()
                                    ? static_cast<CPlugSolid*>(panel->GetItem(selected).m_ProviderData)
                                    : nullptr;
            // Held while the browser lets its solids go.
            const CMwNodRef<CPlugSolid> chosen(solid);
            SetCurrentBlockSolid(chosen.Get());
            m_Modifiers &= ~Modifier_Valid;
            m_Mode = 1;
            CloseBrowser();
            return;
        }
        m_Repeat = 0;
    }
    if (m_MoveFlags & Move_Next)
        panel->ScrollDown(true);
    else if (m_MoveFlags & Move_Prior)
        panel->ScrollUp(true);
    panel->Update();
}

void CGameEditor::CloseBrowser()
{
    if (m_BrowserCamera)
        m_BrowserCamera->SwitchOff();
    m_BrowserCamera.Reset();
    m_BrowserScene.Reset();
    m_BrowserPanel.Reset();
    m_BrowserSolids.clear();
    m_BrowserFolder = nullptr;
    if (m_Camera)
        m_Camera->SwitchOn();
}
