/*
 * Registers CGameControlPlayer under CGameRule with three reflected members and builds an update
 * command in the update scheme, which Start installs and Stop uninstalls. Reflected writes to
 * Camera reach SetCamera through VirtualSet. RemoveCamera takes the stored links off the camera
 * and lets it go, and the destructor uses it after the command is gone. Update and WriteNetState
 * do nothing at this level.
 */
#include "game/GameControlPlayer.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameMemberSet.h"
#include "game/GamePlayer.h"
#include "scene/SceneCamera.h"
#include "scene/SceneObjectLink.h"

MW_REGISTER_CLASS(CGameControlPlayer, CGameRule)

struct CGameControlPlayer::SMwMembers
{
    using C = CGameControlPlayer;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    // MwAccess_VirtualSet sends writes to this member through VirtualSet instead of a plain field
    // store.
    static inline CMwMemberInfoClass Camera =
        MwMemberClass(Member_Camera, "Camera", MW_FIELD(C, m_Camera), "Camera",
                      ReadWrite | MwAccess_VirtualSet, MwToolFlags_Default, &CSceneCamera::s_MwClassInfo);
    static inline CMwMemberInfoContainer CameraLinks =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_CameraLinks,
                          "CameraLinks", MW_FIELD(C, m_CameraLinks), "Links", ReadWrite, MwToolFlags_Default,
                          MwAccess_Rights, "Link", &CSceneObjectLink::s_MwClassInfo);
    static inline CMwMemberInfoClass GamePlayer =
        MwMemberClass(Member_GamePlayer, "GamePlayer", MW_FIELD(C, m_GamePlayer), "GamePlayer", ReadWrite,
                      MwToolFlags_Default, &CGamePlayer::s_MwClassInfo);
    // Members are listed in Member_ id order.
    static inline CMwMemberInfo* const Table[] = {&Camera, &CameraLinks, &GamePlayer};
};
MW_REGISTER_MEMBERS(CGameControlPlayer, CGameControlPlayer::SMwMembers::Table)

CGameControlPlayer::CGameControlPlayer()
    : m_UpdateCommand(new CMwCmdFastCall(this, &CGameControlPlayer::Update))
{
    // Held outside the container's list: Start and Stop install it alone.
    m_UpdateCommand->SetScheme(EMwScheme_Update);
}

CGameControlPlayer::~CGameControlPlayer()
{
    // The command is uninstalled before its reference is dropped, so the scheme keeps no command
    // bound to this object.
    m_UpdateCommand->Uninstall();
    m_UpdateCommand.Reset();
    if (m_Camera)
        RemoveCamera();
}

u32 CGameControlPlayer::VirtualSet(CMwMemberPath* path, const void* value)
{
    // A null path, or any member other than Camera, goes to the base.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != Member_Camera)
        return CGameRule::VirtualSet(path, value);
    return GameSetNodMember(path, value, m_Camera, [this](CSceneCamera* camera) { SetCamera(camera); });
}

void CGameControlPlayer::WriteNetState(CClassicBuffer*) {}

void CGameControlPlayer::Update() {}

void CGameControlPlayer::Start()
{
    m_UpdateCommand->Install();
}

void CGameControlPlayer::Stop()
{
    m_UpdateCommand->Uninstall();
}

void CGameControlPlayer::RemoveCamera()
{
    if (!m_Camera)
        return;
    CMwNodRef<CSceneCamera> camera(m_Camera); // removing the last link may detach it
    // Each stored link is removed from the camera before the list is emptied.
    for (CSceneObjectLink* link : m_CameraLinks)
        camera->RemoveLink(link);
    m_CameraLinks.Clear();
    // Detach is called only when the camera is in a sector. The final MwStoreRef releases the
    // counted reference.
    if (camera->GetSector())
        camera->Detach();
    MwStoreRef(m_Camera, nullptr);
}

void CGameControlPlayer::SetCamera(CSceneCamera* camera)
{
    // Leaves m_CameraLinks untouched.
    MwStoreRef(m_Camera, camera);
}
