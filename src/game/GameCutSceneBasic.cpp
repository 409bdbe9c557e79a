#include "game/GameCutSceneBasic.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "game/GameApp.h"
#include "game/GameNodLists.h"
#include "game/GameRecording.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/ScenePocLinkTargetSmooth.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"

#include <utility>

MW_REGISTER_CLASS(CGameCutSceneBasic, CGameCutScene)

namespace
{
constexpr u32 Read = MwAccess_Read;
constexpr u32 ReadComputedSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr f32 OwnCameraFov = 60.f;
} // namespace

struct CGameCutSceneBasic::SMwMembers
{
    using C = CGameCutSceneBasic;
    static inline CMwMemberInfoClass MainScript =
        MwMemberClass(Member_MainScript, "MainScript", MW_FIELD(C, m_MainScript), "MainScript",
                      ReadComputedSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass UpdateScript =
        MwMemberClass(Member_UpdateScript, "UpdateScript", MW_FIELD(C, m_UpdateScript), "UpdateScript",
                      ReadComputedSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass Scene =
        MwMemberClass(Member_Scene, "Scene", MW_FIELD(C, m_Scene), "Scene", ReadComputedSet,
                      MwToolFlags_Default, &CScene3d::s_MwClassInfo);
    static inline CMwMemberInfoClass CameraMobil =
        MwMemberClass(Member_CameraMobil, "CameraMobil", MW_FIELD(C, m_CameraMobil), "CameraMobil", Read,
                      MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfo Time =
        MwMemberValue(EMwType_Natural, Member_Time, "Time", MW_FIELD(C, m_Time), "Time from start", Read);
    static inline CMwMemberInfoClass CameraLink =
        MwMemberClass(Member_CameraLink, "CameraLink", MW_FIELD(C, m_CameraLink), "CameraLink", Read,
                      MwToolFlags_Default, &CScenePocLinkTargetSmooth::s_MwClassInfo);
    static inline CMwMemberInfoClass Camera =
        MwMemberClass(Member_Camera, "Camera", MW_FIELD(C, m_Camera), "Camera", Read, MwToolFlags_Default,
                      &CSceneCamera::s_MwClassInfo);
    static inline CMwMemberInfo Terminate =
        MwMemberValue(EMwType_Bool, Member_Terminate, "Terminate", MW_FIELD(C, m_Terminate), "Terminate",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&MainScript, &UpdateScript, &Scene,  &CameraMobil,
                                            &Time,       &CameraLink,   &Camera, &Terminate};
};
MW_REGISTER_MEMBERS(CGameCutSceneBasic, CGameCutSceneBasic::SMwMembers::Table)

CGameCutSceneBasic::CGameCutSceneBasic() : m_CameraMobil(new CSceneMobil)
{
    m_CameraMobil->CreateSolid();
}

CGameCutSceneBasic::~CGameCutSceneBasic()
{
    if (m_CameraLink)
        EndPlaying();
    m_UpdateScript = nullptr;
    m_MainScript = nullptr;
    m_Scene = nullptr;
    m_Camera = nullptr;
    m_CameraMobil = nullptr;
}

// ---------------------------------------------------------------------------
// Scripts, scene and camera

void CGameCutSceneBasic::BindScript(CMwCmdBlockMain* script)
{
    if (!script)
        return;
    script->SetThisClassId(GetClassId());
    script->SetThisNod(this);
}

void CGameCutSceneBasic::SetMainScript(CMwCmdBlockMain* script)
{
    m_MainScript = script;
    BindScript(script);
}

void CGameCutSceneBasic::SetUpdateScript(CMwCmdBlockMain* script)
{
    m_UpdateScript = script;
    BindScript(script);
}

void CGameCutSceneBasic::SetScene(CScene3d* scene)
{
    m_Scene = scene;
}

void CGameCutSceneBasic::SetCamera(CSceneCamera* camera)
{
    if (!m_Camera)
        m_Camera = camera;
}

u32 CGameCutSceneBasic::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    if (memberId != Member_MainScript && memberId != Member_UpdateScript && memberId != Member_Scene)
        return CGameCutScene::VirtualSet(path, value);
    const CMwNodRef<CMwNod> held(static_cast<CMwNod*>(const_cast<void*>(value)));
    path->Pop(nullptr);
    CMwNod* current = memberId == Member_MainScript     ? static_cast<CMwNod*>(m_MainScript.Get())
                      : memberId == Member_UpdateScript ? static_cast<CMwNod*>(m_UpdateScript.Get())
                                                        : static_cast<CMwNod*>(m_Scene.Get());
    if (path->HasCurrent())
        return current ? current->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = held.Get();
    const u32 classId = memberId == Member_Scene ? CScene3d::ClassId : CMwCmdBlockMain::ClassId;
    if (nod && !nod->IsKindOf(classId))
        return MwParam_NotFound;
    if (memberId == Member_MainScript)
        SetMainScript(static_cast<CMwCmdBlockMain*>(nod));
    else if (memberId == Member_UpdateScript)
        SetUpdateScript(static_cast<CMwCmdBlockMain*>(nod));
    else
        SetScene(static_cast<CScene3d*>(nod));
    return MwParam_Ok;
}

u32 CGameCutSceneBasic::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameCutScene::ArchiveChunk(ar, chunkId);
    CMwCmdBlockMain* update = GameArchiveNod<CMwCmdBlockMain>(ar, m_UpdateScript.Get(), true);
    CMwCmdBlockMain* main = GameArchiveNod<CMwCmdBlockMain>(ar, m_MainScript.Get(), true);
    CScene3d* scene = GameArchiveNod<CScene3d>(ar, m_Scene.Get(), true);
    if (ar.IsWriting())
        return 0;
    SetUpdateScript(update);
    SetMainScript(main);
    SetScene(scene);
    return 0;
}

// ---------------------------------------------------------------------------
// Playing

// The base's Start (a second Start while playing stops there, with Time
// 0: the camera is in place). Without a camera one of 60 degrees with a
// listener is set up in the scene and the application's window; a given
// one has its sector and active link remembered. The pilot mobil joins the
// scene's first sector at the identity, the camera moves there at its
// linked mobil and follows the pilot through a new smooth target link,
// switched on; Time := 0 and the main script runs.
void CGameCutSceneBasic::Start()
{
    CSceneSector* sector = m_Scene && m_Scene->GetSectorCount() != 0 ? m_Scene->GetSector(0) : nullptr;
    if (!sector)
    {
        LogLine.Clear();
        LogLine << "Cut scene has no scene."
                << "\r\n";
        LogFlush();
        CGameCutScene::Start();
        CGameCutScene::Stop();
        return;
    }
    CGameCutScene::Start();
    if (!m_CameraLink)
    {
        if (!m_Camera)
        {
            m_Camera = new CSceneCamera;
            m_Camera->Setup(m_Scene.Get(), GetGame() ? GetGame()->GetWindow() : nullptr, OwnCameraFov, true);
            m_SavedCameraSector = nullptr;
            m_SavedCameraLink = nullptr;
        }
        else
        {
            m_SavedCameraSector = m_Camera->GetSector();
            m_SavedCameraLink = m_Camera->GetActiveLink();
        }
        if (m_CameraMobil->GetSector())
            m_CameraMobil->Detach();
        sector->AddMobil(m_CameraMobil.Get(), GmIso4Identity);
        m_Camera->MoveToLinkedMobil(sector);
        m_CameraLink = new CScenePocLinkTargetSmooth;
        CSceneObjectLink* link = m_CameraLink.Get();
        m_CameraMobil->AttachObject(m_Camera.Get(), link);
        m_CameraLink->SwitchOn();
    }
    m_Time = 0;
    if (m_MainScript)
        m_MainScript->RunOnNod(this);
}

void CGameCutSceneBasic::Update()
{
    m_Time = GameFrameTime() - m_StartTime;
    if (m_Terminate)
    {
        Stop();
        return;
    }
    if (m_UpdateScript)
        m_UpdateScript->RunOnNod(this);
}

void CGameCutSceneBasic::Stop()
{
    if (m_MainScript && m_MainScript->GetRunCount() > 0)
        return;
    EndPlaying();
}

// The link is switched off and leaves the pilot mobil, which leaves its
// scene. A given camera goes back to its sector with its old link on (when
// that link is still one of the camera's); one of its own is switched off,
// leaves its scene (with the carrier mobil of its default link) and is let
// go. A cut scene that is not playing leaves its camera as it is (a camera
// given before any start stays given).
void CGameCutSceneBasic::EndPlaying()
{
    const bool playing = static_cast<bool>(m_CameraLink);
    if (playing)
    {
        CMwNodRef<CScenePocLinkTargetSmooth> link = std::move(m_CameraLink);
        link->SwitchOff();
        m_CameraMobil->RemoveLink(link.Get());
    }
    if (m_CameraMobil->GetScene())
        m_CameraMobil->Detach();
    if (playing && m_Camera && m_SavedCameraSector)
    {
        CSceneSector* sector = std::exchange(m_SavedCameraSector, nullptr);
        CSceneObjectLink* saved = std::exchange(m_SavedCameraLink, nullptr);
        for (u32 i = 0; saved && i < m_Camera->GetHoldingLinkCount(); ++i)
            if (m_Camera->GetHoldingLink(i) == saved)
            {
                saved->SwitchOn();
                break;
            }
        m_Camera->MoveToLinkedMobil(sector);
    }
    else if (playing && m_Camera)
    {
        CMwNodRef<CSceneCamera> camera = std::move(m_Camera);
        camera->SwitchOff();
        // The hidden carrier mobil its set-up made leaves the scene with it.
        camera->DetachFromMobils(true);
    }
    CGameCutScene::Stop();
}
