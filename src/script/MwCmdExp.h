// CMwCmdExp: the base of expressions. The typed classes (Bool 0, Class 1,
// Enum 2, Iso4 3, Num 4, String 5, Vec2 6, Vec3 7; -1 bare) store their value
// inline after the kind and implement the value operations.
#pragma once

#include "foundation/base/FastString.h"
#include "script/MwCmdScript.h"

struct CMwValueHolder;

enum EMwExpKind : s32
{
    MwExpKind_None = -1,
    MwExpKind_Bool = 0,
    MwExpKind_Class = 1,
    MwExpKind_Enum = 2,
    MwExpKind_Iso4 = 3,
    MwExpKind_Num = 4,
    MwExpKind_String = 5,
    MwExpKind_Vec2 = 6,
    MwExpKind_Vec3 = 7,
};

class CMwCmdExp : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdExp, MwScriptClassId::CMwCmdExp)
public:
    CMwCmdExp() = default;

    s32 GetKind() const { return m_Kind; }

    // 1 when the current values of the two expressions (of one typed class)
    // are equal.
    virtual u32 IsEqual(const CMwCmdExp* other) const;
    // The address of the value.
    virtual void* GetValuePtr();
    // Stores the value back where it was read from (variable and member reads).
    virtual void WriteBack();
    // Copies a value of the expression's type from the address.
    virtual void SetValue(const void* value);
    virtual void* GetValueRef();
    // 1 unless the expression can be written back.
    virtual u32 IsReadOnly() const;
    // Puts the value into a reflection value holder.
    virtual void GetParamValue(CMwValueHolder* holder);
    // Replaces the text with the value as text.
    virtual void ToString(CFastString& text);

protected:
    explicit CMwCmdExp(s32 kind) : m_Kind(kind) {}

    s32 m_Kind = MwExpKind_None;
};
