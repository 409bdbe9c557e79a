// Helpers of the land-yacht mode's network session tests: a host and two
// guests (three applications of the mode in one process) on 127.0.0.1 (the
// session query aimed there, the broadcast target and the local address
// pinned there), their network steps run by hand beside the scheduler's
// frames, scripted guests (plain engine clients speaking the mode's forms)
// and hand-made state records.
#pragma once

#include "../../net/NetLoopbackPin.h"
#include "../../regatta/OrqNetTestUtil.h"
#include "GalevinAppTestUtil.h"
#include "game/modes/GalevinNetClient.h"
#include "game/modes/GalevinNetServer.h"
#include "game/modes/GalevinTestPort.h"
#include "game/modes/NetFormGalevinAdmin.h"
#include "game/modes/NetFormGalevinGameState.h"
#include "hms/HmsItem.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// One hand-made record: the index, then a bare land yacht's state (no body:
// u8 form 0, f32 speed, u8 wheel count 0). cut drops bytes from its end.
inline void GalevinAddRecord(CNetFormGalevinGameState& form, u32 index, f32 speed, u32 cut = 0)
{
    u8 bytes[10];
    std::memcpy(bytes, &index, 4);
    bytes[4] = 0;
    std::memcpy(bytes + 5, &speed, 4);
    bytes[9] = 0;
    form.m_Records.Write(bytes, 10 - cut);
}

inline CMwNodRef<CNetFormGalevinGameState> GalevinStateForm(u32 gameTime)
{
    CMwNodRef<CNetFormGalevinGameState> form(new CNetFormGalevinGameState);
    form->m_GameTime = gameTime;
    return form;
}

// The records of a state form as (index, speed) pairs; hand-made records only.
inline std::vector<std::pair<u32, f32>> GalevinRecordsOf(const CNetFormGalevinGameState& form)
{
    std::vector<std::pair<u32, f32>> out;
    const u8* data = form.m_Records.GetData();
    for (u32 at = 0; at + 10 <= form.m_Records.GetSize(); at += 10)
    {
        u32 index = 0;
        f32 speed = 0.f;
        std::memcpy(&index, data + at, 4);
        std::memcpy(&speed, data + at + 5, 4);
        out.emplace_back(index, speed);
    }
    return out;
}

// A plain engine client that speaks the mode's forms and keeps what it gets.
class CGalevinScriptedGuest : public COrqScriptedGuest
{
public:
    CGalevinScriptedGuest() : COrqScriptedGuest("", CGalevin::ApplicationName, CGalevin::VersionText) {}
    void Admin(u8 kind, u32 value = 0, u32 number = 0)
    {
        CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin(kind, number, value));
        SendForm(*form);
    }
    std::vector<CNetFormGalevinAdmin*> Admins(u8 kind) const
    {
        std::vector<CNetFormGalevinAdmin*> out;
        for (CNetFormGalevinAdmin* form : Forms<CNetFormGalevinAdmin>())
            if (form->m_Kind == kind)
                out.push_back(form);
        return out;
    }
    std::vector<CNetFormGalevinGameState*> States() const { return Forms<CNetFormGalevinGameState>(); }
};

class CGalevinNetFixture : public CGalevinAppFixture
{
protected:
    CGalevinNetFixture()
    {
        NetTestPinLoopback();
        m_Port = SalvorinFreeTestPort();
        Configure(*m_Game);
        m_Game->ShowMenu();
        m_Game->SetRace(CMwNodRef<CGalevinRace>(NewRace(ThreeStarts())).Get());
    }
    ~CGalevinNetFixture() override
    {
        m_Scripted.clear();
        for (CMwNodRef<CGalevin>& guest : m_Guests)
        {
            guest->DeleteSession();
            guest->SetRace(nullptr);
            guest->RemoveAllPlayers();
        }
        m_Guests.clear();
        m_Game->DeleteSession();
        NetTestUnpinLoopback();
    }

    static std::vector<GmIso4> ThreeStarts()
    {
        return {GalevinAt(0, 0, 0), GalevinAt(10, 0, 0), GalevinAt(20, 0, 0)};
    }

    void Configure(CGalevin& app)
    {
        app.m_NetConfig = CGalevin::MakeDefaultNetConfig();
        app.m_NetConfig.m_ServerTcpPort = m_Port;
        app.m_NetConfig.m_ServerUdpPort = m_Port;
        app.m_SessionQueryTarget = PlatformLoopbackAddress;
    }

