/*
 * Implements interactive music. The request methods become listener notices whose payload is the
 * address of a local variable. The scheme list gives each scheme this music as its owner. The
 * member interface routes sets of SetScheme, PlaySegment and PlayMotif to the request methods,
 * while gets of them return empty values. Whenever a scheme leaves the list while its owner is
 * this music, that owner pointer is cleared. The archive chunk reads the whole list before it
 * replaces the current one.
 */
#include "audio/PlugInteractiveMusic.h"

#include "audio/AudioNodArray.h"
#include "audio/PlugFileSegment.h"
#include "audio/PlugFileTemplate.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <vector>

MW_REGISTER_CLASS(CPlugInteractiveMusic, CPlugMusicType)

namespace
{
// The request members: their reads, sets, adds and removes all come here.
constexpr u32 Request = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet |
                        MwAccess_VirtualAdd | MwAccess_VirtualSub;
} // namespace

struct CPlugInteractiveMusic::SMwMembers
{
    using C = CPlugInteractiveMusic;
    static inline CMwMemberInfoClass SetScheme =
        MwMemberClass(Member_SetScheme, "SetScheme", MW_NO_FIELD, "Set Scheme", Request, MwToolFlags_Default,
                      &CPlugMusicScheme::s_MwClassInfo);
    static inline CMwMemberInfoClass PlaySegment =
        MwMemberClass(Member_PlaySegment, "PlaySegment", MW_NO_FIELD, "Play Segment", Request,
                      MwToolFlags_Default, &CPlugFileMusic::s_MwClassInfo);
    static inline CMwMemberInfo PlayMotif =
        MwMemberValue(EMwType_String, Member_PlayMotif, "PlayMotif", MW_NO_FIELD, "Play Motif", Request);
    // Sets and removes of Schemes go through VirtualSet and VirtualSub; VirtualAdd refuses it.
    static inline CMwMemberInfoContainer Schemes = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Schemes, "Schemes", MW_FIELD(C, m_Schemes),
        "Schemes",
        MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Scheme", &CPlugMusicScheme::s_MwClassInfo);

    static inline CMwMemberInfo* const Table[] = {&SetScheme, &PlaySegment, &PlayMotif, &Schemes};
};
MW_REGISTER_MEMBERS(CPlugInteractiveMusic, CPlugInteractiveMusic::SMwMembers::Table)

CPlugInteractiveMusic::~CPlugInteractiveMusic()
{
    // A scheme that outlives this music must not keep a pointer to it.
    for (CPlugMusicScheme* scheme : m_Schemes)
        if (scheme->GetOwnerMusic() == this)
            scheme->SetOwnerMusic(nullptr);
    // The owner pointers are cleared in the loop above, while every entry is still held.
    AudioNodArrayReleaseAll(m_Schemes);
}

// ---------------------------------------------------------------------------
// Requests

void CPlugInteractiveMusic::SetScheme(CPlugMusicScheme* scheme)
{
    // The payload is the address of this local, so listeners must read the pointer during the
    // notice and not keep the address.
    CPlugMusicScheme* concerned = scheme;
    NotifyListeners(Change_SetScheme, &concerned);
}

void CPlugInteractiveMusic::PlaySegment(CPlugFileMusic* file)
{
    // Only segment and template files are played; null or another music file, such as a style,
    // returns without a notice.
    if (!file || !(file->IsKindOf(CPlugFileSegment::ClassId) || file->IsKindOf(CPlugFileTemplate::ClassId)))
        return;
    CPlugFileMusic* concerned = file;
    NotifyListeners(Change_PlaySegment, &concerned);
}

void CPlugInteractiveMusic::PlayMotif(const char* name)
{
    // A null name is sent as an empty string, so listeners never get a null text pointer.
    const char* text = name ? name : "";
    NotifyListeners(Change_PlayMotif, &text);
}

// ---------------------------------------------------------------------------
// Schemes

void CPlugInteractiveMusic::AddScheme(CPlugMusicScheme* scheme)
{
    // Null is ignored; nothing here checks whether the scheme is already in the list.
    if (!scheme)
        return;
    AudioNodArrayAppend(m_Schemes, scheme);
    // Set after the append; the scheme passes this owner on to each of its files.
    scheme->SetOwnerMusic(this);
}

void CPlugInteractiveMusic::RemoveSchemeAt(u32 index)
{
    // An index at or past the count is ignored.
    if (index >= m_Schemes.GetCount())
        return;
    // A scheme held elsewhere must not keep a pointer to this music.
    if (m_Schemes[index]->GetOwnerMusic() == this)
        m_Schemes[index]->SetOwnerMusic(nullptr);
    AudioNodArrayRemoveAt(m_Schemes, index);
}

// ---------------------------------------------------------------------------
// Member interface

namespace
{
// Gives 0 for a null path or no current member; 0 is outside this class's ids, so such calls go to
// the base class.
u32 CurrentMemberId(CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    return member ? member->m_MemberId : 0;
}

bool IsRequest(u32 memberId)
{
    // Relies on the three request ids being consecutive from ClassId; Member_Schemes lies just
    // past the range.
    return memberId >= CPlugInteractiveMusic::Member_SetScheme &&
           memberId <= CPlugInteractiveMusic::Member_PlayMotif;
}
} // namespace

