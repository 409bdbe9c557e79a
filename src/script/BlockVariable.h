// CBlockVariable: one script variable (name, type, value). Blocks keep their
// variables by value in arrays that reallocate; identifiers hold the address
// of a live record found at binding.
//
// Value storage by type: Bool, Integer, Real and Enum in the value word;
// String, Vec2, Vec3 and Iso4 in storage the variable owns alone (null until
// the first assignment for a variable read from a file); Class a node held by
// a dependency link (never counted), cleared when the node goes. Copies are
// deep; MoveFrom hands the storage and the dependency link over to the new
// address, so no node keeps the address of a record that moved.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/cmd/MwScriptClassIds.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

class CClassicArchive;

enum EBlockVariableType : u32
{
    BlockVariable_Bool = 0,
    BlockVariable_Integer = 1,
    BlockVariable_Real = 2,
    BlockVariable_String = 3,
    BlockVariable_Class = 4,
    BlockVariable_Enum = 5,
    BlockVariable_Vec2 = 6,
    BlockVariable_Vec3 = 7,
    BlockVariable_Iso4 = 8,
    BlockVariable_Untyped = 9,
};

static_assert(sizeof(GmVec2) == 8 && sizeof(GmVec3) == 12 && sizeof(GmIso4) == 48, "vector storage sizes");

class CBlockVariable : public CMwNod
{
    MW_DECLARE_CLASS(CBlockVariable, MwScriptClassId::CBlockVariable)
    MW_CHUNK_LIST(CMwNod, {MwScriptClassId::CBlockVariable, MwChunk_ReadWrite})
public:
    CBlockVariable() = default;
    explicit CBlockVariable(const CFastString& name);
    // Typed and with empty storage for the owned types.
    CBlockVariable(const CFastString& name, u32 type);
    ~CBlockVariable() override;
    CBlockVariable(const CBlockVariable&) = delete;
    CBlockVariable& operator=(const CBlockVariable&) = delete;

    // Deep copy of name, flags, type and value.
    void Assign(const CBlockVariable& other);
    // Takes the other's name, flags, value and storage; the other is left
    // untyped and empty. A held node's link moves to this address.
    void MoveFrom(CBlockVariable& other);

    // Copies the value out (see the header); nothing for a null destination or
    // an untyped variable; empty text or zeros when the storage is missing.
    void GetValue(void* destination) const;
    // Copies a value of the variable's type in, creating storage when needed.
    void SetValueFrom(const void* source);
    // Replaces the node held (dependency links kept right).
    void SetNod(CMwNod* nod);
    // Drops the node unless the variable is kept or named "this".
    void DropNodUnlessKept();
    // "Bool", "Integer", ..., the class name followed by "*" for Class;
    // empty for Enum, untyped and a class id that no class has.
    void GetTypeName(CFastString& text) const;
    // Makes the owned storage of the type when absent.
    void MakeStorage();

    // The embedded form of block chunks (name, kept, type, qualifier for
    // Class and Enum); values are never stored.
    void ArchiveEmbedded(CClassicArchive& ar);
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    const CFastString& GetName() const { return m_Name; }
    void SetName(const CFastString& name) { m_Name.SetString(name); }
    u32 GetType() const { return m_Type; }
    // Changes the type: the value is emptied first.
    void SetType(u32 type);

    s32 GetInteger() const { return static_cast<s32>(m_Word); }
    f32 GetReal() const;
    u32 GetWord() const { return m_Word; }
    // The value word itself (read through reflection by address).
    const u32* GetWordAddress() const { return &m_Word; }
    void SetWord(u32 word) { m_Word = word; }
    CMwNod* GetNod() const { return m_Type == BlockVariable_Class ? static_cast<CMwNod*>(m_Ptr) : nullptr; }
    CFastString* GetString() const
    {
        return m_Type == BlockVariable_String ? static_cast<CFastString*>(m_Ptr) : nullptr;
    }
    // The floats of a Vec2, Vec3 or Iso4 (null without storage or of another type).
    f32* GetFloats() const;
    static u32 GetFloatCount(u32 type);

    CFastString m_Name;
    u32 m_Assigned = 0;
    u32 m_Cast = 0;
    u32 m_Kept = 0;
    u32 m_Qualifier = 0;

private:
    void FreeValue();
    // Name, kept and type; reading drops the value.
    void ArchiveNameKeptType(CClassicArchive& ar);

    u32 m_Type = BlockVariable_Untyped;
    u32 m_Word = 0;        // Bool, Integer, Real (bits), Enum
    void* m_Ptr = nullptr; // String, Vec2, Vec3, Iso4 storage (owned) or the Class node (linked)
};
