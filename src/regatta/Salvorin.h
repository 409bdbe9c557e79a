// CSalvorin: the game object, one at a time (CSalvorin::Get). Least form: its
// constructor, the two start-up flags the application writes, Start and Exit
// as far as they touch the scheduler, the settings and participant sets the
// configuration archives, and the catalogue and network calls that the
// participant record and the configuration make, which do nothing yet (no
// boat index is valid, a boat lookup answers 0); the game application
// completes it in place.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "game/GameApp.h"

class CInputBindingsConfig;
class COrqNetServerDesc;
class COrqPlayerInfo;

class CSalvorin : public CGameApp
{
public:
    static constexpr u32 BoatClassCount = 4;
    static constexpr u32 SetSize = 8;

    CSalvorin();
    ~CSalvorin() override;

    // The game object alive now, or null.
    static CSalvorin* Get();

    // The framework's start, the game's period table in the scheduler and
    // its timed buffers started with a reset.
    void Start() override;
    // The scheduler's default period table again, then the framework's exit.
    void Exit() override;

    // Catalogue and network calls of the participant records and the
    // configuration (overridable, so that a stand-in catalogue can answer).
    virtual bool IsBoatIndexValid(u32 index) const;
    // The boat's name in the current class (and whether it is an add-on).
    virtual CFastString GetBoatName(u32 index, u32* custom = nullptr) const;
    // Index of the first boat of the class (-1: the current one) named so
    // ignoring case; 0 when none is.
    virtual u32 FindBoatByName(const char* name, s32 boatClass) const;
    virtual void OnPlayerInfoChanged(COrqPlayerInfo* info);
    // Registers the game's named input actions in the bindings.
    virtual void SetupBindingsConfig(CInputBindingsConfig* bindings);
    virtual void BuildRaceParticipants();

    // The current race description (one of the configuration's), or null;
    // the current boat class is its boat type, 0 without one.
    COrqNetServerDesc* GetRaceDesc() const { return m_RaceDesc; }
    void SetRaceDesc(COrqNetServerDesc* desc) { m_RaceDesc = desc; }
    u32 GetBoatType() const;

    COrqPlayerInfo* GetClassParticipant(u32 boatClass, u32 index) const;
    COrqPlayerInfo* GetMenuParticipant(u32 index) const;
    COrqPlayerInfo* GetChampionshipEntrant(u32 boatClass, u32 index) const;

    u32 m_NoMenuBackground = 0; // switch "/nomenubg"
    u32 m_LogScores = 0;        // switch "/logscores"

    // Settings the configuration archives.
    u32 m_MenuConcurrents = 2; // boats in the race minus 2, 0 to 6
    f32 m_MouseSensitivity = 1.0f;
    u32 m_UIIsafBehavior = 0;                        // 0 to 1
    u32 m_UIChatAutoHide = 0;                        // 0 to 4
    u32 m_MenuOptionsResolution = 0;                 // 0 to 4
    u32 m_MenuOptionsColorDepth = 0;                 // 0 to 1
    u32 m_MenuOptionsTexturesQuality = 0;            // 0 to 2
    u32 m_MenuOptionsShaderQuality = 0;              // 0 to 2
    u32 m_MenuOptionsAntialiasing = 0;               // 0 to 1
    u32 m_MenuOptionsSeaQuality = 0;                 // 0 to 4
    u32 m_MenuOptionsShowCharacters = 0;             // 0 to 2
    u32 m_MenuOptionsBoatQuality = 0;                // 0 to 2
    u32 m_ChampionshipProgress[BoatClassCount] = {}; // next race per class championship; 999 finished
    CFastString m_ChosenBoatNames[BoatClassCount];   // the local player's boat per class

private:
    CMwNodRef<COrqPlayerInfo> m_ClassParticipants[BoatClassCount][SetSize];
    CMwNodRef<COrqPlayerInfo> m_MenuParticipants[SetSize];
    CMwNodRef<COrqPlayerInfo> m_ChampionshipEntrants[BoatClassCount][SetSize];
    COrqNetServerDesc* m_RaceDesc = nullptr; // not counted: the configuration owns it
};
