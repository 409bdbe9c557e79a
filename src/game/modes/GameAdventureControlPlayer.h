// CGameAdventureControlPlayer: the keyboard control of the adventure mode's
// first player: nine keys write the intentions of its player (a
// COldGamePlayerAdventure; with another kind of player nothing is written),
// and player 1's camera has three links (a smooth chase view, a view along
// a path of the story's scene, the character's eye view) between which
// "NEXT" switches. The eye view hides the character.
#pragma once

#include "game/GameControlPlayerInput.h"
#include "input/NamedEntry.h"

#include <memory>

class CGameApp;
class COldGamePlayerAdventure;

class CGameAdventureControlPlayer : public CGameControlPlayerInput
{
    MW_DECLARE_CLASS(CGameAdventureControlPlayer, 0x0304B000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Action1 = ClassId,
        Member_Action2,
    };
    static constexpr u32 EntryCount = 9;
    static constexpr u32 EyeLink = 2;
    static constexpr f32 CameraFov = 90.f;
    // The eye view's height above the character's origin.
    static constexpr f32 EyeHeight = 0.6f;

    CGameAdventureControlPlayer();
    ~CGameAdventureControlPlayer() override;

    // CMwNod's members, CGameControlPlayer's three and its own two: the
    // keyboard control's Keyboard is left out of the list (still reached by
    // its id).
    u32 GetMemberId(u32 index) const override;
    u32 GetMemberCount() const override;

    void WriteNetState(CClassicBuffer* stream) override;
    void Update() override;
    // By the entry's code: 0 run, 1 walk back, 2 turn left, 3 turn right and
    // 5 jump follow the value; 4 switches to the next camera link on press.
    void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) override;
    // Nothing: the camera is made by SetupCameraForGame.
    void SetupCamera(CScene* scene, CSystemWindow* window) override;
    // The nine entries (made on the first call, then reused) bound to their
    // keys on the port's first keyboard, in its last added map.
    void BindInputs(CInputPort* inputPort, u32 playerIndex) override;

    // The camera and its three links on the player's mobil, in the scene of
    // the game's current stage; nothing when the control has a camera.
    void SetupCameraForGame(CGameApp* game);
    void SelectCameraLink(u32 index);
    void NextCameraLink();

    // The player when it is an adventure player, else null.
    COldGamePlayerAdventure* GetAdventurePlayer() const;
    const CNamedEntry* GetEntry(u32 index) const
    {
        return index < EntryCount && m_Entries ? &m_Entries[index] : nullptr;
    }

    u32 m_InitialCameraLink = EyeLink;
    u32 m_Action1 = 0;
    u32 m_Action2 = 0;

private:
    std::unique_ptr<CNamedEntry[]> m_Entries;
};

// The links of an adventure camera (the keyboard control's and the computer
// control's): made on the player's mobil in the game's current stage, and
// switched with the eye view hiding the mobil.
void AdventureSetupCamera(CGameControlPlayer& control, CGameApp* game, u32 initialLink);
void AdventureSelectCameraLink(CGameControlPlayer& control, u32 index);
void AdventureNextCameraLink(CGameControlPlayer& control);
