/*
 * Keeps one participant's record in step with the global game object. The reflected Boat member
 * and SetBoat check the index and look up the boat's name through CSalvorin, and NotifyChanged
 * then tells the game. Archiving goes through ArchiveChunk: several chunk ids share ArchiveRecord
 * with different counts of reserved words, and the boat-and-login chunk rebuilds the boat index
 * from its name when reading. WriteChunk puts the id before the body, as a chunk loop reads it.
 * CopyFrom copies the record and score fields only.
 */
#include "regatta/OrqPlayerInfo.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "regatta/Salvorin.h"

MW_REGISTER_CLASS(COrqPlayerInfo, CMwNod)

namespace
{
// Labels for the PlayerType enum member, in EOrqPlayerType order from 0 to 3.
const char* const s_PlayerTypeNames[] = {"Human", "Computer", "Net", "Spectator"};
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
} // namespace

struct COrqPlayerInfo::SMwMembers
{
    using C = COrqPlayerInfo;
    static inline CMwMemberInfo Name =
        MwMemberValue(EMwType_String, MemberName, "Name", MW_FIELD(C, m_Name), "Name", ReadWrite);
    static inline CMwMemberInfo Flag =
        MwMemberValue(EMwType_Natural, MemberFlag, "Flag", MW_FIELD(C, m_Flag), "Flag", ReadWrite);
    // Boat carries VirtualSet access, so menu writes pass through the index check in VirtualSet
    // instead of a plain store.
    static inline CMwMemberInfo Boat = MwMemberValue(EMwType_Natural, MemberBoat, "Boat", MW_FIELD(C, m_Boat),
                                                     "Boat", ReadWrite | MwAccess_VirtualSet);
    static inline CMwMemberInfo CumuledScore =
        MwMemberValue(EMwType_Natural, MemberCumuledScore, "CumuledScore", MW_FIELD(C, m_CumuledScore),
                      "CumuledScore", MwAccess_Read);
    static inline CMwMemberInfo Score =
        MwMemberValue(EMwType_Natural, MemberScore, "Score", MW_FIELD(C, m_Score), "Score", ReadWrite);
    static inline CMwMemberInfo Color = MwMemberValue(
        EMwType_Color, MemberColor, "Color", MW_FIELD_HEAD(C, m_Color, f32[3]), "Color", MwAccess_Read);
    static inline CMwMemberInfoEnum PlayerType =
        MwMemberEnum(MemberPlayerType, "PlayerType", MW_FIELD(C, m_PlayerType), "PlayerType", MwAccess_Read,
                     MwToolFlags_Default, "", s_PlayerTypeNames);
    static inline CMwMemberInfo Id =
        MwMemberValue(EMwType_Natural, MemberId, "Id", MW_FIELD(C, m_Id), "Id", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&Name,  &Flag,  &Boat,       &CumuledScore,
                                                  &Score, &Color, &PlayerType, &Id};
};
MW_REGISTER_MEMBERS(COrqPlayerInfo, COrqPlayerInfo::SMwMembers::Table)

COrqPlayerInfo::COrqPlayerInfo() = default;

COrqPlayerInfo::~COrqPlayerInfo() = default;

namespace
{
// Participant records are made by the class factory from menus, files and
// peers' bytes, with nothing to hand them the game: the game object is global
// here.
CSalvorin* TheGame()
{
    return CSalvorin::Get();
}
} // namespace

u32 COrqPlayerInfo::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path != nullptr ? path->GetCurrentMember() : nullptr;
    if (member == nullptr || member->m_MemberId != MemberBoat)
        return CMwNod::VirtualSet(path, value);
    // A write with no value is refused with the null-or-range code before the path is touched.
    if (value == nullptr)
        return MwParam_NullOrRange;
    // Boat is handled here, so its step is taken off the path.
    path->Pop(nullptr);
    const u32 index = *static_cast<const u32*>(value);
    CSalvorin* game = TheGame();
    // An index the game rejects, or a missing game, is dropped but still answered Ok; m_Boat then
    // stays as it was.
    if (game != nullptr && game->IsBoatIndexValid(index))
        SetBoat(index);
    return MwParam_Ok;
}

