// Helpers of the operator, cast and string tests: operator nodes made by
// class id through the engine's class table, operands set, and expressions
// that run a function (to see when and whether an operand runs).
#pragma once

#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/param/MwMemberInfo.h"

#include <functional>
#include <utility>

// A node of the class made through the class table (as the archive reader
// makes it), held by the caller.
template <class T>
CMwNodRef<T> NewScriptNod()
{
    CMwNod* nod = NewNodFromClassId(T::ClassId);
    return CMwNodRef<T>(nod && nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr);
}

// A two-operand node of class T with the operands given.
template <class T, class A, class B>
CMwNodRef<T> NewBinary(A* first, B* second)
{
    CMwNodRef<T> nod = NewScriptNod<T>();
    nod->m_Value1 = first;
    nod->m_Value2 = second;
    return nod;
}

template <class T, class A>
CMwNodRef<T> NewUnary(A* operand)
{
    CMwNodRef<T> nod = NewScriptNod<T>();
    nod->m_Operand = operand;
    return nod;
}

inline CMwCmdExpBool* NewBool(u32 value)
{
    CMwCmdExpBool* b = new CMwCmdExpBool;
    b->m_Bool = value;
    return b;
}

inline CMwCmdExpString* NewString(const char* text)
{
    CMwCmdExpString* s = new CMwCmdExpString;
    s->m_String.Set(text);
    return s;
}

// Vector values without components: their Run keeps the value set here.
inline CMwCmdExpVec2* NewVec2Value(f32 x, f32 y)
{
    CMwCmdExpVec2* v = new CMwCmdExpVec2;
    v->m_Value.Set(x, y);
    return v;
}

inline CMwCmdExpVec3* NewVec3Value(f32 x, f32 y, f32 z)
{
    CMwCmdExpVec3* v = new CMwCmdExpVec3;
    v->m_Value.Set(x, y, z);
    return v;
}

inline CMwCmdExpIso4* NewIso4Value(const GmIso4& value)
{
    CMwCmdExpIso4* t = new CMwCmdExpIso4;
    t->m_Value = value;
    return t;
}

// Vector literals with Real components (their values are stored with the
// script).
inline CMwCmdExpVec2* NewVec2(f32 x, f32 y)
{
    CMwCmdExpVec2* v = new CMwCmdExpVec2;
    v->m_Exp1 = NewReal(x);
    v->m_Exp2 = NewReal(y);
    return v;
}

inline CMwCmdExpVec3* NewVec3(f32 x, f32 y, f32 z)
{
    CMwCmdExpVec3* v = new CMwCmdExpVec3;
    v->m_Exp1 = NewReal(x);
    v->m_Exp2 = NewReal(y);
    v->m_Exp3 = NewReal(z);
    return v;
}

// The Iso4 literal with the identity rotation and the translation.
inline CMwCmdExpIso4* NewIso4Moved(f32 x, f32 y, f32 z)
{
    CMwCmdExpIso4* t = new CMwCmdExpIso4;
    t->m_AxisX = NewVec3(1, 0, 0);
    t->m_AxisY = NewVec3(0, 1, 0);
    t->m_AxisZ = NewVec3(0, 0, 1);
    t->m_Position = NewVec3(x, y, z);
    return t;
}

// A Num or Bool expression whose Run calls a function (after which the value
// set on the node is its value).
class CTestNum : public CMwCmdExpNum
{
public:
    explicit CTestNum(std::function<void(CTestNum&)> action) : m_Action(std::move(action)) {}
    void Run() override { m_Action(*this); }
    std::function<void(CTestNum&)> m_Action;
};

class CTestBool : public CMwCmdExpBool
{
public:
    explicit CTestBool(std::function<void(CTestBool&)> action) : m_Action(std::move(action)) {}
    void Run() override { m_Action(*this); }
    std::function<void(CTestBool&)> m_Action;
};

// The enumerated member of the example node, with three texts.
inline const CMwMemberInfoEnum* Enum2()
{
    return CMwMemberInfo::FromMemberId(CMwExample::Member_Enum2)->AsEnum();
}
