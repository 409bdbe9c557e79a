// CSceneToyCharacter: a toy whose skeleton is animated by character managers
// (CMotionManagerCharacter nodes, one reference each). It runs its motions on
// a clock of its own, the game clock's frame time scaled by TimeBaseSpeed
// (updated each frame in buffer 1, GetTime answers it), keeps at most one
// manager installed (the active one) and hands the contacts of its item to a
// listener that the game code controlling it plugs in.
//
// The manager list may hold null entries (a file that stores null
// references); callers index the list, so nulls are kept and skipped. A node
// read or given that is not a CMotionManagerCharacter is stored as null.
//
// Chunk ClassId: u32 count, then count node references.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "scene/SceneToy.h"

class CFuncManagerCharacter;
class CMotionManagerCharacter;
class CPlugTree;

// The method of a contact listener: called with the listener and the contact
// record of the character's item, unchanged.
using SceneCharacterContactMethod = void (*)(void* listener, CHmsContact* contact);

class CSceneToyCharacter : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyCharacter, 0x0A401000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Managers = ClassId,
        Member_TimeBaseSpeed,
    };
    // The buffer of the clock update.
    static constexpr u32 TimeScheme = EMwScheme_SystemSynch;

    // Contact callback on, the clock command in m_Mechs, the local time at
    // the game clock's current frame time.
    CSceneToyCharacter();
    // The active manager uninstalled, every manager released.
    ~CSceneToyCharacter() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The toy's after-load steps, the character the owner of every manager,
    // contact interest Standard, and every collision surface of the solid's
    // tree given material 9 with flags 2 (skipped without a solid).
    void OnLoaded() override;
    // The toy's entry, then every manager binds its standard animations.
    void OnAddedToScene() override;
    // The character's own clock.
    const u32& GetTime() override { return m_LocalTime; }
    // Handed to the listener's method unchanged when both are set, else
    // dropped; the mobil's own contact handling never runs.
    void OnContact(CHmsContact* contact) override;

    // The clock command (buffer 1): local time = trunc(frame time x speed).
    void UpdateTime();
    u32 GetLocalTime() const { return m_LocalTime; }

    // Uninstalls the active manager and installs the one at the index. An
    // index outside the list or on a null entry is refused (false) and
    // nothing changes.
    bool SetActiveManager(s32 index);
    s32 GetActiveManagerIndex() const { return m_ActiveManagerIndex; }
    CMotionManagerCharacter* GetActiveManager() const;
    // A function manager becomes a new motion manager owned by the character,
    // appended as "NewManager"; any other node is ignored (null answered).
    CMotionManagerCharacter* AddManager(CMwNod* nod);
    // Names the manager apart from the listed ones (the default name when
    // unassigned, then "%s_%2d") and appends it, taking one reference.
    void AppendManager(CMotionManagerCharacter* manager, const char* defaultName);
    // Releases the manager at the index and closes the gap (nothing for a
    // null entry). The active manager is uninstalled first and the index
    // becomes -1; an earlier one moves the index down by one.
    void RemoveManager(u32 index);
    u32 GetManagerCount() const { return m_CharacterManagers.GetCount(); }
    CMotionManagerCharacter* GetManager(u32 index) const
    {
        return index < m_CharacterManagers.GetCount() ? m_CharacterManagers[index] : nullptr;
    }

    // The one listener told of the body's contacts; a listener lets go only
    // of its own place (another may have taken it since).
    void SetContactListener(void* listener, SceneCharacterContactMethod method)
    {
        m_ContactListener = listener;
        m_ContactMethod = method;
    }
    void ReleaseContactListener(const void* listener)
    {
        if (m_ContactListener == listener)
            SetContactListener(nullptr, nullptr);
    }

    void* m_ContactListener = nullptr; // not owned
    SceneCharacterContactMethod m_ContactMethod = nullptr;
    f32 m_TimeBaseSpeed = 1.f;

private:
    static void SetSurfaceMaterials(CPlugTree* tree);
    void ReleaseManagers();

    u32 m_LocalTime = 0;                                       // ms
    CFastBuffer<CMotionManagerCharacter*> m_CharacterManagers; // each counted, nulls kept
    s32 m_ActiveManagerIndex = -1;
};
