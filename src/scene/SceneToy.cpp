/*
 * Runs the toy's scene lifecycle and reads its clocks. Entry starts the life-time count and
 * installs the commands of m_Mechs; leaving and destruction uninstall them. The life-time check
 * and the remaining time are measured against the game clock, which is read through the command
 * scheduler.
 */
#include "scene/SceneToy.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"

#include <cstring>

MW_REGISTER_CLASS(CSceneToy, CSceneMobil)

CSceneToy::CSceneToy() = default;

CSceneToy::~CSceneToy()
{
    m_Mechs.UninstallAll();
}

u32 CSceneToy::GameTimeNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a scheduler the time reads as 0, so a count started then begins at 0.
    return core ? *core->GetClock().GetTime() : 0;
}

u32 CSceneToy::StepTimeNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetStepTime() : 0;
}

void CSceneToy::OnLoaded()
{
    CSceneMobil::OnLoaded();
    CPlugSolid* solid = GetItem()->GetSolid();
    if (CPlugTree* tree = solid ? solid->GetTree() : nullptr)
        tree->UpdateBBox(true);
}

void CSceneToy::OnAddedToScene()
{
    CSceneMobil::OnAddedToScene();
    if (m_LifeTime != 0)
    {
        m_StartTime = GameTimeNow();
        if (!m_HasLifetimeCheck)
        {
            m_Mechs.AddFastCall(this, &CSceneToy::CheckLifetime, EMwScheme_Update);
            m_HasLifetimeCheck = true;
        }
    }
    m_Mechs.InstallAll();
}

void CSceneToy::OnRemovedFromScene()
{
    m_Mechs.UninstallAll();
    CSceneMobil::OnRemovedFromScene();
}

void CSceneToy::CheckLifetime()
{
    // A life time set back to 0 later leaves the check installed but idle.
    if (m_LifeTime != 0 && GameTimeNow() - m_StartTime >= m_LifeTime)
        Detach();
}

s32 CSceneToy::GetRemainingLifetime() const
{
    // Start 1000, life 5000, clock 4000 gives 2000; at clock 7000 the unsigned result wraps and
    // reads as -1000 once signed.
    return static_cast<s32>(m_StartTime + m_LifeTime - GameTimeNow());
}

void CSceneToy::ChangeText(const char* text, const GmVec2& size)
{
    CPlugSolid* solid = GetItem()->GetSolid();
    CPlugTree* tree = solid ? solid->GetTree() : nullptr;
    CPlugVisual* visual = tree ? tree->GetVisual() : nullptr;
    if (!visual || !visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        return;
    // A null text is passed on as a count of 0 with the null pointer.
    const u32 count = text ? static_cast<u32>(std::strlen(text)) : 0;
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    static_cast<CPlugVisualTextQuaded*>(visual)->SetText(count, text, size, white);
}
