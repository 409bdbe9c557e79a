#include "regatta/Salvorin.h"

#include "foundation/cmd/MwCmdBufferCore.h"

CSalvorin::CSalvorin() = default;

CSalvorin::~CSalvorin() = default;

void CSalvorin::Start()
{
    CGameApp::Start();
    if (CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance())
    {
        scheduler->SetPeriods(g_MwGamePeriods);
        scheduler->StartTime(true);
    }
}

void CSalvorin::Exit()
{
    if (CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance())
        scheduler->SetPeriods(nullptr);
    CGameApp::Exit();
}
