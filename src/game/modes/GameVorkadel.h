// CGameVorkadel: the brawler, a small third-person fighting game. Its stage
// places a keyboard hero, a computer hero, two allies and a number of
// enemies as fighters in the stage's scene; the application routes the
// keyboard to the players' controls, resolves sword hits in a cone in front
// of the attacker, shows red sparks at each hit, respawns dead enemies and
// restarts the fight on a key. Only the game engine's factory makes one,
// from a data file.
//
// While a fight runs, the application and the first sector of the stage's
// scene are published process-wide (GetVorkadelGame, GetVorkadelSector) for
// the fighters and their controls.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "game/GameApp.h"
#include "geometry/GmVec3.h"

class CGameVorkadelPlayer;
class CGameVorkadelStage;
class CPlugTree;
class CPlugVisualIndexedLines;
class CSceneMobil;
class CSceneMobilParticlesFX;
class CSceneSector;
struct CInputSample;
struct CNamedEntry;

class CGameVorkadel : public CGameApp
{
    MW_DECLARE_CLASS(CGameVorkadel, 0x0300C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameApp, {0x01001000, MwChunk_Read}, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Stage = ClassId,
        Member_Reset,
        Member_Players,
    };
    enum : u32
    {
        Action_Exit = 0,
        Action_Reset = 1,
    };
    static constexpr u32 LogicScheme = 129;
    static constexpr u32 DisplayScheme = 22;
    static constexpr u32 SparkCount = 128;
    static constexpr u32 SparkStep = 25;
    static constexpr u32 LineSwapPeriod = 100;
    static constexpr u32 LineBiasZ = 31;
    // Hits land within this cosine of the attacker's facing (strictly above).
    static constexpr f32 HitCone = 0.5f;

    CGameVorkadel();
    ~CGameVorkadel() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void Start() override;
    void Exit() override;
    CGameStage* GetCurrentStage() override;

    // Keeps the stage (counted) and makes this its game; a node that is not a
    // brawler stage is refused (null kept).
    void SetStage(CGameVorkadelStage* stage);
    CGameVorkadelStage* GetStage() const { return m_Stage.Get(); }
    void Reset();
    void BindGameActions();
    void RestartInput();
    // Timed input step (scheme 129).
    void LogicStep();
    // One input sample of the logic step: Exit and Reset on a press (false:
    // the step stops), any other action to the keyboard control of the
    // player its binding names (dropped for an index outside the list or a
    // player without one).
    bool RouteSample(const CInputSample& sample);
    // Per-frame step (scheme 22): respawns and the line buffer swap.
    void DisplayStep();
    void Attack(CGameVorkadelPlayer* attacker, f32 damage);
    void AddHitLine(const GmVec3& from, const GmVec3& to, const f32 (&colour)[4]);

    CSceneMobilParticlesFX* GetHitSparks() const { return m_HitSparks.Get(); }
    // The mobil drawing the line buffers: one child tree per buffer under
    // its root, the buffer being filled hidden.
    CSceneMobil* GetHitLines() const { return m_HitLines.Get(); }
    CPlugTree* GetLineTree(u32 index) const;
    CPlugVisualIndexedLines* GetLineBuffer(u32 index) const;
    u32 GetLineBufferIndex() const { return m_LineBuffer; }
    u32 GetNextSwap() const { return m_NextSwap; }
    CMwCmdFastCall* GetLogicCommand() const { return m_LogicCommand.Get(); }
    CMwCmdFastCall* GetDisplayCommand() const { return m_DisplayCommand.Get(); }
    const CNamedEntry* GetExitAction() const { return m_ExitAction; }
    const CNamedEntry* GetResetAction() const { return m_ResetAction; }

private:
    void Publish();
    void Unpublish();
    void AddEffectsToSector();
    void MakeHitSparks();
    void MakeHitLines();
    void DeleteActions();
    void DropHitLines();
    CSceneSector* GetFirstSector() const;

    CMwNodRef<CGameVorkadelStage> m_Stage;
    CMwNodRef<CMwCmdFastCall> m_LogicCommand;
    CMwNodRef<CMwCmdFastCall> m_DisplayCommand;
    CMwNodRef<CSceneMobilParticlesFX> m_HitSparks;
    CMwNodRef<CSceneMobil> m_HitLines;
    u32 m_LineBuffer = 1;
    u32 m_NextSwap = 0;
    u32 m_LastBurst = 0;
    CNamedEntry* m_ExitAction = nullptr;  // owned
    CNamedEntry* m_ResetAction = nullptr; // owned
};

// The brawler running now and its scene's first sector (null when none).
CGameVorkadel* GetVorkadelGame();
CSceneSector* GetVorkadelSector();
