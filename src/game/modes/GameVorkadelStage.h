// CGameVorkadelStage: the brawler's level. Its scene holds template
// characters and locations; its scripts turn the templates into fighters
// (the keyboard hero "Brennix", the computer hero "Grumok", two allies and
// MaxEnnemis enemies at random locations), stopping its props removes them,
// and the application asks it to respawn dead enemies.
//
// Chunk 0x0300D000: u32 MaxEnnemis; ten reals BrennixDamage, BrennixRange,
// BrennixLife, GrumokDamage, GrumokRange, GrumokLife, FoeDamage, FoeRange,
// FoeLife, AllieLife; the enemy template (a node reference with body).
// Chunk 0x0300D001: the name.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "game/GameStage.h"
#include "geometry/GmIso4.h"

class CGameVorkadelPlayer;
class CGameControlPlayer;
class CSceneMobil;
class CSceneSector;
class CSceneToyCharacter;

class CGameVorkadelStage : public CGameStage
{
    MW_DECLARE_CLASS(CGameVorkadelStage, 0x0300D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameStage, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Name = ClassId,
        Member_BrennixDamage,
        Member_BrennixRange,
        Member_BrennixLife,
        Member_GrumokDamage,
        Member_GrumokRange,
        Member_GrumokLife,
        Member_AllieLife,
        Member_FoeDamage,
        Member_FoeRange,
        Member_FoeLife,
        Member_MaxEnnemis,
        Member_Ennemi,
        Member_Heros,
        Member_PlayerHeros,
    };
    enum : u32
    {
        Chunk_Tuning = ClassId,
        Chunk_Name = ClassId + 1,
    };
    // Each enemy is a duplicated character: more than this many would let a
    // file allocate without bound.
    static constexpr u32 MaxEnnemisLimit = 4096;
    static constexpr f32 SpawnSpread = 3.f;
    static constexpr f32 RespawnSpread = 2.f;
    // The ally names, stored in Latin-1 (e-acute is 0xE9).
    static constexpr const char* AllyName1 = "Alli\xE9"
                                             "1";
    static constexpr const char* AllyName2 = "Alli\xE9"
                                             "2";

    CGameVorkadelStage();
    ~CGameVorkadelStage() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void RunScripts() override;
    void StopProps() override;
    void AddDefaultProps() override;

    // "Ennemi" and the number, its digits grouped by a space every three.
    static CFastString EnemyName(u32 index);
    // A dead enemy back to FoeLife near a random location; nothing without a
    // location or a mobil.
    void Respawn(CGameVorkadelPlayer* player);
    // Keeps a character toy as the enemy template (counted); another node is
    // refused and the template left empty.
    void SetEnnemi(CMwNod* nod);
    // MaxEnnemis, clamped to MaxEnnemisLimit with a log line.
    void SetMaxEnnemis(u32 count);

    // Test hooks: the raw slots, unchecked (as a hand-made file could hold).
    void SetEnnemiUnchecked(CMwNod* nod) { m_EnnemiRaw = nod; }
    void SetMaxEnnemisUnchecked(u32 count) { m_MaxEnnemis = count; }

    CSceneToyCharacter* GetEnnemi() const { return m_Ennemi.Get(); }
    CSceneMobil* GetHeros() const { return m_Heros.Get(); }
    CGameVorkadelPlayer* GetPlayerHeros() const { return m_PlayerHeros.Get(); }
    u32 GetFighterCount() const { return m_Fighters.GetCount(); }
    CGameVorkadelPlayer* GetFighter(u32 index) const { return m_Fighters[index].Get(); }

    u32 m_MaxEnnemis = 10;
    // Tuning values a file or the members replace.
    f32 m_BrennixDamage = 2.f;
    f32 m_BrennixRange = 1.5f;
    f32 m_BrennixLife = 20.f;
    f32 m_GrumokDamage = 2.f;
    f32 m_GrumokRange = 1.5f;
    f32 m_GrumokLife = 20.f;
    f32 m_FoeDamage = 1.f;
    f32 m_FoeRange = 1.2f;
    f32 m_FoeLife = 4.f;
    f32 m_AllieLife = 10.f;
    CFastString m_Name;

private:
    struct SKeptTemplate;
    // A template mobil of the scene by name id (only a character toy), kept
    // with its place; or one kept by an earlier spawn. Null without.
    const SKeptTemplate* FindTemplate(const char* name);
    // A new fighter from the template, added to the game; null without.
    CMwNodRef<CGameVorkadelPlayer> MakeFighter(CSceneToyCharacter* model, const char* name,
                                               CGameControlPlayer* control, u32 side, u32 canAttack, f32 life,
                                               f32 damage, f32 range);
    // A random scene location with the spread; false without locations.
    bool PickLocation(f32 spread, GmIso4& location, CSceneSector*& sector) const;
    void RemoveFighter(CGameVorkadelPlayer* player, bool removeCamera);

    CMwNodRef<CSceneToyCharacter> m_Ennemi;
    CMwNodRef<CMwNod> m_EnnemiRaw; // written in place of the template when set
    CMwNodRef<CSceneMobil> m_Heros;
    CMwNodRef<CGameVorkadelPlayer> m_PlayerHeros;
    CFastBuffer<CMwNodRef<CGameVorkadelPlayer>> m_Fighters;
    // The hero and ally templates taken out of the scene by a spawn, found
    // here by the next one (a reset).
    struct SKeptTemplate
    {
        CMwNodRef<CSceneToyCharacter> m_Model;
        CSceneSector* m_Sector; // of the stage's scene
        GmIso4 m_Location;
    };
    CFastBuffer<SKeptTemplate> m_DetachedTemplates;
};
