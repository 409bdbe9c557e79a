// CGameCPCharacterInput: the keyboard control of a walking character player
// (CGamePlayerCharacter): six keys set the player's movement flags, and a
// chase camera with two target links (a distant and a close view) follows
// the player's character.
#pragma once

#include "game/GameControlPlayerInput.h"
#include "geometry/GmVec3.h"
#include "input/NamedEntry.h"

#include <memory>

class CInputDevice;
class CMwCmdFastCall;

class CGameCPCharacterInput : public CGameControlPlayerInput
{
    MW_DECLARE_CLASS(CGameCPCharacterInput, 0x03014000)

public:
    static constexpr u32 ActionCount = 6;
    static constexpr f32 CameraFov = 60.f;
    static constexpr f32 CameraFar = 22000.f;

    CGameCPCharacterInput();
    // Uninstalls and releases the input command and frees the actions.
    ~CGameCPCharacterInput() override;

    // Nothing.
    void Update() override;
    // The control's start, then the input command installed.
    void Start() override;
    // The control's stop, then the input command uninstalled.
    void Stop() override;
    // Codes 0 to 5 set the player's movement flag of that code (1 pressed,
    // 0 released) when the player walks a character; anything else is ignored.
    void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) override;
    // A new camera in the scene with two target links on the player's mobil
    // (none without one); the first one switched on.
    void SetupCamera(CScene* scene, CSystemWindow* window) override;
    // The six actions (made once, then reused) with the player index, bound
    // to their keys on the port's first keyboard in its last added map.
    void BindInputs(CInputPort* inputPort, u32 playerIndex) override;

    // Switches to another existing camera link.
    void SelectCameraLink(u32 index);

    // The input step (scheme 132): nothing.
    void InputStep();

    const CNamedEntry* GetAction(u32 code) const
    {
        return code < ActionCount && m_Actions ? &m_Actions[code] : nullptr;
    }
    CMwCmdFastCall* GetInputCommand() const { return m_InputCommand.Get(); }

    GmVec3 m_TargetOffset{0.f, 1.f, 0.f};

private:
    std::unique_ptr<CNamedEntry[]> m_Actions;
    CMwNodRef<CMwCmdFastCall> m_InputCommand;
};

// The input index of a keyboard's key by name (its position in the key
// list); 0xFFFFFFFF when the keyboard has no such key.
u32 FindKeyboardKeyIndex(const CInputDevice& keyboard, const char* name);
