/*
 * Brings the engine stack up and down for headless use: StartUp selects the headless window
 * backend, builds the id name table and class infos, reuses or creates the engine table and the
 * command scheduler, then adds the engines and requires the system engine and its game data
 * folder. ShutDown undoes these steps and deletes the scheduler only when StartUp created it.
 */
#include "DataEngines.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/Window.h"
#include "plug/base/PlugFile.h"
#include "plug/solid/PlugSurface.h"
#include "regatta/GameSearchFolders.h"
#include "shell/EngineOrder.h"
#include "system/SystemEngine.h"

bool CDataEngines::StartUp()
{
    // A second StartUp answers true without redoing anything.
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
    // m_Up is set before the engines are added, so a failure further on still lets ShutDown tear
    // down what was made.
    m_Up = true;

    if (!AddEnginesInOrder(*m_EngineTable))
        return false;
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
