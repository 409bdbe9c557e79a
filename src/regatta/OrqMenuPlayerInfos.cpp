/*
 * Drives one player's row of the set-up pages. BuildVisual finds the name line and the two icon
 * buttons by the player's number, and each frame Update copies the followed record's name, flag
 * and boat into them. Edits go the other way: the Name member reaches SetName and ApplyName writes
 * it into the record, while the two actions open the game's selection pages for that player.
 * ShowRecord swaps in a foreign record shown read-only and clears m_Follow, which stops Update
 * from overwriting that display. The m_Shown fields remember what the icons show, so an icon is
 * rebuilt only on a change.
 */
#include "regatta/OrqMenuPlayerInfos.h"

#include "control/ControlArchive.h"
#include "control/ControlEntry.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "regatta/OrqMenuUtil.h"

MW_REGISTER_CLASS(COrqMenuPlayerInfos, COrqMenuObject)

struct COrqMenuPlayerInfos::SMwMembers
{
    using C = COrqMenuPlayerInfos;
    // Writes to these members come through VirtualSet, which runs the setters instead of only
    // storing the field.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo PlayerIndex =
        MwMemberValue(EMwType_Natural, MemberPlayerIndex, "PlayerIndex", MW_FIELD(C, m_PlayerIndex),
                      "PlayerIndex", ReadSet);
    static inline CMwMemberInfoAction SelectBoat = MwMemberAction(
        MemberSelectBoat, "SelectBoat", MW_ACTION(C, SelectBoat), "SelectBoat", MwAccess_Write);
    static inline CMwMemberInfoAction SelectFlag = MwMemberAction(
        MemberSelectFlag, "SelectFlag", MW_ACTION(C, SelectFlag), "SelectFlag", MwAccess_Write);
    static inline CMwMemberInfo Name =
        MwMemberValue(EMwType_String, MemberName, "Name", MW_FIELD(C, m_Name), "Name", ReadSet);
    static inline CMwMemberInfo* const Table[] = {&PlayerIndex, &SelectBoat, &SelectFlag, &Name};
};
MW_REGISTER_MEMBERS(COrqMenuPlayerInfos, COrqMenuPlayerInfos::SMwMembers::Table)

namespace
{
// A node reference of an older layout, read and let go.
void DropNodRef(CClassicArchive& ar)
{
    // Reading into a local reference consumes the node's bytes so that the fields after it line
    // up.
    CMwNodRef<CMwNod> dropped;
    ControlArchiveRef(ar, dropped, CMwNod::ClassId);
}

CControl* FindNumbered(const CControlContainer& container, const char* format, u32 number)
{
    CFastString name;
    // For example "ButtonFlag%u" with number 2 looks up the child "ButtonFlag2".
    name.Format(format, number);
    return OrqMenuFindChild(container, name.GetText());
}
} // namespace

COrqMenuPlayerInfos::COrqMenuPlayerInfos() : m_Name("Empty entry")
{
    // Only selection focus is dropped here; BuildVisual later also drops the container's own focus
    // and mouse focus.
    SetFlag(Flag_IsSelectFocusable, false);
}

COrqMenuPlayerInfos::~COrqMenuPlayerInfos() = default;

// ---------------------------------------------------------------------------
// Members and chunks

u32 COrqMenuPlayerInfos::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberPlayerIndex:
    {
        u32 index = 0;
        // A value that MwTakeValue cannot take leaves the index untouched and reports a range
        // error.
        if (!MwTakeValue(path, value, index))
            return MwParam_NullOrRange;
        // Going through the setter makes the widget follow the new player's record at once.
        SetPlayerIndex(index);
        return MwParam_Ok;
    }
    case MemberName:
    {
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        const CFastString name = *static_cast<const CFastString*>(value);
        SetName(name.GetText());
        return MwParam_Ok;
    }
    default:
        return COrqMenuObject::VirtualSet(path, value);
    }
}

u32 COrqMenuPlayerInfos::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks ClassId to ClassId + 2 are declared read-only: their references, counts and flags go
    // into these throwaway slots. Only chunk ClassId + 3 keeps data, the player index, and it is
    // also written.
    u32 dropped[3] = {};
    switch (chunkId)
    {
    case ClassId:
        DropNodRef(ar);
        return 0;
    case ClassId + 1:
        DropNodRef(ar);
        ar.ArchiveNat32(dropped);
        return 0;
    case ClassId + 2:
        DropNodRef(ar);
        DropNodRef(ar);
        ar.ArchiveNat32(dropped);
        ar.ArchiveBool(dropped + 1, 2);
        return 0;
    case ClassId + 3:
        ar.ArchiveNat32(&m_PlayerIndex);
        return 0;
    default:
        return COrqMenuObject::ArchiveChunk(ar, chunkId);
    }
}

