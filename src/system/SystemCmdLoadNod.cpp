/*
 * Implements the script expression whose value is a node read from a file under the game-data
 * folder. Run gets the engine's game-data folder, checks the script's file name against it, and
 * loads through a node archive. A loaded node goes to the main block, which keeps it alive. Any
 * failure leaves the value null and logs a warning that includes the name.
 */
#include "system/SystemCmdLoadNod.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "system/SystemCmdScript.h"
#include "system/SystemEngine.h"
#include "system/SystemFileSystem.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSystemCmdLoadNod, CMwCmdExpClass)

u32 CSystemCmdLoadNod::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdExpClass::ArchiveChunk(ar, chunkId);
    ar.ArchiveString(&m_FileName);
    return 0;
}

void CSystemCmdLoadNod::Run()
{
    // Cleared first, so a failed run never returns the node from an earlier run.
    m_Value = nullptr;
    CSystemEngine* engine = GetSystemEngine();
    // With no engine or no game-data folder, nothing is loaded and the warning below is logged.
    CSystemFids* gameData = engine ? engine->GetGameDataFolder() : nullptr;
    bool loaded = false;
    // The name comes from the script: it stays below the game-data folder.
    if (gameData && IsValidDataName(m_FileName.GetText()))
    {
        CSystemNodArchive archive(engine);
        // The archive is given this expression's expected class id before loading.
        archive.SetExpectedClassId(m_ExpectedClassId);
        loaded = archive.LoadFromFile(m_FileName.GetText(), m_Value, gameData,
                                      CSystemNodArchive::LoadFlags_Load, 1);
    }
    if (loaded)
    {
        SystemScriptKeepNod(this, m_Value);
        return;
    }
    // This is reached for every failure: no folder, a refused name, or a failed load.
    LogLine.Clear();
    LogLine.AppendFormat("Script Warning : Unable to load nod \"%s\"\r\n", m_FileName.GetText());
    LogFlush();
}
