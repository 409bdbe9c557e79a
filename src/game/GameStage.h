// CGameStage: one playable level: its 3D scene, the game that plays it, a
// main script run at every reset, further scripts, and its props (the
// objects that live and die with it: triggers, placed mobils, sounds).
//
// A cycle is StopProps, RunScripts (the main script on the stage, then
// every prop's Begin) and StartProps; Reset runs the three through the
// table. Concrete stages decide which props a new stage starts with
// (AddDefaultProps, called by InitProps).
//
// Every prop is held with one counted reference, taken when the stage
// adopts it and dropped when the stage lets it go: a prop read twice from a
// file, or held elsewhere as well, is never deleted under its other holder.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CGameApp;
class CGameStageProps;
class CGameStageTriggers;
class CMwCmdBlockMain;
class CScene3d;
class CSceneSector;
class MwId;

class CGameStage : public CMwNod
{
    MW_DECLARE_CLASS(CGameStage, 0x03038000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite},
                  {ClassId + 4, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Game = ClassId,
        Member_Scene,
        Member_MainScript,
        Member_Scripts,
        Member_Props,
        Member_Reset,
    };
    enum : u32
    {
        Chunk_OldTriggers = ClassId,
        Chunk_Triggers,
        Chunk_SceneGame,
        Chunk_Scripts,
        Chunk_Props,
    };
    // The version word of the props chunk (ignored when read).
    static constexpr u32 PropsVersion = 10;

    CGameStage();
    // Game none (props told, then stopped), then scene, props, main script
    // and scripts let go.
    ~CGameStage() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Operations added, in table order ----
    // AddDefaultProps.
    virtual void InitProps();
    // The main script on the stage (when set), then every prop's Begin.
    virtual void RunScripts();
    virtual void StartProps();
    virtual void StopProps();
    // The props a new stage of the kind starts with.
    virtual void AddDefaultProps() = 0;

    // StopProps, RunScripts, StartProps through the table.
    void Reset();
    // Counted; every prop's OnGameSet, then with none StopProps.
    void SetGame(CGameApp* game);
    // Counted; every prop's OnSceneSet.
    void SetScene(CScene3d* scene);
    // Adopts the prop unless one of its class (or below) is held already:
    // then the given prop is let go (deleted when nobody else holds it).
    void AddProp(CGameStageProps* prop);
    // The first prop of the class or below, in list order; null when none.
    CGameStageProps* FindProp(u32 classId) const;
    // The first sector of the scene with that identifier; null when none.
    CSceneSector* FindSector(const MwId& id) const;
    // Counted; the stage becomes its this node.
    void SetMainScript(CMwCmdBlockMain* script);
    // Appends the script (counted).
    void AddScript(CMwCmdBlockMain* script);
    // Lets the script at the index go (the others keep their order).
    bool RemoveScript(u32 index);

    CGameApp* GetGame() const { return m_Game; }
    CScene3d* GetScene() const { return m_Scene; }
    CMwCmdBlockMain* GetMainScript() const { return m_MainScript; }
    u32 GetScriptCount() const { return m_Scripts.GetCount(); }
    CMwCmdBlockMain* GetScript(u32 index) const { return m_Scripts[index]; }
    u32 GetPropCount() const { return m_Props.GetCount(); }
    CGameStageProps* GetProp(u32 index) const { return m_Props[index]; }

protected:
    // Keeps the scene (counted) without telling the props: for stages that
    // bind to their scene themselves.
    void StoreScene(CScene3d* scene);

private:
    // Lets every prop go (Stage cleared when it is still this stage).
    void ReleaseProps();
    // The old triggers chunks: scene, then the triggers prop's counter and
    // triggers with their inline forms (old or current).
    void ArchiveOldTriggers(CClassicArchive& ar, bool propFirst, bool currentInline);
    CGameStageTriggers* EnsureTriggersProp();
    void ArchiveScripts(CClassicArchive& ar);
    void ArchiveProps(CClassicArchive& ar);

    CGameApp* m_Game = nullptr;              // counted
    CScene3d* m_Scene = nullptr;             // counted
    CFastBuffer<CGameStageProps*> m_Props;   // one reference each
    CMwCmdBlockMain* m_MainScript = nullptr; // counted
    CExactArray<CMwCmdBlockMain*> m_Scripts; // one reference each
};
