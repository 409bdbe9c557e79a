// CScene: what the game shows and simulates, abstract. It holds the mobils
// of the scene (counted, in the order they were added) and its cameras, and
// plays sounds and music for it through the audio engine's port (the nine
// write-only action members). Objects join a scene through its sectors
// (CSceneSector::AddMobil ends with the scene's AddMobil) or, for cameras,
// directly. The 3D scene is CScene3d, the 2D scene of the overlays CScene2d.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

struct GmIso4;
class CSceneCamera;
class CSceneMobil;
class CSceneObject;
class CSceneSector;

class CScene : public CMwNod
{
    MW_DECLARE_CLASS(CScene, 0x0A001000)
    MW_DECLARE_MEMBERS();
    // Chunk ClassId + 2 holds the mobils: u32 count, then for each the mobil
    // in its instance form (CSceneMobil::ArchiveInstance), its sector as a
    // node reference and its location in that sector (12 reals). Mobils that
    // are not kept in scene files (CSceneMobil::IsKeptInSceneFile) are not
    // written.
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Mobils = ClassId,
        Member_PlaySound = ClassId + 1,
        Member_PlaySoundMood = ClassId + 2,
        Member_StopSoundMood = ClassId + 3,
        Member_PlayMusic = ClassId + 4,
        Member_PauseMusic = ClassId + 5,
        Member_StopMusic = ClassId + 6,
        Member_PlayInteractiveMusic = ClassId + 7,
        Member_PauseInteractiveMusic = ClassId + 8,
        Member_StopInteractiveMusic = ClassId + 9,
    };
    using Callback = void (*)(void* user);

    CScene();
    // Every camera and every mobil has its scene cleared and is let go
    // (without being told it leaves).
    ~CScene() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Overridable operations ----
    // The mobil's scene becomes this one; when not listed yet it is held,
    // told it entered (OnAddedToScene) and appended.
    virtual void AddMobil(CSceneMobil* mobil);
    // The mobil is told it leaves, unlisted (order kept), its scene cleared
    // and let go.
    virtual void RemoveMobil(CSceneMobil* mobil);
    // Takes a mobil out of the scene; RemoveMobil here.
    virtual void DetachMobil(CSceneMobil* mobil);
    // Takes any object out of the scene in the way its kind needs: a mobil
    // through DetachMobil; other objects only in a 3D scene.
    virtual void DetachObject(CSceneObject* object);

    u32 GetMobilCount() const { return m_Mobils.GetCount(); }
    CSceneMobil* GetMobil(u32 index) const { return m_Mobils[index]; }
    bool HasMobil(const CSceneMobil* mobil) const;

    // ---- Cameras ----
    // Held and appended unless listed; a camera of another scene leaves that
    // scene first; the camera's scene becomes this one and it applies the
    // scene's settings.
    void AddCamera(CSceneCamera* camera);
    // When listed: its scene cleared, let go, unlisted.
    void RemoveCamera(CSceneCamera* camera);
    u32 GetCameraCount() const { return m_Cameras.GetCount(); }
    CSceneCamera* GetCamera(u32 index) const { return m_Cameras[index]; }

    // ---- Callbacks of the user interface (no operation here calls them) ----
    void SetFirstCallback(void* user, Callback function);
    void ClearFirstCallback() { SetFirstCallback(nullptr, nullptr); }
    void SetSecondCallback(void* user, Callback function);
    void ClearSecondCallback() { SetSecondCallback(nullptr, nullptr); }

    // ---- Actions (the members of the same names) ----
    // A free instance of the sound, not positioned, played without a zone.
    void PlaySound(CMwNod* sound);
    // The other eight hand the node to the port's call of the same name.
    void RunAudioAction(u32 memberId, CMwNod* nod);

    // ---- Archive helpers shared with the scene classes ----
    // Twelve reals: the rotation row by row, then the translation.
    static void ArchiveLocation(CClassicArchive& ar, GmIso4& location);
    // A count read from a file: count entries of at least entryBytes each
    // (one byte each in text) beyond the bytes that remain fail the read,
    // before anything is sized by it.
    static void CheckReadCount(CClassicArchive& ar, u32 count, u32 entryBytes);
    // Fails the read in progress with the reason (as a short read does).
    [[noreturn]] static void RefuseRead(const char* reason);

protected:
    // The mobils chunk. Reading places each entry with its sector's AddMobil
    // (entries without a sector of this scene are read and skipped), marks
    // its item static or not for the renderer and the collisions, and lets
    // the renderer's first viewport preload its tree.
    void ArchiveMobils(CClassicArchive& ar);

    CFastBuffer<CSceneMobil*> m_Mobils;   // counted
    CFastBuffer<CSceneCamera*> m_Cameras; // counted

private:
    Callback m_FirstCallback = nullptr;
    void* m_FirstUser = nullptr;
    Callback m_SecondCallback = nullptr;
    void* m_SecondUser = nullptr;
};
