/*
 * Registers the abstract input control with one read-only reflected member, Keyboard.
 * SetInputDevice sorts a device node by class into the mouse or keyboard pointer.
 */
#include "game/GameControlPlayerInput.h"

#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"

MW_REGISTER_ABSTRACT(CGameControlPlayerInput, CGameControlPlayer)

struct CGameControlPlayerInput::SMwMembers
{
    static inline CMwMemberInfoClass Keyboard =
        MwMemberClass(Member_Keyboard, "Keyboard", MW_FIELD(CGameControlPlayerInput, m_Keyboard), "Keyboard",
                      MwAccess_Read, MwToolFlags_Default, &CSystemKeyboard::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Keyboard};
};
MW_REGISTER_MEMBERS(CGameControlPlayerInput, CGameControlPlayerInput::SMwMembers::Table)

CGameControlPlayerInput::CGameControlPlayerInput() = default;

CGameControlPlayerInput::~CGameControlPlayerInput() = default;

void CGameControlPlayerInput::SetInputDevice(CMwNod* device)
{
    if (!device)
        return;
    // The mouse is tested first. Null, or a node of neither kind, leaves both pointers as they
    // were, and a replaced pointer is overwritten, not released.
    if (device->IsKindOf(CSystemMouse::ClassId))
        m_Mouse = static_cast<CSystemMouse*>(device);
    else if (device->IsKindOf(CSystemKeyboard::ClassId))
        m_Keyboard = static_cast<CSystemKeyboard*>(device);
}
