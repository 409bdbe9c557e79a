// COldGameAdventure: the adventure mode, a small third-person exploration
// game. It plays a story (a CGameStory): two walking characters are placed
// at the first locations of the story's scene, player 1 driven by the
// keyboard (CGameAdventureControlPlayer) and player 2 by a control that
// wanders at random (CGameAdventureControlPlayerVorkadel). A scene without
// force fields gets gravity in each sector. Cut scenes narrow player 1's
// picture with letterbox bars and hold the input; short texts show over the
// picture on request; "Reset" puts the actors back and restarts the clock.
// Only the game engine's factory makes one, from a data file.
//
// The story holds this application as its game (counted): Exit (and a new
// story) lets the old story go of it.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwNod.h"
#include "game/GameApp.h"
#include "geometry/GmVec2.h"

class CGameAdventureControlPlayer;
class CGameStory;
class CMwCmdFastCall;
class CPlugFont;
class CScene2d;
class CSceneCamera;
class CSceneMobil;
class CSceneSector;
class CSystemEngine;
struct CInputSample;
struct CNamedEntry;

class COldGameAdventure : public CGameApp
{
    MW_DECLARE_CLASS(COldGameAdventure, 0x03049000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_CurrentStory = ClassId,
        Member_BeginCutScene,
        Member_EndCutScene,
        Member_ShowText,
        Member_TextPosition,
        Member_TextSize,
        Member_TextLifeTime,
        Member_FadeInLength,
        Member_FadeOutBegin,
        Member_FadeOutLength,
        Member_PathRestartTime,
    };
    enum : u32
    {
        Action_Exit = 0,
        Action_Reset = 1,
        Action_StopPath = 2,
    };
    static constexpr u32 LogicScheme = 129;
    static constexpr u32 KeyEscape = 35;
    static constexpr u32 KeyGrave = 53;
    static constexpr u32 KeyReturn = 108;
    // Seconds the letterbox takes to close or open.
    static constexpr f32 LetterboxTime = 0.5f;
    // Half-height of the picture while the letterbox is closed.
    static constexpr f32 LetterboxHalfHeight = 0.75f;
    static constexpr const char* FontName = "Vevudod.Font.knv";
    static constexpr const char* CharacterName = "Diza.Character.Knv";
    // The story Start plays, under the game data folder's "Adventure" folder.
    static constexpr const char* StoryName = "Story01.Story.Knv";
    static constexpr const char* StoryFolder = "Adventure\\";
    static constexpr const char* FontFolder = "Ui\\Media\\Font\\";

    COldGameAdventure();
    ~COldGameAdventure() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The base's start, then the fixed story loaded and started.
    void Start() override;
    // The story's sounds and musics stopped, the commands dropped, the
    // players removed (their cameras stand in the story's scene), the story
    // let go, then the base's exit.
    void Exit() override;
    CGameStage* GetCurrentStage() override;
    // A player without a mobil first gets the default character.
    u32 AddPlayer(CGamePlayer* player) override;
    void BeginCutScene() override;
    void EndCutScene() override;

    // SetStory, the two players made and added, BindGameActions, Restart.
    // Nothing (a log line) for a story without a scene.
    void StartStory(CGameStory* story);
    // The players removed, the story kept (and made the current one), a
    // gravity field in each sector when its scene has none, this its game,
    // the static collision rebuilt. False (nothing changed, a log line) for
    // a story without a scene.
    bool SetStory(CGameStory* story);
    // Loads a story file (under the game data folder when asked); a scene
    // file is wrapped in a new story. SetStory, without players. False (a log
    // line) when nothing loads.
    bool LoadStory(const char* fileName, bool inGameData);
    void Restart();
    void PlaceActors();
    void BindGameActions();
    // Timed input step (scheme 129).
    void LogicStep();
    void LetterboxIn();
    void LetterboxOut();
    void ClearPlayerIntentions();
    void DisplayText();

    // The folders where the mode's stories, characters and fonts are looked
    // for, registered once per engine (the global one by default).
    static void AddAdventureFolders(CSystemEngine* engine = nullptr);

    CGameStory* GetStory() const { return m_CurrentStory.Get(); }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    CScene2d* GetTextScene() const { return m_TextScene.Get(); }
    CMwCmdFastCall* GetLogicCommand() const { return m_LogicCommand.Get(); }
    CMwCmdFastCall* GetLetterboxCommand() const { return m_LetterboxCommand.Get(); }
    u32 GetLetterboxStart() const { return m_LetterboxStart; }
    bool IsInputEnabled() const { return m_InputEnabled != 0; }
    const CNamedEntry* GetExitAction() const { return m_ExitAction; }
    const CNamedEntry* GetResetAction() const { return m_ResetAction; }
    const CNamedEntry* GetStopPathAction() const { return m_StopPathAction; }
    // Player 1's camera (its control's), or null.
    CSceneCamera* GetPlayerCamera() const;

    CFastString m_ShowText;
    GmVec2 m_TextPosition{0.f, 0.f};
    f32 m_TextSize = 0.04f;
    f32 m_TextLifeTime = 1.f; // seconds
    u32 m_FadeInLength = 1000;
    u32 m_FadeOutBegin = 5000;
    u32 m_FadeOutLength = 1000;
    u32 m_PathRestartTime = 2000;

private:
    // One input sample of the logic step; false stops the step. Set when the
    // sample restarted the story.
    bool RouteSample(const CInputSample& sample, bool& restarted);
    // The character put back at a location of the scene (a sector at the
    // identity location when there are not enough); false when it has none.
    bool PlaceCharacter(CSceneMobil* character, u32 index);
    void SetLetterboxMethod(void (COldGameAdventure::*method)());
    // The picture's half-height on player 1's camera (nothing without one).
    void SetPictureHalfHeight(f32 h);
    void StopStoryAudio();
    void ForgetCommands();
    void ReleaseStory();
    // The players' characters detached, then the players removed.
    void DropPlayers();
    CGamePlayer* GetPlayerOrNull(u32 index) const;

    CMwNodRef<CMwCmdFastCall> m_LetterboxCommand;
    u32 m_LetterboxStart = 0;
    CMwNodRef<CScene2d> m_TextScene;
    CMwNodRef<CPlugFont> m_Font;
    CMwNodRef<CGameStory> m_CurrentStory;
    CNamedEntry* m_ExitAction = nullptr;     // owned
    CNamedEntry* m_ResetAction = nullptr;    // owned
    CNamedEntry* m_StopPathAction = nullptr; // owned
    u32 m_InputEnabled = 1;
    CMwNodRef<CMwCmdFastCall> m_LogicCommand;
};
