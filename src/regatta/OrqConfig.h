// COrqConfig: the game's saved configuration ("Orq2.Config.Knv"): the
// master-server login, the race descriptions, the input bindings, what the
// player has unlocked, the in-race panels shown, and through its chunks many
// of the game object's own settings, participant sets and championship
// fields (read into the existing records, never replaced).
//
// The sound volume is not in this file: the game keeps it for the machine in
// the registry (CSalvorin::SoundVolumeSetting). The build before this one
// wrote it as one more chunk, LegacySoundVolumeChunk, after the others.
// Chunks carry no length, so that chunk is still read when met (its flags
// alone say so: it is not among the node's chunks and is never written), and
// its value waits in GetLegacySoundVolume for the game object, which gives it
// to the audio port and keeps it the new way. Any other chunk id unknown to
// the node fails the read, as before.
//
// Passwords never reach the file: the chunks that hold them write them empty
// and keep the values in the secret store (platform/SecretStore.h) under the
// field names "Pass", "ProxyPass" and "GroupPass". On reading, a non-empty
// password found in the file is an old clear one (the next save moves it to
// the store); otherwise the stored secret is taken.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

#include <optional>

class CInputBindingsConfig;
class COrqNetServerDesc;
class COrqPlayerInfo;
class CSalvorin;

class COrqConfig : public CMwNod
{
    MW_DECLARE_CLASS(COrqConfig, 0x2102D000)
    // The sound volume of the build before this one (a 32-bit signed value
    // in the audio port's hundredths of a decibel): read when met, never
    // listed nor written.
    static constexpr u32 LegacySoundVolumeChunk = ClassId + 0x11;
    // Read only: the older layouts. The others are written, in this order.
    MW_CHUNK_LIST_OVERRIDING(CMwNod, ({LegacySoundVolumeChunk, MwChunk_Read}), {ClassId, MwChunk_Read},
                             {ClassId + 0x1, MwChunk_Read}, {ClassId + 0x2, MwChunk_Read},
                             {ClassId + 0x3, MwChunk_ReadWrite}, {ClassId + 0x4, MwChunk_Read},
                             {ClassId + 0x5, MwChunk_Read}, {ClassId + 0x6, MwChunk_ReadWrite},
                             {ClassId + 0x7, MwChunk_ReadWrite}, {ClassId + 0x8, MwChunk_ReadWrite},
                             {ClassId + 0x9, MwChunk_ReadWrite}, {ClassId + 0xA, MwChunk_Read},
                             {ClassId + 0xB, MwChunk_ReadWrite}, {ClassId + 0xC, MwChunk_ReadWrite},
                             {ClassId + 0xD, MwChunk_Read}, {ClassId + 0xE, MwChunk_ReadWrite},
                             {ClassId + 0xF, MwChunk_ReadWrite}, {ClassId + 0x10, MwChunk_ReadWrite})

public:
    static constexpr const char* FileName = "Orq2.Config.Knv";
    static constexpr const char* SecretPass = "Pass";
    static constexpr const char* SecretProxyPass = "ProxyPass";
    static constexpr const char* SecretGroupPass = "GroupPass";

    COrqConfig();
    ~COrqConfig() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The game object rebuilds the race's participant list.
    void OnLoaded() override;

    COrqNetServerDesc* GetSoloRaceDesc() const { return m_SoloRaceDesc.Get(); }
    COrqNetServerDesc* GetHostRaceDesc() const { return m_HostRaceDesc.Get(); }
    COrqNetServerDesc* GetGuestRaceDesc() const { return m_GuestRaceDesc.Get(); }
    CInputBindingsConfig* GetBindings() const { return m_Bindings.Get(); }

    CFastString m_Login;
    CFastString m_Pass;
    u32 m_UseProxy = 0;
    CFastString m_ProxyLogin;
    CFastString m_ProxyPass;
    CFastString m_GroupName;
    CFastString m_GroupPass;

    // The defaults of a new configuration, which a value read out of its
    // range takes too.
    static constexpr u32 DefaultSiteUnlocked[5] = {1, 0, 1, 0, 0};
    static constexpr u32 DefaultChampionshipUnlocked[4] = {0, 0, 1, 0};
    static constexpr u32 DefaultNbBoatsLocked = 4;
    static constexpr u32 DefaultPanelShown = 1;

    u32 m_SiteUnlocked[5];
    u32 m_Force7Unlocked = 0;
    // Iacc, Multi, Melge, Corel: the championships of boat classes 0 to 3.
    u32 m_ChampionshipUnlocked[4];
    // Per boat class, the catalogue boats locked, counted back from the end
    // of the class's first 8 (classes 0, 1) or 9 (classes 2, 3) boats.
    u32 m_NbBoatsLocked[4];
    // Chat, compass, efficiency, heel, rules and radar panels of the first
    // local player.
    u32 m_PanelShown[6];

    // The sound volume read from LegacySoundVolumeChunk, in the audio port's
    // hundredths of a decibel (a value outside the port's range reads as 0,
    // full volume); none when the file had no such chunk.
    const std::optional<s32>& GetLegacySoundVolume() const { return m_LegacySoundVolume; }

private:
    // The game object's fields, or this object's scratch ones when there is
    // no game object (the bytes are read and dropped).
    struct SGameFields;
    SGameFields Fields();
    COrqPlayerInfo* ClassRecord(CSalvorin* game, u32 set, u32 index);
    COrqPlayerInfo* MenuRecord(CSalvorin* game, u32 index);
    COrqPlayerInfo* ChampionshipRecord(CSalvorin* game, u32 set, u32 index);

    void ArchiveLogin(CClassicArchive& ar);
    void ArchiveGroup(CClassicArchive& ar);
    // A password string: written empty and put into the secret store; read
    // as a clear old password when not empty, else from the store.
    void ArchivePassword(CClassicArchive& ar, CFastString& password, const char* secretName);
    // The menu's race choices: boats, (level,) rules display, chat hiding.
    void ArchiveChoices(CClassicArchive& ar, const SGameFields& fields, bool withLevel);
    void ArchiveClassSets(CClassicArchive& ar);
    void ArchiveChampionship(CClassicArchive& ar);
    void ReadLegacySoundVolume(CClassicArchive& ar);

    CMwNodRef<COrqNetServerDesc> m_SoloRaceDesc;
    CMwNodRef<COrqNetServerDesc> m_HostRaceDesc;
    CMwNodRef<COrqNetServerDesc> m_GuestRaceDesc; // never archived
    CMwNodRef<CInputBindingsConfig> m_Bindings;
    CMwNodRef<COrqPlayerInfo> m_ScratchRecord;
    struct SScratch
    {
        u32 m_Concurrents = 2;
        u32 m_Level = 0;
        u32 m_IsafBehavior = 0;
        u32 m_ChatAutoHide = 0;
        f32 m_MouseSensitivity = 1.0f;
        u32 m_Options[8] = {};
        u32 m_Progress[4] = {};
        CFastString m_BoatNames[4];
    } m_Scratch;
    bool m_SecretStoreFailed = false;
    std::optional<s32> m_LegacySoundVolume;
};
