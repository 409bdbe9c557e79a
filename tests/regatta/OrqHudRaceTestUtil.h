// The race HUD panels that follow the race: the HUD fixture's player, boat
// and UI player, plus a regatta with a fleet course (start line from (50, 0)
// to (-50, 0), marks at (0, 400), (30, 600) and (-30, 800), the finishing
// line at z = 100), its starting gun, and a referee whose first competitor
// sails the HUD's boat; other boats are competitors without a boat, placed
// by hand.
#pragma once

#include "audio/PlugSound.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"

#include "game/GameMobil.h"
#include "hms/HmsZoneOverlay.h"

#include "OrqHudTestUtil.h"

#include <deque>

#include <string>
#include <vector>

// A grey quad named by a text kept for the program's life.
inline SHudQuad NamedQuad(const std::string& name, f32 x0, f32 y0, f32 x1, f32 y1)
{
    static std::deque<std::string> names;
    names.push_back(name);
    return {names.back().c_str(), x0, y0, x1, y1, {0.5f, 0.5f, 0.5f}};
}

class COrqHudRaceTest : public COrqHudTest
{
protected:
    ~COrqHudRaceTest() override
    {
        m_Referee.Reset();
        COrqReferee::SetCurrent(nullptr);
        m_Others.clear();
        m_Infos.clear();
        if (m_Game)
            m_Game->SetCurrentRegatta(nullptr);
        m_Regatta.Reset();
    }

    // The HUD over a race: the course, the gun, the referee (hull length
    // 10 m) and the local competitor.
    void StartRace()
    {
        NewHud();
        m_Regatta = new COrqRegatta;
        const struct
        {
            u32 m_Type, m_Side;
            f32 m_X, m_Z;
        } course[] = {
            {EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, 50.f, 0.f},
            {EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, -50.f, 0.f},
            {EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 400.f},
            {EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 30.f, 600.f},
            {EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, -30.f, 800.f},
            {EOrqCourseComponentType_End, EOrqCourseComponentSide_Left, 50.f, 100.f},
            {EOrqCourseComponentType_End, EOrqCourseComponentSide_Right, -50.f, 100.f},
        };
        for (const auto& c : course)
            AddComponent(c.m_Type, c.m_Side, c.m_X, c.m_Z);
        m_Gun = new CPlugSound;
        m_Regatta->SetGunSound(m_Gun.Get());
        m_Referee = new COrqReferee;
        m_Referee->SetRace(m_Regatta.Get(), &Game());
        m_Referee->m_HullLength = 10.f;
        m_Local = m_Referee->AddCompetitor(m_Player, 1);
        m_Player->SetName("Local");
    }

    COrqCourseComponent* AddComponent(u32 type, u32 side, f32 x, f32 z)
    {
        COrqCourseComponent* component = m_Regatta->AddCourseComponent();
        component->SetType(type);
        component->SetSide(side);
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        m_Regatta->FindOrAddCourseMobil(mobil.Get());
        CGameMobil* entry = m_Regatta->FindCourseMobil(mobil.Get());
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(x, 0.f, z);
        entry->m_SavedLocation = at;
        m_Regatta->AttachCourseMobil(mobil.Get(), component);
        return component;
    }

    // Another competitor (no boat) at (x, z), heading h.
    COrqCompetitor* AddOther(const char* name, f32 x = 0.f, f32 z = 0.f, f32 h = 0.f, u32 flag = 3)
    {
        CMwNodRef<COrqPlayer> player(new COrqPlayer);
        player->SetName(name);
        CMwNodRef<COrqPlayerInfo> info(new COrqPlayerInfo);
        info->m_Flag = flag;
        player->SetPlayerInfo(info.Get());
        m_Others.push_back(player);
        m_Infos.push_back(info);
        COrqCompetitor* competitor = m_Referee->AddCompetitor(player.Get(), 0);
        competitor->SetPosition(GmVec2{x, z});
        competitor->SetHeading(h);
        return competitor;
    }

    static COrqIncident* AddIncident(COrqCompetitor* competitor, u32 kind, u32 rule)
    {
        CMwNodRef<COrqIncident> incident(new COrqIncident(kind, 0, rule));
        competitor->AddIncident(incident.Get());
        return incident.Get();
    }

    // Whether the gun fired since the last call.
    bool GunFired()
    {
        const bool fired = m_Gun->GetPosition().x != Unfired;
        m_Gun->SetPosition(GmVec3{Unfired, 0.f, 0.f}, false);
        return fired;
    }

    // The emitted colour of an element's shader.
    static std::vector<f32> Emissive(const CPlugTree* tree)
    {
        const CPlugShader* shader = tree ? tree->GetShader() : nullptr;
        if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
            return {};
        const f32* v = static_cast<const CPlugShaderGeneric*>(shader)->GetColorBlock().m_Values;
        return {v[SPlugColorBlock::EmissiveRGB], v[SPlugColorBlock::EmissiveRGB + 1],
                v[SPlugColorBlock::EmissiveRGB + 2]};
    }
    static std::vector<f32> Emissive(const COrqUIBase* element)
    {
        return Emissive(element ? element->GetElementTree() : nullptr);
    }
    static std::vector<f32> Rgb(f32 r, f32 g, f32 b) { return {r, g, b}; }

    static bool Shown(const COrqUIBase* element)
    {
        return element && element->GetElementTree() && element->GetElementTree()->IsVisible();
    }

    static constexpr f32 Unfired = -12345.f;
    CMwNodRef<COrqRegatta> m_Regatta;
    CMwNodRef<CPlugSound> m_Gun;
    CMwNodRef<COrqReferee> m_Referee;
    COrqCompetitor* m_Local = nullptr;
    std::vector<CMwNodRef<COrqPlayer>> m_Others;
    std::vector<CMwNodRef<COrqPlayerInfo>> m_Infos; // the players do not hold theirs
};
