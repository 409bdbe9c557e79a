// CGamePlayer: one participant of a game: the mobil it moves (its own copy),
// the control that moves it and the holder of its display.
#pragma once

#include "foundation/base/FastString.h"
#include "game/GameNod.h"

class CGameControlPlayer;
class CGameUIPlayer;
class CSceneMobil;

class CGamePlayer : public CGameNod
{
    MW_DECLARE_CLASS(CGamePlayer, 0x03002000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Control = ClassId,
        Member_Mobil = ClassId + 1,
        Member_UI = ClassId + 2,
        Member_Name = ClassId + 3,
    };

    CGamePlayer();
    // Releases the holder and the control; a mobil that is in a scene is
    // detached from it first, then released.
    ~CGamePlayer() override;

    // Control: through SetControl.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Operations added, in table order ----
    // Whether the player takes part (true here).
    virtual bool IsActive();
    // The holder's Update, then the control's (each when present).
    virtual void Update();
    // Keeps the control (counted) and makes this player its player; the old
    // control is released, its player left as it is.
    virtual void SetControl(CGameControlPlayer* control);
    // Keeps the holder (counted) and makes this player its player.
    virtual void SetUI(CGameUIPlayer* ui);
    // Releases the old mobil and keeps a duplicate of the given one: the
    // player always moves its own copy. None leaves no mobil.
    virtual void SetMobil(CSceneMobil* mobil);
    virtual void SetName(const char* text);

    CGameControlPlayer* GetControl() const { return m_Control; }
    CGameUIPlayer* GetUI() const { return m_UI; }
    CSceneMobil* GetMobil() const { return m_Mobil; }
    const CFastString& GetName() const { return m_Name; }

    CGameUIPlayer* m_UI = nullptr;           // counted
    CGameControlPlayer* m_Control = nullptr; // counted
    CSceneMobil* m_Mobil = nullptr;          // counted
    s32 m_PlayerId = -1;
    CFastString m_Name;
};
