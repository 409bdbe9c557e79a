// MwId: the engine's 32-bit identifier, a number or an interned name.
//
// Top two bits: 00 a number (0..0x3FFFFFFF), 01 a name, 10 a name of the
// second kind, 11 unassigned (0xFFFFFFFF is the unassigned value; any word
// with both top bits set reads as unassigned). Names live in one global name
// table; an identifier holds the table index in its low 30 bits. Identifiers
// compare as whole words, so the two name kinds of one text differ.
//
// The name table: names appended in order of first use, never removed, so an
// index stays valid for the life of the table (the address of an entry does
// not: entries move when the table grows).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

class CClassicArchive;

// One entry of the name table: a name. Carried over by move when the table grows.
class CMwIdName : public CFastString
{
public:
    CMwIdName() = default;
    CMwIdName& operator=(const CMwIdName& other) = default;
};

using CMwIdNameTable = CFastBuffer<CMwIdName>;

// Creates the empty name table (start-up); DeleteMwIdNameTable frees it with
// all its names (shutdown). Interning a name while no table exists creates it.
void CreateMwIdNameTable();
void DeleteMwIdNameTable();
// The table, or null.
CMwIdNameTable* GetMwIdNameTable();

class MwId
{
public:
    static constexpr u32 Unassigned = 0xFFFFFFFFu;
    static constexpr u32 KindMask = 0xC0000000u;
    static constexpr u32 KindNumber = 0x00000000u;
    static constexpr u32 KindName = 0x40000000u;
    static constexpr u32 KindName2 = 0x80000000u;
    static constexpr u32 KindUnassigned = 0xC0000000u;
    static constexpr u32 ValueMask = 0x3FFFFFFFu;
    static constexpr u32 ArchiveVersion = 2;

    constexpr MwId() : m_Value(Unassigned) {}
    constexpr explicit MwId(u32 value) : m_Value(value) {}

    constexpr u32 GetValue() const { return m_Value; }
    constexpr u32 GetKind() const { return m_Value & KindMask; }
    constexpr bool IsNumber() const { return GetKind() == KindNumber; }
    constexpr bool IsName() const { return GetKind() == KindName || GetKind() == KindName2; }
    constexpr bool IsUnassigned() const { return GetKind() == KindUnassigned; }
    constexpr bool operator==(const MwId& other) const { return m_Value == other.m_Value; }
    constexpr bool operator!=(const MwId& other) const { return m_Value != other.m_Value; }

    // Index of the entry equal to the text (byte by byte, case-sensitive);
    // a text not yet in the table is appended. The caller adds the kind bits.
    static u32 FromName(const char* text);
    // FromName(text) | 0x40000000.
    static MwId CreateFromName(const char* text);

    // Text form: "Id%d" for a number, the stored name for both name kinds,
    // "Unassigned" for the rest. A name whose index is not in the table gives
    // the empty text.
    CFastString GetName() const;
    void GetNameInto(CFastString& text) const;
    // The stored name of a first-kind name; null for every other kind and for
    // an index that is not in the table.
    const CFastString* GetNameEntry() const;

    // Reads (versions 1 and 2) or writes (version 2) the identifier, the
    // direction given by the archive.
    void Archive(CClassicArchive& ar);
    // Reads as Archive does, for an identifier from a peer: a name longer
    // than maxNameLength, or one not yet in the table while allowNewName is
    // false, leaves the identifier Unassigned and answers false (the bytes
    // are consumed all the same).
    bool ReadBounded(CClassicArchive& ar, bool allowNewName, u32 maxNameLength);
    // Index of the entry equal to the text, or Unassigned: never appends.
    static u32 FindName(const char* text);

    u32 m_Value;
};

static_assert(sizeof(MwId) == 4, "an identifier is one 32-bit word");
