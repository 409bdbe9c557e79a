#include "game/GameRecording.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "scene/SceneMobil.h"

void GameStopCommand(CMwNodRef<CMwCmdFastCall>& command)
{
    if (!command)
        return;
    command->Uninstall();
    command = nullptr;
}

u32 GameFrameTime()
{
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    return scheduler ? *scheduler->GetClock().GetTime() : 0;
}

u32 GameStepTime()
{
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    return scheduler ? *scheduler->GetClock().GetStepTime() : 0;
}

u32 GameSchemePeriodMs(u32 scheme)
{
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    const u32 period = scheduler ? scheduler->GetSchemePeriodMs(scheme) : 1;
    return period != 0 ? period : 1;
}

void GameLogOnce(bool& logged, const char* line)
{
    if (logged)
        return;
    logged = true;
    LogLine.Clear();
    LogLine << line << "\r\n";
    LogFlush();
}

void GameCheckBytes(CClassicArchive& ar, u64 bytes)
{
    const CClassicBuffer* buffer = ar.GetBuffer();
    if (bytes > (buffer ? buffer->GetRemaining() : 0))
        throw CClassicBufferException();
}

void GameCheckCount(CClassicArchive& ar, u64 count, u32 binarySize)
{
    GameCheckBytes(ar, count * (ar.IsText() ? 1u : binarySize));
}

void GameArchiveStream(CClassicArchive& ar, CClassicBufferMemory& stream)
{
    u32 size = stream.GetSize();
    ar.ArchiveNat32(&size);
    if (ar.IsWriting())
    {
        ar.ArchiveData(stream.GetData(), size);
        return;
    }
    GameCheckBytes(ar, size);
    stream.Clear();
    if (size > stream.GetCapacity() && !stream.Reserve(size))
        throw CClassicBufferException();
    stream.SetSize(size);
    ar.ArchiveData(stream.GetData(), size);
}

bool GameReadMobilState(CSceneMobil& mobil, CClassicBufferMemory& stream, u32 slot, u32 time)
{
    // A mobil whose first corpus has no body writes and reads no record.
    CHmsItem* item = mobil.GetItem();
    CHmsCorpus* corpus = item ? item->GetCorpus(0) : nullptr;
    if (corpus != nullptr && corpus->GetBody() != nullptr)
    {
        // The record is tried on a body of its own first: one that is cut,
        // carries unknown flags or values that are not finite is refused.
        const u32 start = stream.GetPosition();
        CHmsDynaBody probe;
        if (!probe.ReadState(stream, true))
            return false;
        stream.SetPosition(start);
    }
    // The body's own record, as CSceneMobil::WriteState wrote it (a mobil
    // reading a record of its own kind, as a boat does its network state,
    // would misread it).
    mobil.CSceneMobil::ReadState(stream, slot, time);
    return true;
}
