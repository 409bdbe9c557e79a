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
