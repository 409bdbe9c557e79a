#include "regatta/Salvorin.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/net/OrqNetServerDesc.h"

namespace
{
CSalvorin* g_Salvorin = nullptr;

// The default colours of the class participants, by position.
constexpr GmColorRgba s_DefaultColors[CSalvorin::SetSize] = {
    {1, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 0, 1},          {0, 0, 1, 1},
    {0, 1, 0, 1}, {1, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 1, 1, 1}};
} // namespace

CSalvorin::CSalvorin()
{
    for (u32 c = 0; c < BoatClassCount; ++c)
    {
        for (u32 i = 0; i < SetSize; ++i)
        {
            m_ClassParticipants[c][i] = new COrqPlayerInfo;
            m_ClassParticipants[c][i]->m_Name.Format("Player %u", i + 1);
            m_ClassParticipants[c][i]->m_Color = s_DefaultColors[i];
            m_ChampionshipEntrants[c][i] = new COrqPlayerInfo;
        }
    }
    for (u32 i = 0; i < SetSize; ++i)
        m_MenuParticipants[i] = new COrqPlayerInfo;
    g_Salvorin = this;
}

CSalvorin::~CSalvorin()
{
    if (g_Salvorin == this)
        g_Salvorin = nullptr;
}

CSalvorin* CSalvorin::Get()
{
    return g_Salvorin;
}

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

void CSalvorin::OnPlayerInfoChanged(COrqPlayerInfo*) {}

void CSalvorin::SetupBindingsConfig(CInputBindingsConfig*) {}

void CSalvorin::BuildRaceParticipants() {}

u32 CSalvorin::GetBoatType() const
{
    return m_RaceDesc != nullptr ? m_RaceDesc->GetBoatType() : 0;
}

COrqPlayerInfo* CSalvorin::GetClassParticipant(u32 boatClass, u32 index) const
{
    return boatClass < BoatClassCount && index < SetSize ? m_ClassParticipants[boatClass][index].Get()
                                                         : nullptr;
}

COrqPlayerInfo* CSalvorin::GetMenuParticipant(u32 index) const
{
    return index < SetSize ? m_MenuParticipants[index].Get() : nullptr;
}

COrqPlayerInfo* CSalvorin::GetChampionshipEntrant(u32 boatClass, u32 index) const
{
    return boatClass < BoatClassCount && index < SetSize ? m_ChampionshipEntrants[boatClass][index].Get()
                                                         : nullptr;
}
