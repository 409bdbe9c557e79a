/*
 * Builds the lobby and race command forms, moves their body through one archive call in both
 * directions, and tells which kinds a guest sends.
 */
#include "game/modes/NetFormGalevinAdmin.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetFormGalevinAdmin, CNetNod)

CNetFormGalevinAdmin::CNetFormGalevinAdmin(u8 kind, u32 number, u32 value, const char* text)
    : m_Kind(kind), m_Number(number), m_Value(value)
{
    if (text != nullptr)
        m_Text = text;
}

u32 CNetFormGalevinAdmin::Archive(CClassicArchive& ar)
{
    // The wire order is kind, number, text, value, unlike the field order; sender and receiver
    // both run this same sequence.
    ar.ArchiveNat8(&m_Kind);
    ar.ArchiveNat32(&m_Number);
    ar.ArchiveString(&m_Text);
    ar.ArchiveNat32(&m_Value);
    return 0;
}

bool CNetFormGalevinAdmin::IsGuestKind(u32 kind)
{
    switch (kind)
    {
    case Kind_Hello:
    case Kind_Select:
    case Kind_Confirm:
    case Kind_RaceStarted:
    case Kind_Ready:
    case Kind_EndRace:
        return true;
    default:
        return false;
    }
}
