// A scene access for the motion tests: nodes named as scene objects (a
// location, a box, a sector), mobils among them (each with its own
// millisecond time word and, when given, its item with its placements, its
// solid and its tree), paths (a straight line along +x from the origin, of
// a length, in a sector), seas (a height plane), model instances, scene
// lights (with their light description), walking characters (with their
// model tree), and a record of the sounds played
// at mobils, of the look-at requests and of the relative moves. Every other question answers
// nothing. Install it for the length of a test with
// CFakeMotionSceneAccessScope.
#pragma once

#include "anim/MotionSceneAccess.h"
#include "geometry/GmMat3.h"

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
    struct SLookAt
    {
        CMwNod* m_Object = nullptr;
        GmVec3 m_Position{};
        GmVec3 m_Target{};
    };
    struct SObject
    {
        bool m_IsMobil = false;
        u32* m_Time = nullptr;
        CMwNod* m_Solid = nullptr;
        CMwNod* m_Tree = nullptr;
        CMwNod* m_Item = nullptr;
        CMwNod* m_Sector = nullptr;
        // The item's placements; the first is the object's location.
        std::vector<GmIso4> m_Placements;
        bool m_HasBox = false;
        GmBox m_Box{};
    };
    struct SPath
    {
        f32 m_Length = 0.0f;
        CMwNod* m_Sector = nullptr;
    };
    struct SSea
    {
        f32 m_Height = 0.0f;
        f32 m_SlopeX = 0.0f; // height change per unit of x
        f32 m_SlopeZ = 0.0f; // and of z
    };

    // The node counts as a mobil running on the time word (owned by the test).
    void AddMobil(CMwNod* nod, u32* time)
    {
        SObject& object = m_Objects[nod];
        object.m_IsMobil = true;
        object.m_Time = time;
    }
    // The node counts as a scene object (not a mobil) at the location.
    void AddObject(CMwNod* nod, const GmIso4& location, CMwNod* sector)
    {
        SObject& object = m_Objects[nod];
        object.m_Placements.assign(1, location);
        object.m_Sector = sector;
    }
    // The mobil's solid (a node of the test's, not counted).
    void SetMobilSolid(CMwNod* mobil, CMwNod* solid) { m_Objects[mobil].m_Solid = solid; }
    void SetMobilTree(CMwNod* mobil, CMwNod* tree) { m_Objects[mobil].m_Tree = tree; }
    // The mobil's item (any node; not counted) and its placements; the first
    // placement is the mobil's location.
    void SetMobilItem(CMwNod* mobil, CMwNod* item, const std::vector<GmIso4>& placements, CMwNod* sector)
    {
        SObject& object = m_Objects[mobil];
        object.m_Item = item;
        object.m_Placements = placements;
        object.m_Sector = sector;
    }
    void SetBox(CMwNod* nod, const GmBox& box)
    {
        m_Objects[nod].m_HasBox = true;
        m_Objects[nod].m_Box = box;
    }
    SObject* FindObject(CMwNod* nod)
    {
        auto it = m_Objects.find(nod);
        return it == m_Objects.end() ? nullptr : &it->second;
    }
    // The node counts as a scene light with that description (not counted).
    void AddLight(CMwNod* nod, CMwNod* description) { m_Lights[nod] = description; }
    // The node counts as a path of that length (a straight line along +x).
    void AddPath(CMwNod* nod, f32 length, CMwNod* sector = nullptr) { m_Paths[nod] = {length, sector}; }
    // The node counts as a sea: height h + sx x + sz z.
    void AddSea(CMwNod* nod, f32 height, f32 slopeX = 0.0f, f32 slopeZ = 0.0f)
    {
        m_Seas[nod] = {height, slopeX, slopeZ};
    }
    void SetModelInstance(CMwNod* nod) { m_ModelInstances[nod] = true; }
    // The node counts as a walking character with that model tree (a node of
    // the test's, not counted; none too).
    void AddCharacter(CMwNod* nod, CMwNod* modelTree) { m_Characters[nod] = modelTree; }
    void RemoveCharacter(CMwNod* nod) { m_Characters.erase(nod); }

    std::vector<SPlayedSound> m_PlayedSounds;
    std::vector<SLookAt> m_LookAts;
    // How many relative moves reached a mobil's placements.
    u32 m_RelativeMoveCount = 0;

    CMwNod* GetSector(CMwNod* nod) override
    {
        SObject* object = FindObject(nod);
        return object ? object->m_Sector : nullptr;
    }
    const GmIso4* GetLocation(CMwNod* nod, CMwNod*) override
    {
        SObject* object = FindObject(nod);
        return object && !object->m_Placements.empty() ? &object->m_Placements[0] : nullptr;
    }
    bool SetLocation(CMwNod* nod, const GmIso4& location, CMwNod*) override
    {
        SObject* object = FindObject(nod);
        if (!object || object->m_Placements.empty())
            return false;
        object->m_Placements[0] = location;
        return true;
    }
    bool SetLocationLookAt(CMwNod* nod, const GmVec3& position, const GmVec3& target) override
    {
        if (!FindObject(nod))
            return false;
        m_LookAts.push_back({nod, position, target});
        return true;
    }
    bool GetBBox(CMwNod* nod, GmBox& out) override
    {
        SObject* object = FindObject(nod);
        if (!object || !object->m_HasBox)
            return false;
        out = object->m_Box;
        return true;
    }
    bool AddMotion(CMwNod*, CMwNod*, bool) override { return false; }

    bool IsMobil(CMwNod* nod) override
    {
        SObject* object = FindObject(nod);
        return object && object->m_IsMobil;
    }
    const u32* GetMobilTime(CMwNod* mobil) override
    {
        return IsMobil(mobil) ? FindObject(mobil)->m_Time : nullptr;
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
    // The first placement: rotation R (Rz Ry Rx), position about the pivot.
    bool RotateCorpus(CMwNod* mobil, CMwNod*, f32 ax, f32 ay, f32 az, const GmVec3* pivot) override
    {
        if (!IsMobil(mobil) || FindObject(mobil)->m_Placements.empty())
            return false;
        GmIso4& location = FindObject(mobil)->m_Placements[0];
        GmMat3 turn;
        turn.SetIdentity();
        turn.RotateX(ax);
        turn.RotateY(ay);
        turn.RotateZ(az);
        location.m_Rot.PostMultiply(turn);
        const GmVec3 p = pivot ? *pivot : GmVec3{0.0f, 0.0f, 0.0f};
        const GmVec3 d = location.m_Trans - p;
        const GmVec3 turned = {turn.GetRow(0).Dot(d), turn.GetRow(1).Dot(d), turn.GetRow(2).Dot(d)};
        location.m_Trans = turned + p;
        location.m_Rot.Orthonormalize();
        return true;
    }
    CMwNod* GetMobilItem(CMwNod* mobil) override
    {
        return IsMobil(mobil) ? FindObject(mobil)->m_Item : nullptr;
    }
    CMwNod* GetMobilSolid(CMwNod* mobil) override
    {
        return IsMobil(mobil) ? FindObject(mobil)->m_Solid : nullptr;
    }
    CMwNod* GetMobilTree(CMwNod* mobil) override
    {
        return IsMobil(mobil) ? FindObject(mobil)->m_Tree : nullptr;
    }
    bool ApplyRelativeLocation(CMwNod* mobil, const GmIso4& transform) override
    {
        if (!IsMobil(mobil) || !FindObject(mobil)->m_Item)
            return false;
        for (GmIso4& placement : FindObject(mobil)->m_Placements)
            placement.PostMultiply(transform);
        ++m_RelativeMoveCount;
        return true;
    }
    bool IsModelInstance(CMwNod* nod) override { return m_ModelInstances.count(nod) != 0; }

    bool IsSea(CMwNod* nod) override { return m_Seas.count(nod) != 0; }
    bool GetSeaHeight(CMwNod* nod, f32 x, f32 z, f32& height) override
    {
        auto it = m_Seas.find(nod);
        if (it == m_Seas.end())
            return false;
        height = it->second.m_Height + it->second.m_SlopeX * x + it->second.m_SlopeZ * z;
        return true;
    }

    bool IsPath(CMwNod* nod) override { return m_Paths.count(nod) != 0; }
    f32 GetPathLength(CMwNod* path) override
    {
        auto it = m_Paths.find(path);
        return it == m_Paths.end() ? 0.f : it->second.m_Length;
    }
    bool EvaluatePath(CMwNod* path, f32 distance, GmIso4& out, CMwNod*& sector, u32&) override
    {
        sector = nullptr;
        auto it = m_Paths.find(path);
        if (it == m_Paths.end())
            return false;
        out.SetIdentity();
        out.SetTranslation(distance, 0.0f, 0.0f);
        sector = it->second.m_Sector;
        return true;
    }

    // The one scene holds every path and object of the access.
    CMwNod* FindScenePath(CMwNod* object, const MwId& id) override
    {
        if (!FindObject(object) || id.IsUnassigned())
            return nullptr;
        for (auto& [nod, path] : m_Paths)
            if (nod->GetMwIdPtr() && *nod->GetMwIdPtr() == id)
                return nod;
        return nullptr;
    }
    CMwNod* FindSceneObject(CMwNod* object, const MwId& id) override
    {
        if (!FindObject(object) || id.IsUnassigned())
            return nullptr;
        for (auto& [nod, found] : m_Objects)
            if (nod->GetMwIdPtr() && *nod->GetMwIdPtr() == id)
                return nod;
        return nullptr;
    }

    CMwNod* GetLightDescription(CMwNod* light) override
    {
        auto it = m_Lights.find(light);
        return it == m_Lights.end() ? nullptr : it->second;
    }

    bool GetCharacterTree(CMwNod* nod, CMwNod*& modelTree) override
    {
        auto it = m_Characters.find(nod);
        modelTree = it == m_Characters.end() ? nullptr : it->second;
        return it != m_Characters.end();
    }

private:
    std::map<CMwNod*, SObject> m_Objects;
    std::map<CMwNod*, SPath> m_Paths;
    std::map<CMwNod*, SSea> m_Seas;
    std::map<CMwNod*, bool> m_ModelInstances;
    std::map<CMwNod*, CMwNod*> m_Lights;
    std::map<CMwNod*, CMwNod*> m_Characters;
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