void COrqMenuPlayerInfos::SetPlayerIndex(u32 index)
{
    m_PlayerIndex = index;
    // Update acts only while following, so a widget showing a foreign record keeps its display;
    // the children BuildVisual found keep their former number.
    Update();
}

void COrqMenuPlayerInfos::SetName(const char* name)
{
    // Null is stored as the empty string, so ApplyName always has a text to test.
    m_Name = CFastString(name ? name : "");
    ApplyName();
}

void COrqMenuPlayerInfos::SelectBoat()
{
    CSalvorin* game = GetGame();
    // Nothing opens when the index has no record in the game object.
    if (OrqMenuRecord(game, m_PlayerIndex))
        game->OpenBoatSelect(m_PlayerIndex);
}

void COrqMenuPlayerInfos::SelectFlag()
{
    CSalvorin* game = GetGame();
    if (OrqMenuRecord(game, m_PlayerIndex))
        game->OpenFlagSelect(m_PlayerIndex);
}

// ---------------------------------------------------------------------------
// Control

void COrqMenuPlayerInfos::BuildVisual()
{
    COrqMenuObject::BuildVisual();
    // The container itself takes neither focus, path binding nor mouse focus; input goes to its
    // named children.
    SetFlag(Flag_CanHaveFocus, false);
    SetFlag(Flag_BoundByPath, false);
    SetFlag(Flag_IsMouseFocus, false);
    if (HasFlag(Flag_HasSolid))
        SetTreeVisible(false);
    // Children are numbered from 1: player index 0 looks for "ButtonFlag1", "ButtonBoat1" and
    // "EntryName1".
    const u32 number = m_PlayerIndex + 1;
    m_ButtonFlag = FindNumbered(*this, "ButtonFlag%u", number);
    m_ButtonBoat = FindNumbered(*this, "ButtonBoat%u", number);
    m_EntryName = FindNumbered(*this, "EntryName%u", number);
}

void COrqMenuPlayerInfos::UpdateVisual()
{
    ApplyFlagIcon();
    ApplyBoatIcon();
}

void COrqMenuPlayerInfos::ShowControls(bool shown)
{
    // Absent children are skipped, so a page may lack any of the three.
    for (CControl* control : {m_EntryName.Get(), m_ButtonFlag.Get(), m_ButtonBoat.Get()})
    {
        if (!control)
            continue;
        if (shown)
            control->Show();
        else
            control->Hide();
    }
}

void COrqMenuPlayerInfos::SetReadOnly(bool readOnly)
{
    for (CControl* control : {m_ButtonFlag.Get(), m_ButtonBoat.Get(), m_EntryName.Get()})
    {
        if (!control)
            continue;
        control->SetIsReadOnly(readOnly);
        // Read-only also removes keyboard and mouse focus, so such a row cannot be entered at all.
        control->SetFlag(Flag_CanHaveFocus, !readOnly);
        control->SetIsMouseFocus(!readOnly);
    }
}

void COrqMenuPlayerInfos::ShowRecord(const COrqPlayerInfo* record, u32 boatClass)
{
    // Without a record the widget follows its own record again; its display is refreshed by the
    // next Update, not here.
    if (!record)
    {
        SetReadOnly(false);
        m_Follow = 1;
        return;
    }
    // Records of other machines come from the network: an index this game
    // does not know shows the first flag or boat.
    CSalvorin* game = GetGame();
    const u32 flags = game ? game->GetFlagCodes().GetCount() : 0;
    const u32 boats = game ? game->GetBoatCount(boatClass) : 0;
    m_Name = record->m_Name;
    ShowNameOnLine();
    // For example a flag index 7 from another machine, when this game has 5 flag codes, shows flag
    // 0.
    m_ShownFlag = record->m_Flag < flags ? record->m_Flag : 0;
    m_ShownBoat = record->m_Boat < boats ? record->m_Boat : 0;
    m_ShownClass = boatClass;
    ApplyFlagIcon();
    ApplyBoatIcon();
    SetReadOnly(true);
    // Clearing m_Follow keeps Update from replacing the shown record with this machine's.
    m_Follow = 0;
}

// ---------------------------------------------------------------------------
// The record

