#include "DataEngines.h"

#include "anim/FuncEngine.h"
#include "anim/MotionEngine.h"
#include "audio/AudioEngine.h"
#include "control/ControlEngine.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "game/GameEngine.h"
#include "hms/HmsEngine.h"
#include "net/NetEngine.h"
#include "platform/Window.h"
#include "plug/base/PlugEngine.h"
#include "plug/base/PlugFile.h"
#include "plug/solid/PlugSurface.h"
#include "regatta/GameSearchFolders.h"
#include "regatta/OrqEngine.h"
#include "scene/SceneEngine.h"
#include "shell/InputEngineSlot.h"
#include "system/SystemEngine.h"
#include "vision/VisionEngine.h"

namespace
{
constexpr u32 InputEngineId = 0x13000000;

template <class T>
CMwEngine* MakeEngine()
{
    return new T;
}

struct SEngineSlot
{
    u32 m_EngineId;
    CMwEngine* (*m_Make)();
};

// The game's start-up order of the engines.
constexpr SEngineSlot s_EngineOrder[] = {
    {CMwFoundationEngine::EngineId, &MakeEngine<CMwFoundationEngine>},
    {CPlugEngine::EngineId, &MakeEngine<CPlugEngine>},
    {CSystemEngine::EngineId, &MakeEngine<CSystemEngine>},
    {CAudioEngine::EngineId, &MakeEngine<CAudioEngine>},
    {CVisionEngine::EngineId, &MakeEngine<CVisionEngine>},
    {CMotionEngine::EngineId, &MakeEngine<CMotionEngine>},
    {CFuncEngine::EngineId, &MakeEngine<CFuncEngine>},
    {CHmsEngine::EngineId, &MakeEngine<CHmsEngine>},
    {CSceneEngine::EngineId, &MakeEngine<CSceneEngine>},
    {CGameEngine::EngineId, &MakeEngine<CGameEngine>},
    {InputEngineId, &CreateInputEngine},
    {CControlEngine::EngineId, &MakeEngine<CControlEngine>},
    {CNetEngine::EngineId, &MakeEngine<CNetEngine>},
    {COrqEngine::EngineId, &MakeEngine<COrqEngine>},
};
} // namespace

bool CDataEngines::StartUp()
{
    if (m_Up)
        return true;
    // Never a window: the headless backends serve whatever asks.
    PlatformSelectWindowBackend(EPlatformWindowBackend::Headless);
    CreateMwIdNameTable();
    CMwClassInfo::InitAll();
    m_EngineTable = CMwEngineTable::GetGlobal() ? CMwEngineTable::GetGlobal() : new CMwEngineTable;
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    if (scheduler == nullptr)
    {
        scheduler = CMwCmdBufferCore::CreateInstance();
        m_MadeScheduler = true;
    }
    scheduler->CreateBuffers();
    m_Up = true;

    for (const SEngineSlot& slot : s_EngineOrder)
    {
        if (m_EngineTable->GetEngine(slot.m_EngineId >> 24) != nullptr)
            continue;
        CMwEngine* engine = slot.m_Make();
        if (engine == nullptr)
            return false;
        engine->SetEngineId(slot.m_EngineId);
        engine->AllocInstanceLists();
        m_EngineTable->AddEngine(slot.m_EngineId, engine);
    }
    CPlugFile::InstallFileClassHook();
    CPlugSurface::InitPairTables();

    CSystemEngine* system = MwGetGlobalEngine<CSystemEngine>();
    if (system == nullptr || system->GetGameDataFolder() == nullptr)
        return false;
    RegisterGameSearchFolders("");
    return true;
}

void CDataEngines::ShutDown()
{
    if (!m_Up)
        return;
    m_Up = false;
    if (m_EngineTable)
        m_EngineTable->ShutdownAll();
    m_EngineTable = nullptr;
    DeleteMwIdNameTable();
    if (m_MadeScheduler)
        CMwCmdBufferCore::DeleteInstance();
    m_MadeScheduler = false;
    PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
}
