// CGameControlPlayerInput: a control driven by the keyboard and the mouse
// through input actions. Abstract: each game's input control implements it.
#pragma once

#include "game/GameControlPlayer.h"

class CInputPort;
class CScene;
class CSystemKeyboard;
class CSystemMouse;
class CSystemWindow;
struct CNamedEntry;

class CGameControlPlayerInput : public CGameControlPlayer
{
    MW_DECLARE_CLASS(CGameControlPlayerInput, 0x03013000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Keyboard = ClassId,
    };

    CGameControlPlayerInput();
    ~CGameControlPlayerInput() override;

    // ---- Operations added, in table order ----
    // An input action of the control's bindings changed: its record, the
    // button state (non-zero when pressed) and the analog value.
    virtual void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) = 0;
    // Creates the player's camera and its links.
    virtual void SetupCamera(CScene* scene, CSystemWindow* window) = 0;
    // Creates the control's input actions on the port, each with the tag.
    virtual void BindInputs(CInputPort* inputPort, u32 tag) = 0;

    // A mouse becomes Mouse, a keyboard Keyboard; other nodes are ignored.
    // No reference is taken.
    void SetInputDevice(CMwNod* device);

    CSystemKeyboard* GetKeyboard() const { return m_Keyboard; }
    CSystemMouse* GetMouse() const { return m_Mouse; }

    CSystemKeyboard* m_Keyboard = nullptr; // not counted
    CSystemMouse* m_Mouse = nullptr;       // not counted
};