u32 CPlugInteractiveMusic::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 memberId = CurrentMemberId(path);
    // Anything but a request, Schemes included, goes to the base class.
    if (!IsRequest(memberId))
        return CPlugMusicType::VirtualGet(path, out);
    // A request holds nothing: none, or an empty name.
    path->Pop(nullptr);
    // A path that continues past a request member names nothing, because a request holds no node
    // to go into.
    if (path->HasCurrent())
        return MwParam_NotFound;
    // Static, so the address stays valid after the return; PlayMotif reads as an empty name and
    // the other two requests read as null.
    static const CFastString s_NoName;
    // out may be null; the result is Ok either way.
    if (out)
        out->m_Value = memberId == Member_PlayMotif ? static_cast<const void*>(&s_NoName) : nullptr;
    return MwParam_Ok;
}

u32 CPlugInteractiveMusic::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = CurrentMemberId(path);
    // The member step is popped, so the shared node-array helper sees only what follows it.
    if (memberId == Member_Schemes)
    {
        path->Pop(nullptr);
        return AudioNodArrayMemberSet(path, value, m_Schemes);
    }
    if (!IsRequest(memberId))
        return CPlugMusicType::VirtualSet(path, value);
    path->Pop(nullptr);
    if (path->HasCurrent())
        return MwParam_NotFound; // a request holds nothing to go on into
    // PlayMotif's value is a CFastString, not a char pointer; a null value is refused here rather
    // than sent as an empty name.
    if (memberId == Member_PlayMotif)
    {
        if (!value)
            return MwParam_NullOrRange;
        PlayMotif(static_cast<const CFastString*>(value)->GetText());
        return MwParam_Ok;
    }
    // The other two requests take a node; null is allowed and means none.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (memberId == Member_SetScheme)
    {
        // A node of the wrong class is refused; null goes through and sends a notice with no
        // scheme.
        if (nod && !nod->IsKindOf(CPlugMusicScheme::ClassId))
            return MwParam_NullOrRange;
        SetScheme(static_cast<CPlugMusicScheme*>(nod));
        return MwParam_Ok;
    }
    // Reached only for PlaySegment; a style or another music file passes this check, PlaySegment
    // then sends nothing, and the set still returns Ok.
    if (nod && !nod->IsKindOf(CPlugFileMusic::ClassId))
        return MwParam_NullOrRange;
    PlaySegment(static_cast<CPlugFileMusic*>(nod));
    return MwParam_Ok;
}

u32 CPlugInteractiveMusic::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const u32 memberId = CurrentMemberId(path);
    // Requests and Schemes both answer an add with NotFound; other ids go to the base class.
    if (!IsRequest(memberId) && memberId != Member_Schemes)
        return CPlugMusicType::VirtualAdd(path, value);
    // Schemes are added by AddScheme only; the requests take no adds.
    path->Pop(nullptr);
    return MwParam_NotFound;
}

u32 CPlugInteractiveMusic::VirtualSub(CMwMemberPath* path, const void* value)
{
    const u32 memberId = CurrentMemberId(path);
    if (memberId == Member_Schemes)
    {
        path->Pop(nullptr);
        // Each removal goes through RemoveSchemeAt, so the scheme's owner pointer is cleared
        // before the entry is released.
        return AudioNodArrayMemberSub(path, value, m_Schemes, [this](u32 index) { RemoveSchemeAt(index); });
    }
    if (!IsRequest(memberId))
        return CPlugMusicType::VirtualSub(path, value);
    path->Pop(nullptr);
    // Requests take no removes.
    return MwParam_NotFound;
}

// ---------------------------------------------------------------------------
// Archive

u32 CPlugInteractiveMusic::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only this class's chunk is handled here; other ids go up the base chain.
    if (chunkId != ClassId)
        return CPlugMusicType::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        AudioNodArrayWrite(ar, m_Schemes);
        return 0;
    }
    std::vector<CMwNodRef<CPlugMusicScheme>> schemes;
    // The list is read into a temporary first, so if the read throws, m_Schemes is left as it was.
    AudioNodArrayRead(ar, schemes, "PlugInteractiveMusic: schemes");
    // The schemes that leave forget this music as their owner.
    for (CPlugMusicScheme* old : m_Schemes)
    {
        // A scheme in both the old and the new list keeps its owner; entries are compared by
        // pointer.
        bool stays = false;
        for (const CMwNodRef<CPlugMusicScheme>& scheme : schemes)
            stays = stays || scheme.Get() == old;
        if (!stays && old->GetOwnerMusic() == this)
            old->SetOwnerMusic(nullptr);
    }
    // The new schemes are not given an owner here; each scheme's own chunk reads its owner link
    // and sets it.
    AudioNodArrayReplace(m_Schemes, schemes);
    return 0;
}
