/*
 * Publishes and stores one course point. The member table shows type and side as editable enums
 * and the mobil as read-only. The class's chunk stores side, type and mobil in that order, and the
 * 2D position is read from the mobil's location.
 */
#include "regatta/OrqCourseComponent.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "game/GameMobil.h"
#include "game/GameNodLists.h"

MW_REGISTER_CLASS(COrqCourseComponent, CMwNod)

namespace
{
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
// Indexed by the enum values: Type 0 Start, 1 In, 2 End; Side 0 Left, 1 Right.
const char* const s_TypeNames[] = {"Start", "In", "End"};
const char* const s_SideNames[] = {"Left", "Right"};
} // namespace

struct COrqCourseComponent::SMwMembers
{
    using C = COrqCourseComponent;
    static inline CMwMemberInfoEnum Type = MwMemberEnum(Member_Type, "Type", MW_FIELD(C, m_Type), "Type",
                                                        ReadWrite, MwToolFlags_Default, "", s_TypeNames);
    static inline CMwMemberInfoEnum Side = MwMemberEnum(Member_Side, "Side", MW_FIELD(C, m_Side), "Side",
                                                        ReadWrite, MwToolFlags_Default, "", s_SideNames);
    static inline CMwMemberInfoClass GameMobil =
        MwMemberClass(Member_GameMobil, "GameMobil", MW_FIELD(C, m_GameMobil), "GameMobil", MwAccess_Read,
                      MwToolFlags_Default, &CGameMobil::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Type, &Side, &GameMobil};
};
MW_REGISTER_MEMBERS(COrqCourseComponent, COrqCourseComponent::SMwMembers::Table)

COrqCourseComponent::COrqCourseComponent() = default;

COrqCourseComponent::~COrqCourseComponent() = default;

u32 COrqCourseComponent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Every other chunk id is handed to the base node.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // Side before type is the stored layout, and reading and writing share this one path, so
    // swapping the two calls would read existing archives with the fields exchanged.
    ar.ArchiveNat32(&m_Side);
    ar.ArchiveNat32(&m_Type);
    // Not counted: the regatta's course mobils hold the mobil.
    m_GameMobil = GameArchiveNod<CGameMobil>(ar, m_GameMobil, true, true);
    return 0;
}

GmVec2 COrqCourseComponent::GetPosition2D() const
{
    if (!m_GameMobil)
    {
        // The flag is mutable so that this const getter can record that the warning went out;
        // later calls return (0, 0) silently.
        if (!m_NoMobilLogged)
        {
            m_NoMobilLogged = true;
            LogLine.Clear();
            LogLine.AppendFormat("Course component without a mobil\r\n");
            LogFlush();
        }
        return GmVec2{0.f, 0.f};
    }
    const GmIso4 location = m_GameMobil->GetLocation();
    // The translation's y is dropped: a mobil at (3, 7, -2) gives (3, -2).
    return GmVec2{location.m_Trans.x, location.m_Trans.z};
}
