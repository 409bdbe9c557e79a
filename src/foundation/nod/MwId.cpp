// MwId and the global name table.
#include "foundation/nod/MwId.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/NumericLocale.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
constinit CMwIdNameTable* s_NameTable = nullptr;

// The stored name of a name index, or null when the index is not in the table.
const CMwIdName* NameEntryOf(u32 index)
{
    if (!s_NameTable || index >= s_NameTable->GetCount())
        return nullptr;
    return &(*s_NameTable)[index];
}

// The number a version-1 record of code 3 holds as decimal text (leading
// blanks and a sign accepted, conversion stopping at the first other
// character). Only 0..0x3FFFFFFF is a number identifier: anything else reads
// as unassigned.
u32 NumberFromText(const CFastString& text)
{
    long long value;
    {
        CNumericLocaleScope locale;
        errno = 0;
        value = std::strtoll(text.GetText(), nullptr, 10);
    }
    if (errno == ERANGE || value < 0 || value > static_cast<long long>(MwId::ValueMask))
        return MwId::Unassigned;
    return static_cast<u32>(value);
}
} // namespace

void CreateMwIdNameTable()
{
    if (!s_NameTable)
        s_NameTable = new CMwIdNameTable;
}

void DeleteMwIdNameTable()
{
    delete s_NameTable;
    s_NameTable = nullptr;
}

CMwIdNameTable* GetMwIdNameTable()
{
    return s_NameTable;
}

u32 MwId::FromName(const char* text)
{
    if (!text)
        text = "";
    CreateMwIdNameTable();
    const u32 found = FindName(text);
    if (found != Unassigned)
        return found;
    const u32 count = s_NameTable->GetCount();
    s_NameTable->AddUninit().Set(text);
    return count;
}

u32 MwId::FindName(const char* text)
{
    if (!text)
        text = "";
    if (!s_NameTable)
        return Unassigned;
    const size_t length = std::strlen(text);
    const u32 count = s_NameTable->GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        const CMwIdName& entry = (*s_NameTable)[i];
        if (entry.GetLength() == length && std::memcmp(entry.GetText(), text, length) == 0)
            return i;
    }
    return Unassigned;
}

MwId MwId::CreateFromName(const char* text)
{
    return MwId(FromName(text) | KindName);
}

CFastString MwId::GetName() const
{
    CFastString text;
    GetNameInto(text);
    return text;
}

void MwId::GetNameInto(CFastString& text) const
{
    switch (GetKind())
    {
    case KindNumber:
    {
        CNumericLocaleScope locale;
        text.Format("Id%d", static_cast<s32>(m_Value));
        break;
    }
    case KindName:
    case KindName2:
        if (const CMwIdName* entry = NameEntryOf(m_Value & ValueMask))
            text.SetString(*entry);
        else
            text.Clear();
        break;
    default:
        text.Set("Unassigned");
        break;
    }
}

const CFastString* MwId::GetNameEntry() const
{
    if (GetKind() != KindName)
        return nullptr;
    return NameEntryOf(m_Value & ValueMask);
}

// Version 2 (written): u32 version 2; u32 value (numbers and unassigned: the
// word; names: the kind bits alone); for names the stored name as a string.
// Version 1 (read only): u32 code, then a string when the code is not 0;
// 0 unassigned, 1 a first-kind name, 2 a second-kind name, 3 a number given
// as decimal text, anything else a first-kind name. Other versions read
// nothing more and leave the identifier as it was.
void MwId::Archive(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        u32 version = ArchiveVersion;
        ar.ArchiveNat32(&version);
        const u32 kind = GetKind();
        if (kind == KindName || kind == KindName2)
        {
            u32 value = kind;
            ar.ArchiveNat32(&value);
            CFastString name;
            GetNameInto(name);
            ar.ArchiveString(&name);
        }
        else
        {
            u32 value = m_Value;
            ar.ArchiveNat32(&value);
        }
        return;
    }

    ReadBounded(ar, true, ~0u);
}

bool MwId::ReadBounded(CClassicArchive& ar, bool allowNewName, u32 maxNameLength)
{
    u32 version = 0;
    ar.ArchiveNat32(&version);
    u32 value = Unassigned;
    u32 kind = KindUnassigned;
    CFastString name;
    if (version == 2)
    {
        ar.ArchiveNat32(&value);
        kind = value & KindMask;
        if (kind == KindName || kind == KindName2)
            ar.ArchiveString(&name);
    }
    else if (version == 1)
    {
        u32 code = 0;
        ar.ArchiveNat32(&code);
        if (code != 0)
            ar.ArchiveString(&name);
        kind = code == 0 ? KindUnassigned : code == 2 ? KindName2 : code == 3 ? KindNumber : KindName;
        if (kind == KindNumber)
            value = NumberFromText(name);
    }
    if (version != 1 && version != 2)
        return true; // an unknown version leaves the identifier as it was
    m_Value = Unassigned;
    if (kind != KindName && kind != KindName2)
    {
        m_Value = value;
        return true;
    }
    if (name.GetLength() > maxNameLength)
        return false;
    const u32 index = allowNewName ? FromName(name.GetText()) : FindName(name.GetText());
    if (index == Unassigned)
        return false;
    m_Value = index | kind;
    return true;
}
