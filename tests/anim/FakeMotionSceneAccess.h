// A scene access for the motion tests: nodes named as mobils (each with its
// own millisecond time word and, when given, its solid), paths (with a
// length) and scene lights (with their light description), and a record of
// the sounds played at mobils. Every other question answers nothing. Install it
// for the length of a test with CFakeMotionSceneAccessScope.
#pragma once

#include "anim/MotionSceneAccess.h"

#include <map>
#include <vector>

class CFakeMotionSceneAccess : public CMotionSceneAccess
{
public:
    struct SPlayedSound
    {
        CMwNod* m_Mobil = nullptr;
        CMwNod* m_Sound = nullptr;
        bool m_HasOffset = false;
        GmVec3 m_Offset{};
    };

    // The node counts as a mobil running on the time word (owned by the test).
    void AddMobil(CMwNod* nod, u32* time) { m_Mobils[nod] = time; }
    // The mobil's solid (a node of the test's, not counted).
    void SetMobilSolid(CMwNod* mobil, CMwNod* solid) { m_Solids[mobil] = solid; }
    // The node counts as a scene light with that description (not counted).
    void AddLight(CMwNod* nod, CMwNod* description) { m_Lights[nod] = description; }
    // The node counts as a path of that length.
    void AddPath(CMwNod* nod, f32 length) { m_Paths[nod] = length; }

    std::vector<SPlayedSound> m_PlayedSounds;

    CMwNod* GetSector(CMwNod*) override { return nullptr; }
    const GmIso4* GetLocation(CMwNod*, CMwNod*) override { return nullptr; }
    bool SetLocation(CMwNod*, const GmIso4&, CMwNod*) override { return false; }
    bool SetLocationLookAt(CMwNod*, const GmVec3&, const GmVec3&) override { return false; }
    bool GetBBox(CMwNod*, GmBox&) override { return false; }
    bool AddMotion(CMwNod*, CMwNod*, bool) override { return false; }

    bool IsMobil(CMwNod* nod) override { return m_Mobils.count(nod) != 0; }
    const u32* GetMobilTime(CMwNod* mobil) override
    {
        auto it = m_Mobils.find(mobil);
        return it == m_Mobils.end() ? nullptr : it->second;
    }
    bool PlaySoundAt(CMwNod* mobil, CMwNod* sound, const GmVec3* offset) override
    {
        if (!IsMobil(mobil))
            return false;
        SPlayedSound played;
        played.m_Mobil = mobil;
        played.m_Sound = sound;
        played.m_HasOffset = offset != nullptr;
        if (offset != nullptr)
            played.m_Offset = *offset;
        m_PlayedSounds.push_back(played);
        return true;
    }
    bool RotateCorpus(CMwNod*, CMwNod*, f32, f32, f32, const GmVec3*) override { return false; }
    CMwNod* GetMobilItem(CMwNod*) override { return nullptr; }
    CMwNod* GetMobilSolid(CMwNod* mobil) override
    {
        auto it = m_Solids.find(mobil);
        return it == m_Solids.end() || !IsMobil(mobil) ? nullptr : it->second;
    }
    CMwNod* GetMobilTree(CMwNod*) override { return nullptr; }

    bool IsPath(CMwNod* nod) override { return m_Paths.count(nod) != 0; }
    f32 GetPathLength(CMwNod* path) override
    {
        auto it = m_Paths.find(path);
        return it == m_Paths.end() ? 0.f : it->second;
    }
    bool EvaluatePath(CMwNod*, f32, GmIso4&, CMwNod*&, u32&) override { return false; }

    CMwNod* FindScenePath(CMwNod*, const MwId&) override { return nullptr; }
    CMwNod* FindSceneObject(CMwNod*, const MwId&) override { return nullptr; }

    CMwNod* GetLightDescription(CMwNod* light) override
    {
        auto it = m_Lights.find(light);
        return it == m_Lights.end() ? nullptr : it->second;
    }

private:
    std::map<CMwNod*, u32*> m_Mobils;
    std::map<CMwNod*, f32> m_Paths;
    std::map<CMwNod*, CMwNod*> m_Solids;
    std::map<CMwNod*, CMwNod*> m_Lights;
};

// Installs the access for its lifetime and removes it after.
class CFakeMotionSceneAccessScope
{
public:
    explicit CFakeMotionSceneAccessScope(CFakeMotionSceneAccess& access) { SetMotionSceneAccess(&access); }
    ~CFakeMotionSceneAccessScope() { SetMotionSceneAccess(nullptr); }
    CFakeMotionSceneAccessScope(const CFakeMotionSceneAccessScope&) = delete;
    CFakeMotionSceneAccessScope& operator=(const CFakeMotionSceneAccessScope&) = delete;
};