void COrqMenuPlayerInfos::Update()
{
    CSalvorin* game = GetGame();
    COrqPlayerInfo* record = m_Follow ? OrqMenuRecord(game, m_PlayerIndex) : nullptr;
    if (!record)
        return;
    // Each part is rewritten only when it differs from what is shown, so most per-frame calls
    // change nothing.
    if (m_Name.Compare(record->m_Name) != 0)
    {
        m_Name = record->m_Name;
        ShowNameOnLine();
    }
    if (m_ButtonFlag && record->m_Flag != m_ShownFlag)
    {
        m_ShownFlag = record->m_Flag;
        ApplyFlagIcon();
    }
    const u32 boatClass = game->GetBoatType();
    // A new boat class forces the boat icon even for the same index, since the icon is looked up
    // by class and boat; CheckBoat runs on the record before its boat is read.
    if ((m_ButtonBoat && m_ShownBoat != record->m_Boat) || boatClass != m_ShownClass)
    {
        record->CheckBoat();
        m_ShownBoat = record->m_Boat;
        m_ShownClass = boatClass;
        ApplyBoatIcon();
    }
}

void COrqMenuPlayerInfos::ApplyName()
{
    CSalvorin* game = GetGame();
    COrqPlayerInfo* record = OrqMenuRecord(game, m_PlayerIndex);
    if (!record)
        return;
    // A blank name is not stored: the log says so and the line gets the record's name back.
    if (CSalvorin::IsBlankName(m_Name))
    {
        LogLine.Clear();
        LogLine << "An empty name names nobody: the player keeps the name \"" << record->m_Name.GetText()
                << "\".\r\n";
        LogFlush();
        m_Name = record->m_Name;
        ShowNameOnLine();
        return;
    }
    record->m_Name = m_Name;
    record->NotifyChanged();
    // Player 0 is this machine's player: his other records (the network
    // sessions' among them) and this copy's own settings take the name.
    if (m_PlayerIndex == 0)
        game->SetLocalPlayerName(m_Name);
}

void COrqMenuPlayerInfos::ShowNameOnLine()
{
    // The line reads the name only when it differs from the last one it
    // wrote: the name set here, the line starts from it, never from an
    // older text (the placeholder "Empty entry" the widget starts with).
    CControl* line = m_EntryName.Get();
    // A focused line is left alone so the per-frame refresh cannot overwrite the player's typing;
    // only a CControlEntry has a text to set.
    if (!line || !line->IsKindOf(CControlEntry::ClassId) || line->IsFocused())
        return;
    auto* entry = static_cast<CControlEntry*>(line);
    // Skipping an equal text avoids rebuilding the line's visual every frame.
    if (entry->GetText().Compare(m_Name) == 0)
        return;
    entry->SetText(m_Name.GetText());
    entry->UpdateVisual();
}

bool COrqMenuPlayerInfos::ApplyIcon(CControl* button, CPlugBitmap* texture,
                                    CMwNodRef<CPlugBitmapAddress>& address, bool opacity)
{
    CPlugTree* tree = button ? button->GetTree() : nullptr;
    CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    if (!shader || !texture)
        return false;
    // A shader with a first bitmap address just gets the new texture; otherwise the widget's own
    // address, made on the first call and kept in the given member, is attached at slot 0 and set
    // as map 0.
    if (shader->GetBitmapAddressCount() > 0 && shader->GetBitmapAddress(0))
        shader->GetBitmapAddress(0)->SetBitmap(texture);
    else
    {
        if (!address)
            address = new CPlugBitmapAddress;
        address->Attach(shader, texture, 0);
        shader->SetMap(0, address.Get());
    }
    // Only the boat icon asks for opacity: a texture with alpha on a material shader then takes
    // opacity from its diffuse map.
    if (opacity && OrqMenuHasAlpha(texture) && shader->IsKindOf(CPlugShaderMaterial::ClassId))
        static_cast<CPlugShaderMaterial*>(shader)->SetHasOpacityInDiffuse(true);
    return true;
}

void COrqMenuPlayerInfos::ApplyFlagIcon()
{
    CSalvorin* game = GetGame();
    if (!game || !m_ButtonFlag)
        return;
    CMwNodRef<CPlugBitmap> texture = game->GetFlagTexture(m_ShownFlag);
    ApplyIcon(m_ButtonFlag.Get(), texture.Get(), m_FlagAddress, false);
}

void COrqMenuPlayerInfos::ApplyBoatIcon()
{
    CSalvorin* game = GetGame();
    if (!game || !m_ButtonBoat)
        return;
    CMwNodRef<CPlugBitmap> texture = game->GetBoatIcon(m_ShownClass, m_ShownBoat);
    ApplyIcon(m_ButtonBoat.Get(), texture.Get(), m_BoatAddress, true);
}