void COrqPlayerInfo::ArchiveRecord(CClassicArchive& ar, u32 reservedWords)
{
    ar.ArchiveString(&m_Name);
    ar.ArchiveNat32(&m_Flag);
    ar.ArchiveNat32(&m_Boat);
    // Reserved words keep older layouts readable: a reader consumes each into a local and drops
    // it, and a writer writes zeros. With 2, two u32 sit between Boat and the colour.
    for (u32 i = 0; i < reservedWords; ++i)
    {
        u32 reserved = 0;
        ar.ArchiveNat32(&reserved);
    }
    // The colour goes out as four floats in r, g, b, a order.
    ar.ArchiveReal(&m_Color.r);
    ar.ArchiveReal(&m_Color.g);
    ar.ArchiveReal(&m_Color.b);
    ar.ArchiveReal(&m_Color.a);
}

u32 COrqPlayerInfo::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // ClassId carries one reserved word and ClassId+1 carries two; ClassId+2, the only one the
    // chunk list writes, and ClassId+3 carry none.
    case ChunkRecordReserved:
        ArchiveRecord(ar, 1);
        return 0;
    case ChunkRecordTwoReserved:
        ArchiveRecord(ar, 2);
        return 0;
    case ChunkRecord:
    case ChunkRecordCopy:
        ArchiveRecord(ar, 0);
        return 0;
    case ChunkBoatLogin:
        ar.ArchiveString(&m_BoatName);
        if (!ar.IsWriting())
        {
            CSalvorin* game = TheGame();
            // On reading, the local catalogue decides the index from the name; without a game the
            // index falls back to 0.
            m_Boat = game != nullptr ? game->FindBoatByName(m_BoatName.GetText(), -1) : 0;
        }
        // The login follows the boat name, and readers depend on this order.
        ar.ArchiveString(&m_Login);
        return 0;
    default:
        // Unknown ids go to the base node.
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void COrqPlayerInfo::WriteChunk(CClassicArchive& ar, u32 chunkId)
{
    // The id goes first so the reader's chunk loop can dispatch the body to the same ArchiveChunk
    // case.
    ar.WriteNat32(&chunkId, 1, true);
    ArchiveChunk(ar, chunkId);
}

void COrqPlayerInfo::CopyFrom(const CMwNod* nod)
{
    // A null node, a self-copy or a node of another class is ignored.
    if (nod == nullptr || nod == this || !nod->IsKindOf(ClassId))
        return;
    const auto* other = static_cast<const COrqPlayerInfo*>(nod);
    // m_PlayerType, m_Id and m_RaceTimeText are not copied, so the target keeps its own kind,
    // number and time text.
    m_Name = other->m_Name;
    m_Flag = other->m_Flag;
    m_Boat = other->m_Boat;
    m_BoatName = other->m_BoatName;
    m_Score = other->m_Score;
    m_CumuledScore = other->m_CumuledScore;
    m_Color = other->m_Color;
    m_Login = other->m_Login;
}

void COrqPlayerInfo::SetBoat(u32 index)
{
    m_Boat = index;
    CSalvorin* game = TheGame();
    if (game != nullptr)
    {
        m_BoatName = game->GetBoatName(index);
        const u32 boatClass = game->GetBoatType();
        // Only the first menu participant, with a race description set, records its choice for
        // each boat class. For example, class 1 with index 4 stores boat 4's name in
        // m_ChosenBoatNames[1]; a class at or above BoatClassCount stores nothing.
        if (game->GetRaceDesc() != nullptr && game->GetMenuParticipant(0) == this &&
            boatClass < CSalvorin::BoatClassCount)
            game->m_ChosenBoatNames[boatClass] = m_BoatName;
    }
    // This is reached with or without a game; NotifyChanged itself does nothing without one.
    NotifyChanged();
}

bool COrqPlayerInfo::CheckBoat()
{
    CSalvorin* game = TheGame();
    // No game counts as invalid. m_Boat is then reset to 0 while m_BoatName keeps the old name.
    const bool valid = game != nullptr && game->IsBoatIndexValid(m_Boat);
    if (!valid)
        m_Boat = 0;
    return valid;
}

void COrqPlayerInfo::NotifyChanged()
{
    // Without a game object nothing is told.
    if (CSalvorin* game = TheGame())
        game->OnPlayerInfoChanged(this);
}
