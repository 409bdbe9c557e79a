// Helpers of the brawler's tests: fighters made by hand from character toys
// whose active manager has a "Move" group with the brawler's animations,
// placed in the scene fixture's sector, in an application that is not
// started (no window), and a stage over the fixture's scene.
#pragma once

#include "../../foundation/LogCapture.h"
#include "../../scene/SceneTestUtil.h"
#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncManagerCharacter.h"
#include "foundation/base/MwRandom.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "game/modes/GameVorkadelStage.h"
#include "plug/func/MotionGroupPlayers.h"
#include "scene/toys/SceneToyCharacter.h"
#include "system/SystemEngine.h"

#include <cmath>
#include <vector>

// A character whose only manager has the group "Move" with the players of
// the names given.
inline CMwNodRef<CSceneToyCharacter> NewVorkadelCharacter(std::initializer_list<const char*> names)
{
    CMwNodRef<CSceneToyCharacter> character(new CSceneToyCharacter);
    CMwNodRef<CFuncManagerCharacter> func(new CFuncManagerCharacter);
    CFuncGroup* move = new CFuncGroup;
    *move->GetMwIdPtr() = MwId::CreateFromName("Move");
    for (const char* name : names)
    {
        CFuncGroupElem* elem = new CFuncGroupElem;
        *elem->GetMwIdPtr() = MwId::CreateFromName(name);
        move->AddFuncGroupElem(elem);
    }
    func->AddFuncGroup(move);
    EXPECT_NE(character->AddManager(func.Get()), nullptr);
    return character;
}

inline CMwNodRef<CSceneToyCharacter> NewVorkadelCharacter()
{
    return NewVorkadelCharacter({"Run", "Walk", "WalkBack", "Idle", "SlashUp", "SlashRight", "Hit", "Death"});
}

// A location facing +z at the place, turned by yaw radians about y.
inline GmIso4 VorkadelAt(f32 x, f32 y, f32 z, f32 yaw = 0.f)
{
    GmIso4 at = GmIso4Identity;
    at.m_Rot.RotateY(yaw);
    at.m_Trans = {x, y, z};
    return at;
}

class CVorkadelFixture : public CSceneFixture
{
protected:
    CVorkadelFixture() : m_Game(new CGameVorkadel) { GetMwRandom().Seed(1234); }
    ~CVorkadelFixture() override
    {
        for (CGameVorkadelPlayer* player : m_Fighters)
        {
            player->StopStep();
            if (player->GetMobil() && player->GetMobil()->GetSector())
                player->GetMobil()->Detach();
        }
        m_Game->RemoveAllPlayers();
    }

    // A fighter with its character at the place, set up with the game; its
    // step command is uninstalled (the tests call Step themselves).
    CGameVorkadelPlayer* Fighter(const char* name, u32 side, const GmIso4& at, bool keepStep = false)
    {
        CMwNodRef<CSceneToyCharacter> character = NewVorkadelCharacter();
        return Place(character.Get(), name, side, at, keepStep);
    }

    CGameVorkadelPlayer* Place(CSceneToyCharacter* character, const char* name, u32 side, const GmIso4& at,
                               bool keepStep = false)
    {
        *character->GetMwIdPtr() = MwId::CreateFromName(name);
        m_Sector->AddMobil(character, at);
        CMwNodRef<CGameVorkadelPlayer> player(new CGameVorkadelPlayer);
        MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(character));
        player->SetName(name);
        player->m_Side = side;
        player->m_Damage = 2.f;
        player->m_Range = 1.5f;
        m_Game->AddPlayer(player.Get());
        player->Setup(m_Game.Get());
        if (!keepStep)
            player->GetStepCommand()->Uninstall();
        m_Fighters.push_back(player.Get());
        return player.Get();
    }

    // Moves the game clock on by ms and runs the fighter's step once.
    void StepFor(CGameVorkadelPlayer* player, u32 ms)
    {
        Frame(ms);
        player->Step();
    }

    // Node copies and engine files go through the system engine.
    CSystemEngine m_System;
    CMwNodRef<CGameVorkadel> m_Game;
    std::vector<CGameVorkadelPlayer*> m_Fighters;
};
