// CGameVorkadelCPInput: the keyboard control of the brawler's hero. It binds
// seven actions to keys, turns each action change into an intention of its
// fighter, and owns the hero's camera with three links the player cycles.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameControlPlayerInput.h"
#include "geometry/GmVec3.h"

class CGameVorkadelPlayer;

class CGameVorkadelCPInput : public CGameControlPlayerInput
{
    MW_DECLARE_CLASS(CGameVorkadelCPInput, 0x03010000)

public:
    enum EAction : u32
    {
        Action_Forward = 0,
        Action_Backward,
        Action_Left,
        Action_Right,
        Action_Attack,
        Action_Jump,
        Action_Camera,
        Action_Count,
    };
    static const char* const ActionNames[Action_Count];
    // The keys, by their index in the keyboard's key table.
    static const u32 ActionKeys[Action_Count];
    static constexpr u32 InputScheme = 132;
    static constexpr f32 TurnValue = 0.9f;
    static constexpr f32 CameraFar = 10000.f;

    CGameVorkadelCPInput();
    // Stops the input command; the actions deleted.
    ~CGameVorkadelCPInput() override;

    void Update() override {}
    void Start() override;
    void Stop() override;
    void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) override;
    void SetupCamera(CScene* scene, CSystemWindow* window) override;
    void BindInputs(CInputPort* inputPort, u32 tag) override;

    // The input command's method: nothing.
    void InputStep() {}
    CGameVorkadelPlayer* GetFighter() const;
    const CNamedEntry* GetAction(u32 index) const
    {
        return index < Action_Count ? m_Actions[index] : nullptr;
    }
    CMwCmdFastCall* GetInputCommand() const { return m_InputCommand.Get(); }
    // Switches to link (current + 1) modulo 3.
    void NextCameraLink();

    GmVec3 m_TargetOffset{0.f, 1.f, 0.f};

private:
    void DeleteActions();

    CNamedEntry* m_Actions[Action_Count] = {};
    CMwNodRef<CMwCmdFastCall> m_InputCommand;
};
