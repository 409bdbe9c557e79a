// Helpers of the second racing mode's tests: an application on the manual
// clock with players made by hand (a land yacht in a 3D scene, a control
// with its HUD scene, a pilot state each), a small font and HUD solid, and
// the seeds of the game-mode chunk fuzz target.
#pragma once

#include "../../foundation/FuzzSeed.h"
#include "../../scene/SceneTestUtil.h"
#include "SalvorinPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GamePlayer.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinPilotState.h"
#include "game/modes/GalevinTestPort.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/toys/SceneToySandYacht.h"
#include "system/SystemEngine.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A bitmap font with a glyph for every printable character.
inline CMwNodRef<CPlugFontBitmap> NewGalevinTestFont()
{
    CMwNodRef<CPlugFontBitmap> font(new CPlugFontBitmap);
    font->SetMetrics(32, 24);
    std::vector<SPlugGlyph> glyphs;
    for (u32 code = 32; code < 127; ++code)
        glyphs.push_back(SPlugGlyph{static_cast<u8>(code), {}, 0.f, 0.f, 1.f, 1.f, 20});
    font->SetGlyphs(glyphs.data(), static_cast<u32>(glyphs.size()));
    return font;
}

// A solid with an empty tree.
inline CMwNodRef<CPlugSolid> NewGalevinTestSolid()
{
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(new CPlugTree); // the solid owns its tree
    return solid;
}

// The index of the class in the game-mode chunk target's list, read from
// its source (other modes append their classes there).
inline s32 GameModeChunkIndex(const char* classIdName)
{
    std::ifstream file(std::string(SALVORIN_TEST_DATA) + "/../../fuzz/game_mode_chunks.cpp");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string head = "s_ModeClasses[] = {";
    const size_t begin = text.find(head);
    const size_t end = text.find("};", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return -1;
    std::stringstream list(text.substr(begin + head.size(), end - begin - head.size()));
    std::string item;
    for (s32 index = 0; std::getline(list, item, ','); ++index)
        if (item.find(classIdName) != std::string::npos)
            return index;
    return -1;
}

// A seed of the game-mode chunk target: the class's index, then the file.
inline void WriteGameModeSeed(const char* name, const char* classIdName, const std::vector<u8>& knv)
{
    const s32 index = GameModeChunkIndex(classIdName);
    EXPECT_GE(index, 0) << classIdName;
    if (index >= 0)
        WriteFuzzSeed(name, knv.data(), knv.size(), std::string(1, static_cast<char>(index)));
}

// The application with hand-made players; the HUD scenes are emptied
// before the application goes, so that no HUD toy outlives its watcher.
class CGalevinFixture : public CSceneFixture
{
protected:
    CGalevinFixture() : m_Game(WithTestGalevinPort(new CGalevin)) { m_Game->m_PlayerCount = 0; }
    ~CGalevinFixture() override { ReleaseGame(); }

    // The HUD toys, the players, then the application let go.
    void ReleaseGame()
    {
        if (!m_Game)
            return;
        for (CScene2d* hud : m_Huds)
            hud->RemoveAllMobils();
        m_Huds.clear();
        m_Game->RemoveAllPlayers();
        m_Game.Reset();
    }

    // A player (its yacht at the location in the fixture's sector, or in no
    // scene, or none), a control with a HUD scene when asked, and its pilot
    // state (pilot 0); the player count follows.
    u32 AddPilot(bool withYacht = true, bool withControl = true, const GmIso4* at = nullptr)
    {
        const CMwNodRef<CGamePlayer> player(new CGamePlayer);
        if (withYacht)
        {
            const CMwNodRef<CSceneToySandYacht> yacht(new CSceneToySandYacht);
            yacht->SetupWheels(false);
            if (at)
                m_Sector->AddMobil(yacht.Get(), *at);
            MwStoreRef(player->m_Mobil, yacht.Get());
        }
        if (withControl)
        {
            const CMwNodRef<CGalevinControlPlayer> control(new CGalevinControlPlayer);
            const CMwNodRef<CScene2d> hud(new CScene2d);
            hud->CreateSector(-1.f, -1.f, 1.f, 1.f);
            control->SetHudScene(hud.Get());
            player->SetControl(control.Get());
            m_Huds.push_back(hud.Get());
        }
        const u32 index = m_Game->AddPlayer(player.Get());
        m_Game->AddPilotState().Reset(0, nullptr);
        m_Game->m_PlayerCount = m_Game->GetPlayerCount();
        return index;
    }

    CSceneToySandYacht* Yacht(u32 i) const { return m_Game->GetYacht(i); }
    CGalevinPilotState& State(u32 i) const { return *m_Game->GetPilotState(i); }
    CScene2d* Hud(u32 i) const { return m_Game->GetHudScene(i); }
    // The font, the six HUD solids.
    void GiveHudMedia()
    {
        m_Game->SetFont(m_Font.Get());
        for (u32 i = 0; i < CGalevin::HudSolid_Count; ++i)
        {
            m_Solids.push_back(NewGalevinTestSolid());
            m_Game->SetHudSolid(i, m_Solids.back().Get());
        }
    }
    // The wheels' contacts: front, left, right.
    void SetWheels(u32 i, bool front, bool left, bool right)
    {
        Yacht(i)->GetWheel(0).m_IsContact = front ? 1 : 0;
        Yacht(i)->GetWheel(1).m_IsContact = left ? 1 : 0;
        Yacht(i)->GetWheel(2).m_IsContact = right ? 1 : 0;
    }

    CSystemEngine m_System;
    CMwNodRef<CPlugFontBitmap> m_Font = NewGalevinTestFont();
    std::vector<CMwNodRef<CPlugSolid>> m_Solids;
    std::vector<CScene2d*> m_Huds; // held by the controls
    CMwNodRef<CGalevin> m_Game;
};
