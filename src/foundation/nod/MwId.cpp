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
    const size_t length = std::strlen(text);
    const u32 count = s_NameTable->GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        const CMwIdName& entry = (*s_NameTable)[i];
        if (entry.GetLength() == length && std::memcmp(entry.GetText(), text, length) == 0)
            return i;
    }
    s_NameTable->AddUninit().Set(text);
    return count;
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

    u32 version = 0;
    ar.ArchiveNat32(&version);
    if (version == 2)
    {
        u32 value = 0;
        ar.ArchiveNat32(&value);
        const u32 kind = value & KindMask;
        if (kind == KindName || kind == KindName2)
        {
            CFastString name;
            ar.ArchiveString(&name);
            m_Value = FromName(name.GetText()) | kind;
        }
        else
        {
            m_Value = value;
        }
    }
    else if (version == 1)
    {
        u32 code = 0;
        ar.ArchiveNat32(&code);
        CFastString text;
        if (code != 0)
            ar.ArchiveString(&text);
        switch (code)
        {
        case 0:
            m_Value = Unassigned;
            break;
        case 2:
            m_Value = FromName(text.GetText()) | KindName2;
            break;
        case 3:
            m_Value = NumberFromText(text);
            break;
        default:
            m_Value = FromName(text.GetText()) | KindName;
            break;
        }
    }
}