    // A guest application of the mode, started, with a race of its own.
    CGalevin& NewGuest()
    {
        CMwNodRef<CGalevin> guest(WithTestGalevinPort(new CGalevin));
        guest->Init(nullptr, nullptr);
        guest->ShowMenu();
        Configure(*guest);
        guest->SetRace(CMwNodRef<CGalevinRace>(NewRace(ThreeStarts())).Get());
        m_Guests.push_back(guest);
        return *guest;
    }

    std::vector<CGalevin*> Apps()
    {
        std::vector<CGalevin*> apps{m_Game.Get()};
        for (CMwNodRef<CGalevin>& guest : m_Guests)
            apps.push_back(guest.Get());
        return apps;
    }

    // One 50 ms frame, then each session's network step and state sending.
    void Step(u32 ms = 50)
    {
        Frame(ms);
        for (CGalevin* app : Apps())
            if (app->GetHostSession() != nullptr || app->GetGuestSession() != nullptr)
                app->StepNetSession();
        for (CGalevin* app : Apps())
            if (app->GetHostSession() != nullptr || app->GetGuestSession() != nullptr)
                app->SendNetStates();
        for (CMwNodRef<CGalevinScriptedGuest>& guest : m_Scripted)
            guest->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool RunUntil(const std::function<bool()>& done, u32 steps = 400)
    {
        for (u32 i = 0; i < steps; ++i)
        {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    // Steps for a while of real time (small forms may wait before they leave).
    void Settle(u32 realMs = 200)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < end)
            Step();
    }

    // The host's session, started.
    void Host()
    {
        m_Game->ToggleServer();
        ASSERT_NE(m_Game->GetHostSession(), nullptr);
    }
    // A guest application that has found the host, joined and said hello.
    CGalevin& Join()
    {
        CGalevin& guest = NewGuest();
        guest.ToggleClient();
        EXPECT_NE(guest.GetGuestSession(), nullptr);
        const u32 slots = m_Game->GetHostSession()->GetClientCount();
        EXPECT_TRUE(RunUntil(
            [&]
            {
                return guest.GetGuestSession() != nullptr && guest.GetGuestSession()->IsConnected() &&
                       m_Game->GetHostSession()->GetClientCount() > slots &&
                       CGalevinNetServer::GetData(m_Game->GetHostSession()->GetClient(slots))->m_Hello;
            }));
        Settle();
        return guest;
    }
    // A scripted guest joined to the host, hello sent when asked.
    CGalevinScriptedGuest& JoinScripted(bool hello = true)
    {
        CMwNodRef<CGalevinScriptedGuest> guest(new CGalevinScriptedGuest);
        CNetConfig config = CGalevin::MakeDefaultNetConfig();
        config.m_ServerTcpPort = m_Port;
        config.m_ServerUdpPort = m_Port;
        EXPECT_TRUE(guest->Start(config));
        m_Scripted.push_back(guest);
        CGalevinScriptedGuest& made = *guest;
        const u32 slots = m_Game->GetHostSession()->GetClientCount();
        EXPECT_TRUE(made.Connect(m_Game->GetHostSession()->GetServerInfo()));
        EXPECT_TRUE(
            RunUntil([&] { return made.m_Connected && m_Game->GetHostSession()->GetClientCount() > slots; }));
        if (hello)
        {
            made.Admin(CNetFormGalevinAdmin::Kind_Hello);
            Settle();
        }
        return made;
    }

    // What the menu does on Select on the pilot page (this computer may select).
    static void PressSelectPilot(CGalevin& app)
    {
        if (!app.m_MaySelect)
            return;
        app.ConfirmPilot();
        app.NetConfirmPilot();
        if (app.m_GameKind == GalevinGame_Host)
            app.m_MaySelect = 0;
    }
    // What the menu does on a move to a pilot slot.
    static void MoveSelection(CGalevin& app, u32 index)
    {
        if (app.m_MaySelect)
            app.SelectMenuItem(index, true);
    }
    // What the host's menu does on Select on the race page.
    static void PressSelectRace(CGalevin& app)
    {
        app.BuildSessionPage(CGalevin::MenuPage_Loading);
        app.m_LoadingStarted = 0;
        app.StartNetworkLoading();
    }

    u16 m_Port = 0;
    std::vector<CMwNodRef<CGalevin>> m_Guests;
    std::vector<CMwNodRef<CGalevinScriptedGuest>> m_Scripted;
};
