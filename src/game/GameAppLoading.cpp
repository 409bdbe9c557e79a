// The loading display of CGameApp: while the menus or a race load, the main
// loop does not run, so the file reader calls the application every
// LoadingProgressStep bytes and the application shows the progress toy in a
// frame of its own, drawn at once from inside the read. Beside it, the
// default media folders of the engine.
#include "foundation/engine/MwEngineTable.h"
#include "game/GameApp.h"
#include "geometry/GmIso4.h"
#include "hms/HmsItem.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/image/PlugBitmap.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/SceneMobil.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemEngine.h"
#include "system/SystemFileStream.h"

namespace
{
void LoadProgressHook(void* context, u32 bytesRead)
{
    static_cast<CGameApp*>(context)->OnLoadProgress(bytesRead);
}
} // namespace

void CGameApp::SetLoadingDisplay(CSceneToyDisplayProgress* display, const GmRect& rect)
{
    m_LoadingRect = rect;
    // Held across the swap: the new display may be the old one.
    const CMwNodRef<CSceneToyDisplayProgress> kept(display);
    if (m_LoadingDisplay)
    {
        m_LoadingDisplay->Detach();
        m_LoadingDisplay = nullptr;
    }
    if (display == nullptr)
        return;
    // The tree of the display's solid.
    const CPlugSolid* solid = display->GetItem()->GetSolid();
    if (CPlugTree* tree = solid ? solid->GetTree() : nullptr)
        tree->SetFlag(CPlugTree::Flag_IsPickable, false);
    m_LoadingDisplay = display;
}

void CGameApp::StartLoading(u32 expectedBytes)
{
    if (!m_LoadingScene)
    {
        m_LoadingScene = new CScene2d;
        m_LoadingScene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    }
    if (m_LoadingDisplay && m_LoadingDisplay->GetSector() == nullptr)
        m_LoadingScene->AddMobil(m_LoadingDisplay.Get(), GmIso4Identity);
    SetFileReadProgressCallback(this, &LoadProgressHook, LoadingProgressStep);
    m_LoadingExpectedBytes = expectedBytes;
}

void CGameApp::StopLoading()
{
    if (m_LoadingScene)
        SetFileReadProgressCallback(nullptr, nullptr, 0);
}

void CGameApp::OnLoadProgress(u32 bytesRead)
{
    if (!m_LoadingDisplay)
        return;
    // A read made while the loading frame is drawn lands here again.
    if (m_Viewport != nullptr && m_Viewport->GetFrameLists() == &m_LoadingFrameLists)
        return;
    m_LoadingDisplay->SetProgress(static_cast<f32>(bytesRead) / static_cast<f32>(m_LoadingExpectedBytes));
    if (m_Viewport == nullptr)
        return;

    SHmsFrameLists* const kept = m_Viewport->GetFrameLists();
    if (CHmsZoneOverlay* overlay = m_LoadingScene ? m_LoadingScene->GetOverlayZone() : nullptr)
        m_LoadingFrameLists.m_Overlays.Add(overlay);
    m_Viewport->SetFrameLists(&m_LoadingFrameLists);
    m_Viewport->RenderFrame();
    m_Viewport->SetFrameLists(kept);
    m_LoadingFrameLists.m_Overlays.Clear();
}

u32 CGameApp::GetLoadedBytes() const
{
    return GetFileReadProgressCount();
}

void AddDefaultMediaFolders(CSystemEngine* engine)
{
    if (engine == nullptr)
        engine = MwGetGlobalEngine<CSystemEngine>();
    if (engine == nullptr)
        return;
    engine->AddSearchFolder(CPlugFont::ClassId, "Media\\Font\\");
    engine->AddSearchFolder(CPlugBitmap::ClassId, "Media\\Texture\\");
    engine->AddSearchFolder(CPlugSolid::ClassId, "Media\\Solid\\");
    engine->AddSearchFolder(CSceneMobil::ClassId, "Mobil\\");
}
