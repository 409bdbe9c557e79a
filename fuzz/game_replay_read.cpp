// Fuzz target: a replay or a ghost read from outside bytes, then played. The
// first byte chooses the class (bit 0: ghost) and the form (bit 1: text); the
// rest is read as the class's chunks through a memory archive. What was read
// is then played for a few steps on a manual clock, with one recorded mobil
// (a point body in a 3D scene). Every read failure must be the archive's
// short-read exception, and playback must never read past the stream.
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "game/GameGhost.h"
#include "game/GameReplay.h"
#include "geometry/GmIso4.h"
#include "hms/HmsItem.h"
#include "platform/Clock.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include "FuzzScheduler.h"
#include "FuzzStream.h"

#include <cstddef>
#include <cstdint>

namespace
{
// The game's period table: every sampling and measuring scheme at 50 ms.
const SMwSchedulePeriod s_GamePeriods[6] = {{50, 1}, {50, 1}, {50, 1}, {100, 2}, {1000, 10}, {50, 1}};

void PlaySteps(CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    for (u32 ms : {0u, 50u, 20u, 30u, 120u, 400u, 50u, 5000u})
    {
        clock.StepMilliseconds(ms);
        core.Run();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    CMwClassInfo::InitAll();
    const bool ghost = (data[0] & 1) != 0;
    const bool text = (data[0] & 2) != 0;

    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwCmdBufferCore* core = FuzzStartScheduler();
    core->SetPeriods(s_GamePeriods);
    {
        CMwNodRef<CScene3d> scene = new CScene3d;
        CMwNodRef<CSceneMobil> mobil = new CSceneMobil;
        mobil->GetItem()->SetDynamicType(EHmsDynamicType_Point);
        scene->AddNewSector()->AddMobil(mobil.Get(), GmIso4Identity);

        CMwNodRef<CGameReplay> replay = new CGameReplay;
        CMwNodRef<CGameGhost> ghostNod = new CGameGhost;
        CMwNod& nod = ghost ? static_cast<CMwNod&>(*ghostNod) : *replay;
        CClassicBufferMemory* stream = FuzzStreamOf(data + 1, size - 1);
        {
            CSystemNodArchive archive;
            archive.OpenRead(stream);
            archive.SetText(text);
            try
            {
                nod.Archive(archive);
            }
            catch (const CClassicBufferException&)
            {
                // A class chunk that failed left nothing; one read before a
                // later failure is played as it stands.
            }
            archive.CloseRead();
        }
        delete stream;

        if (ghost)
        {
            ghostNod->SetObject(mobil.Get());
            ghostNod->StartPlayback(0, true);
        }
        else
        {
            replay->AddRecordedNod(mobil.Get());
            replay->StartPlayback();
        }
        PlaySteps(*core, clock);
        (void)replay->IsAtEnd();
        ghostNod->StopPlayback();
        replay->StopRecording();
        mobil->Detach();
    }
    core->SetPeriods(nullptr);
    CMwCmdBufferCore::DeleteInstance();
    return 0;
}
