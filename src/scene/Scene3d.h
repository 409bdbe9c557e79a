// CScene3d: the 3D world. Its sectors (each with its zone), the lights,
// sound sources, locations, fields, gates and paths placed in them, the
// ambient traffic's graph and paths, the moods, a screen effect and the
// settings of its cameras. From construction to destruction it runs one
// command of its own, every 50 ms (timed buffer 139): the gates update their
// portals and every sector's zone moves the items that crossed a portal.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdContainer.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "scene/Scene.h"

class CSceneFx;
class CSceneGate;
class CSceneMoods;
class CScenePath;
class CSceneObject;
class CSceneSector;
class CSceneTrafficGraph;
class CSceneTrafficPath;

class CCrystalLink;
class CPlugSolid;
class CScene3d : public CScene
{
    MW_DECLARE_CLASS(CScene3d, 0x0A003000)
    MW_DECLARE_MEMBERS();
    // Chunks (after those of CScene): ClassId sectors, + 1 gates, + 4 the
    // placed locations, + 5 paths, + 7 the reference location, + 8 fields,
    // + 9 sound sources, + 0xB moods, + 0xC the sector counter, + 0xE links
    // between crystal elements (read from old files), + 0xF traffic, + 0x10
    // camera far distance and clear colour, + 0x11 the screen effect. The
    // others are read and carry nothing.
    MW_CHUNK_LIST(CScene, {ClassId, MwChunk_ReadWrite}, {ClassId + 0x1, MwChunk_ReadWrite},
                  {ClassId + 0x2, MwChunk_Read}, {ClassId + 0x3, MwChunk_Read},
                  {ClassId + 0x4, MwChunk_ReadWrite}, {ClassId + 0x5, MwChunk_ReadWrite},
                  {ClassId + 0x6, MwChunk_Read}, {ClassId + 0x7, MwChunk_ReadWrite},
                  {ClassId + 0x8, MwChunk_ReadWrite}, {ClassId + 0x9, MwChunk_ReadWrite},
                  {ClassId + 0xA, MwChunk_Read}, {ClassId + 0xB, MwChunk_ReadWrite},
                  {ClassId + 0xC, MwChunk_ReadWrite}, {ClassId + 0xD, MwChunk_Read},
                  {ClassId + 0xE, MwChunk_ReadWrite}, {ClassId + 0xF, MwChunk_ReadWrite},
                  {ClassId + 0x10, MwChunk_ReadWrite}, {ClassId + 0x11, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Sectors = ClassId,
        Member_Lights = ClassId + 0x1,
        Member_Gates = ClassId + 0x2,
        Member_Locations = ClassId + 0x3,
        Member_Paths = ClassId + 0x4,
        Member_Sounds = ClassId + 0x5,
        Member_Fields = ClassId + 0x6,
        Member_TrafficGraph = ClassId + 0x7,
        Member_TrafficPaths = ClassId + 0x8,
        Member_CameraFarZ = ClassId + 0x9,
        Member_CameraClearColor = ClassId + 0xA,
        Member_SceneFx = ClassId + 0xB,
        // AddSector's flag: give the sector an ambient light.
        SectorFlag_AmbientLight = 0x1,
        // The version word the paths and traffic chunks begin with.
        ListChunkVersion = 10,
    };
    CScene3d();
    // The traffic goes, the command is uninstalled; gates, sectors, lights,
    // paths, locations, sounds and fields are let go (in that order), then
    // the moods and the screen effect; then the scene's own part.
    ~CScene3d() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    MwId* GetMwIdPtr() override { return &m_Id; }
    void OnLoaded() override;

    // Nothing when the mobil's item has no corpus. Otherwise the item leaves
    // every zone, the mobil is told it left the sector of its first corpus,
    // and RemoveMobil.
    void DetachMobil(CSceneMobil* mobil) override;

    // A new sector over a new dynamic zone, added with AddSector.
    CSceneSector* AddNewSector(u32 flags = SectorFlag_AmbientLight);
    // Appends and holds the sector, its scene this one; an unnamed sector is
    // named "Sector" and the counter in decimal (the counter then moves on);
    // with SectorFlag_AmbientLight it gets an ambient light.
    void AddSector(CSceneSector* sector, u32 flags);
    u32 GetSectorCount() const { return m_Sectors.GetCount(); }
    CSceneSector* GetSector(u32 index) const;
    u32 GetSectorCounter() const { return m_SectorCounter; }

    void AddGate(CSceneGate* gate);
    u32 GetGateCount() const { return m_Gates.GetCount(); }
    // Appends and holds the path unless listed.
    void AddPath(CScenePath* path);
    u32 GetPathCount() const { return m_Paths.GetCount(); }
    CMwNod* GetPath(u32 index) const { return m_Paths[index]; }
    // A camera goes to AddCamera; any other object's scene becomes this one
    // and a field, location, light or sound source joins its list (held,
    // told it entered) unless listed.
    void AddObject(CSceneObject* object);
    // A camera goes to RemoveCamera; a listed object is told it leaves,
    // unlisted and let go.
    void RemoveObject(CSceneObject* object);
    // A mobil goes to DetachMobil; any other object leaves its sector (when
    // it has one), then RemoveObject.
    void DetachObject(CSceneObject* object) override;
    // The list an object of that kind goes to, or none.
    CFastBuffer<CSceneObject*>* ListOfKind(const CSceneObject* object);
    // The lights and the sound sources the scene lists.
    const CFastBuffer<CSceneObject*>& GetLights() const { return m_Lights; }
    const CFastBuffer<CSceneObject*>& GetSounds() const { return m_Sounds; }
    const CFastBuffer<CSceneObject*>& GetLocations() const { return m_Locations; }
    const CFastBuffer<CSceneObject*>& GetFields() const { return m_Fields; }
    CSceneGate* GetGate(u32 index) const { return m_Gates[index]; }
    CSceneMoods* GetMoods() const { return m_Moods.Get(); }
    const CFastString& GetMoodName() const { return m_MoodName; }
    CSceneTrafficGraph* GetTrafficGraph() const { return m_TrafficGraph; }
    u32 GetTrafficPathCount() const { return m_TrafficPaths.GetCount(); }
    CSceneTrafficPath* GetTrafficPath(u32 index) const { return m_TrafficPaths[index]; }
    // Holds the graph; every traffic path is bound to it (keeping its paths).
    void SetTrafficGraph(CSceneTrafficGraph* graph);
    // Appends and holds the path unless listed, bound to the scene's graph.
    void AddTrafficPath(CSceneTrafficPath* path);
    CSceneFx* GetSceneFx() const { return m_SceneFx; }
    // The new effect (when both it and the current one exist) takes over
    // the current one's cameras; the current one is let go (deleted when
    // the scene was its one holder) unless it is the new one.
    void SetSceneFx(CSceneFx* fx);
    // The moods and the name of the mood they apply; with moods the named
    // mood is placed at once.
    void SetMoods(CSceneMoods* moods, const char* moodName);

    // The cameras apply the scene's settings again (far distance, clear
    // colour, screen effect).
    void UpdateCameras();
    // The gate-and-portal command (timed buffer 139): the gates update their
    // portals, then every sector's zone its portal crossings.
    void UpdateGatesAndPortals();

    // The traffic switch: every traffic vehicle of the sectors is refreshed
    // with it (on when non-zero). Loading applies the stored switch again.
    void SetTrafficFlag(u32 value);
    u32 GetTrafficFlag() const { return m_TrafficFlag; }
    const CMwCmdContainer& GetCommands() const { return m_Cmds; }

    // The location the scene's cameras start at (stored with the scene).
    GmIso4 m_CameraLocation;
    f32 m_CameraFarZ = 1500.f;
    GmVec3 m_CameraClearColor{0.f, 0.f, 0.f};

private:
    // The placed-object list of the locations (and of the lights placed on
    // their own) or of the sound sources: each object, its sector and its
    // location there; reading places each through its sector's AddObject.
    void ArchivePlaced(CClassicArchive& ar, CFastBuffer<CSceneObject*>& list, bool withLights);
    void ArchiveFields(CClassicArchive& ar);
    // Whether the node is one of the scene's sectors (the objects of the
    // placed lists and the fields go only there).
    bool IsOwnSector(const CMwNod* sector) const;
    // A list of counted nodes, count first; reading with a non-zero count
    // replaces the list.
    template <class T>
    void ArchiveNodList(CClassicArchive& ar, CFastBuffer<T*>& list, u32 classId);
    void ArchiveCrystalLinks(CClassicArchive& ar);

public:
    // An end of an older file's crystal link: the link element of that index
    // in the mesh of the crystal that generates the solid's tree node of
    // that id; null when any step finds nothing.
    static CCrystalLink* FindCrystalLink(CPlugSolid* solid, MwId id, u32 index);

private:
    // Such a node read from a file (a scene fails the read).
    static CMwNod* ReadPartNod(CClassicArchive& ar);

    u32 m_SectorCounter = 0;
    CMwCmdContainer m_Cmds;
    CFastBuffer<CSceneSector*> m_Sectors; // every list counted
    CMwNodRef<CSceneMoods> m_Moods;
    CFastString m_MoodName;
    CFastBuffer<CSceneObject*> m_Lights;
    CFastBuffer<CSceneObject*> m_Sounds;
    CFastBuffer<CSceneObject*> m_Locations;
    CFastBuffer<CSceneObject*> m_Fields;
    CFastBuffer<CSceneGate*> m_Gates;
    CFastBuffer<CMwNod*> m_Paths;
    CSceneTrafficGraph* m_TrafficGraph = nullptr; // counted (a reflected slot)
    CFastBuffer<CSceneTrafficPath*> m_TrafficPaths;
    u32 m_TrafficFlag = 1;
    CSceneFx* m_SceneFx = nullptr; // owned (a reflected slot)
    MwId m_Id;
};
