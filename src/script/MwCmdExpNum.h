// CMwCmdExpNum: numeric expressions (kind 4): m_Type 0 Integer (signed 32
// bits) or 1 Real (float), then the 4 value bytes.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExp.h"

#include <bit>

class CMwCmdExpNum : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpNum, MwScriptClassId::CMwCmdExpNum)
    MW_CHUNK_LIST(CMwCmdExp, {MwScriptClassId::CMwCmdExpNum, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Type_Integer = 0,
        Type_Real = 1,
    };

    CMwCmdExpNum() : CMwCmdExp(MwExpKind_Num) {}

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 IsEqual(const CMwCmdExp* other) const override;
    void* GetValuePtr() override { return &m_Value; }
    void* GetValueRef() override { return &m_Value; }
    void SetValue(const void* value) override;
    void GetParamValue(CMwValueHolder* holder) override;
    void ToString(CFastString& text) override;

    s32 GetInteger() const { return static_cast<s32>(m_Value); }
    f32 GetRealBits() const { return std::bit_cast<f32>(m_Value); }
    // The value as a float: the integer converted for type 0, else the bits.
    f32 GetRealValue() const
    {
        return m_Type == Type_Integer ? static_cast<f32>(GetInteger()) : GetRealBits();
    }
    void SetInteger(s32 value)
    {
        m_Type = Type_Integer;
        m_Value = static_cast<u32>(value);
    }
    void SetReal(f32 value)
    {
        m_Type = Type_Real;
        m_Value = std::bit_cast<u32>(value);
    }

    u32 m_Type = Type_Integer;
    u32 m_Value = 0; // the integer or the float's bits
};
