// The script classes: the compiled script tree's statements, expressions and
// blocks, and the nodes that wrap script variables. Each is registered under
// its class id so that compiled script files can be read; for now each is an
// empty node class (the three bases CMwCmdScript, CMwCmdInst and CMwCmdExp
// have no factory). The script interpreter completes these declarations in
// place.
#pragma once

#include "foundation/MwCmd.h"
#include "foundation/MwNod.h"

// Derives from CMwCmd, so every script class below is a command node, except CBlockVariable and
// the CMwCmdScriptVar family. Its one addition is the virtual SetThisNod, which CMwCmdBlockMain
// overrides.
class CMwCmdScript : public CMwCmd
{
    // No class id is given in the declaration; as with CMwCmd, the id is supplied where the class
    // is registered.
    MW_DECLARE_CLASS(CMwCmdScript)
public:
    CMwCmdScript() = default;

    // Gives the script the node it belongs to and runs for (its this node);
    // called with a non-null node. Nothing here; the main block keeps it.
    virtual void SetThisNod(CMwNod* nod);
};

// Common base of the statement classes declared from CMwCmdIf onward, including the two Affect
// bases and their typed subclasses.
class CMwCmdInst : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdInst)
public:
    CMwCmdInst() = default;
};

// Base of every expression class; its eight direct children are the typed bases Bool, Num, String,
// Enum, Class, Vec2, Vec3 and Iso4, and each concrete expression sits under one of them.
class CMwCmdExp : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdExp)
public:
    CMwCmdExp() = default;
};

// Base of the block kinds: main, cast and procedure derive from it directly, and function derives
// through procedure.
class CMwCmdBlock : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdBlock)
public:
    CMwCmdBlock() = default;
};

// The only class here with fields and an override; CGameNameSelection holds one as its
// ConfirmScript and gives it itself as the this node.
class CMwCmdBlockMain : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockMain)
public:
    CMwCmdBlockMain() = default;

    // Keeps the node (no reference is taken) and, while the this-class is
    // still 0, takes the node's class id as the this-class.
    void SetThisNod(CMwNod* nod) override;

    // Returns the stored pointer as it is; no reference is held, so the node's lifetime rests with
    // whoever owns it.
    CMwNod* GetThisNod() const { return m_ThisNod; }
    // 0 means no this-class has been set yet.
    u32 GetThisClassId() const { return m_ThisClassId; }

    // Null until SetThisNod stores a node; a plain pointer, not a counted reference.
    CMwNod* m_ThisNod = nullptr;
    // 0 until a class id is set; SetThisNod only fills it while it is still 0.
    u32 m_ThisClassId = 0;
};

// Sibling of the main block under CMwCmdBlock, with no fields of its own.
class CMwCmdBlockCast : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockCast)
public:
    CMwCmdBlockCast() = default;
};

// Also the base of CMwCmdBlockFunction, so an IsKindOf check against this class matches function
// blocks too.
class CMwCmdBlockProcedure : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockProcedure)
public:
    CMwCmdBlockProcedure() = default;
};

class CMwCmdBlockFunction : public CMwCmdBlockProcedure
{
    MW_DECLARE_CLASS(CMwCmdBlockFunction)
public:
    CMwCmdBlockFunction() = default;
};

// Derives straight from CMwNod, outside both the command tree and the CMwCmdScriptVar family.
class CBlockVariable : public CMwNod
{
    MW_DECLARE_CLASS(CBlockVariable)
public:
    CBlockVariable() = default;
};

// Typed base for Bool expressions: the function, ident and param kinds, CMwCmdExpBoolBin, and the
// And, Or, Not, Egal and Diff classes derive from it.
class CMwCmdExpBool : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpBool)
public:
    CMwCmdExpBool() = default;
};

// Typed base for Num expressions: the ident, param and function kinds, CMwCmdExpNumBin, Neg, both
// dot-product classes and CMwCmdExpNumCastedEnum derive from it.
class CMwCmdExpNum : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpNum)
public:
    CMwCmdExpNum() = default;
};

// Typed base for String expressions; six classes derive from it.
class CMwCmdExpString : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpString)
public:
    CMwCmdExpString() = default;
};

// Typed base for Enum expressions: ident, param and CMwCmdExpEnumCastedNum.
class CMwCmdExpEnum : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpEnum)
public:
    CMwCmdExpEnum() = default;
};

// Typed base for Class expressions: function, ident, param and CMwCmdExpClassThis.
class CMwCmdExpClass : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpClass)
public:
    CMwCmdExpClass() = default;
};

// Typed base for Vec2 expressions; its operator classes derive from it directly.
class CMwCmdExpVec2 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpVec2)
public:
    CMwCmdExpVec2() = default;
};

// Typed base for Vec3 expressions, including the MultIso and Product classes.
class CMwCmdExpVec3 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpVec3)
public:
    CMwCmdExpVec3() = default;
};

// Typed base for Iso4 expressions, including Mult and Inverse.
class CMwCmdExpIso4 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpIso4)
public:
    CMwCmdExpIso4() = default;
};

// This statement and the ones through CMwCmdCall derive from CMwCmdInst directly, with no grouping
// base between.
class CMwCmdIf : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdIf)
public:
    CMwCmdIf() = default;
};

class CMwCmdWhile : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdWhile)
public:
    CMwCmdWhile() = default;
};

class CMwCmdFor : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdFor)
public:
    CMwCmdFor() = default;
};

class CMwCmdSwitch : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSwitch)
public:
    CMwCmdSwitch() = default;
};

class CMwCmdSwitchType : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSwitchType)
public:
    CMwCmdSwitchType() = default;
};

class CMwCmdBreak : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdBreak)
public:
    CMwCmdBreak() = default;
};

class CMwCmdContinue : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdContinue)
public:
    CMwCmdContinue() = default;
};

class CMwCmdReturn : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdReturn)
public:
    CMwCmdReturn() = default;
};

class CMwCmdProc : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdProc)
public:
    CMwCmdProc() = default;
};

class CMwCmdLog : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdLog)
public:
    CMwCmdLog() = default;
};

class CMwCmdSleep : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSleep)
public:
    CMwCmdSleep() = default;
};

class CMwCmdWait : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdWait)
public:
    CMwCmdWait() = default;
};

class CMwCmdCall : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdCall)
public:
    CMwCmdCall() = default;
};

// The two array statements derive directly from CMwCmdInst, like the control-flow ones.
class CMwCmdArrayAdd : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayAdd)
public:
    CMwCmdArrayAdd() = default;
};

class CMwCmdArrayRemove : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayRemove)
public:
    CMwCmdArrayRemove() = default;
};

// Base of the eight typed AffectIdent classes below: Bool, Class, Iso4, Num, String, Vec2, Vec3
// and Enum.
class CMwCmdAffectIdent : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectIdent)
public:
    CMwCmdAffectIdent() = default;
};

// Base of the eight typed AffectParam classes: Bool, Class, Enum, Iso4, Num, String, Vec2 and
// Vec3.
class CMwCmdAffectParam : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectParam)
public:
    CMwCmdAffectParam() = default;
};

// The typed AffectIdent classes come one per kind and do not derive from the matching expression
// bases.
class CMwCmdAffectIdentBool : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentBool)
public:
    CMwCmdAffectIdentBool() = default;
};

class CMwCmdAffectIdentClass : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentClass)
public:
    CMwCmdAffectIdentClass() = default;
};

class CMwCmdAffectIdentIso4 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentIso4)
public:
    CMwCmdAffectIdentIso4() = default;
};

class CMwCmdAffectIdentNum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentNum)
public:
    CMwCmdAffectIdentNum() = default;
};

class CMwCmdAffectIdentString : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentString)
public:
    CMwCmdAffectIdentString() = default;
};

class CMwCmdAffectIdentVec2 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec2)
public:
    CMwCmdAffectIdentVec2() = default;
};

class CMwCmdAffectIdentVec3 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec3)
public:
    CMwCmdAffectIdentVec3() = default;
};

class CMwCmdAffectIdentEnum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentEnum)
public:
    CMwCmdAffectIdentEnum() = default;
};

// The typed AffectParam classes mirror the AffectIdent set, kind for kind.
class CMwCmdAffectParamBool : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamBool)
public:
    CMwCmdAffectParamBool() = default;
};

class CMwCmdAffectParamClass : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamClass)
public:
    CMwCmdAffectParamClass() = default;
};

class CMwCmdAffectParamEnum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamEnum)
public:
    CMwCmdAffectParamEnum() = default;
};

class CMwCmdAffectParamIso4 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamIso4)
public:
    CMwCmdAffectParamIso4() = default;
};

class CMwCmdAffectParamNum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamNum)
public:
    CMwCmdAffectParamNum() = default;
};

class CMwCmdAffectParamString : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamString)
public:
    CMwCmdAffectParamString() = default;
};

class CMwCmdAffectParamVec2 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec2)
public:
    CMwCmdAffectParamVec2() = default;
};

class CMwCmdAffectParamVec3 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec3)
public:
    CMwCmdAffectParamVec3() = default;
};

// Derives from CMwNod, not CMwCmd, so its nine typed subclasses are not commands. The variable
// side has separate Float and Int kinds, where the expression side has a single Num base.
class CMwCmdScriptVar : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmdScriptVar)
public:
    CMwCmdScriptVar() = default;
};

class CMwCmdScriptVarBool : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarBool)
public:
    CMwCmdScriptVarBool() = default;
};

class CMwCmdScriptVarClass : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarClass)
public:
    CMwCmdScriptVarClass() = default;
};

class CMwCmdScriptVarFloat : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarFloat)
public:
    CMwCmdScriptVarFloat() = default;
};

class CMwCmdScriptVarInt : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarInt)
public:
    CMwCmdScriptVarInt() = default;
};

class CMwCmdScriptVarIso4 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarIso4)
public:
    CMwCmdScriptVarIso4() = default;
};

class CMwCmdScriptVarString : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarString)
public:
    CMwCmdScriptVarString() = default;
};

class CMwCmdScriptVarVec2 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarVec2)
public:
    CMwCmdScriptVarVec2() = default;
};

class CMwCmdScriptVarVec3 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarVec3)
public:
    CMwCmdScriptVarVec3() = default;
};

class CMwCmdScriptVarEnum : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarEnum)
public:
    CMwCmdScriptVarEnum() = default;
};

// Each function expression sits under its typed base; the Num one, CMwCmdExpNumFunction, is
// declared further down.
class CMwCmdExpBoolFunction : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolFunction)
public:
    CMwCmdExpBoolFunction() = default;
};

class CMwCmdExpClassFunction : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassFunction)
public:
    CMwCmdExpClassFunction() = default;
};

class CMwCmdExpIso4Function : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Function)
public:
    CMwCmdExpIso4Function() = default;
};

class CMwCmdExpStringFunction : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringFunction)
public:
    CMwCmdExpStringFunction() = default;
};

class CMwCmdExpVec2Function : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Function)
public:
    CMwCmdExpVec2Function() = default;
};

class CMwCmdExpVec3Function : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Function)
public:
    CMwCmdExpVec3Function() = default;
};

// The ident expressions come one per typed base, eight in all, from Bool to Iso4.
class CMwCmdExpBoolIdent : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolIdent)
public:
    CMwCmdExpBoolIdent() = default;
};

class CMwCmdExpNumIdent : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumIdent)
public:
    CMwCmdExpNumIdent() = default;
};

class CMwCmdExpStringIdent : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringIdent)
public:
    CMwCmdExpStringIdent() = default;
};

class CMwCmdExpClassIdent : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassIdent)
public:
    CMwCmdExpClassIdent() = default;
};

class CMwCmdExpEnumIdent : public CMwCmdExpEnum
{
    MW_DECLARE_CLASS(CMwCmdExpEnumIdent)
public:
    CMwCmdExpEnumIdent() = default;
};

class CMwCmdExpVec2Ident : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Ident)
public:
    CMwCmdExpVec2Ident() = default;
};

class CMwCmdExpVec3Ident : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Ident)
public:
    CMwCmdExpVec3Ident() = default;
};

class CMwCmdExpIso4Ident : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Ident)
public:
    CMwCmdExpIso4Ident() = default;
};

// A class-typed expression next to the ident and param kinds under CMwCmdExpClass.
class CMwCmdExpClassThis : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassThis)
public:
    CMwCmdExpClassThis() = default;
};

// The param expressions come one per typed base, eight in all, matching the ident set.
class CMwCmdExpBoolParam : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolParam)
public:
    CMwCmdExpBoolParam() = default;
};

class CMwCmdExpNumParam : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumParam)
public:
    CMwCmdExpNumParam() = default;
};

class CMwCmdExpStringParam : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringParam)
public:
    CMwCmdExpStringParam() = default;
};

class CMwCmdExpClassParam : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassParam)
public:
    CMwCmdExpClassParam() = default;
};

class CMwCmdExpEnumParam : public CMwCmdExpEnum
{
    MW_DECLARE_CLASS(CMwCmdExpEnumParam)
public:
    CMwCmdExpEnumParam() = default;
};

class CMwCmdExpVec2Param : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Param)
public:
    CMwCmdExpVec2Param() = default;
};

class CMwCmdExpVec3Param : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Param)
public:
    CMwCmdExpVec3Param() = default;
};

class CMwCmdExpIso4Param : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Param)
public:
    CMwCmdExpIso4Param() = default;
};

// Intermediate base under CMwCmdExpNum; Add, Sub, Mult, Div and Power derive from it.
class CMwCmdExpNumBin : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumBin)
public:
    CMwCmdExpNumBin() = default;
};

// Intermediate base under CMwCmdExpBool. Only Inf, InfEgal, Sup and SupEgal derive from it; And,
// Or, Not, Egal and Diff derive from CMwCmdExpBool directly, so a check against this class matches
// only the first four.
class CMwCmdExpBoolBin : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolBin)
public:
    CMwCmdExpBoolBin() = default;
};

class CMwCmdExpAdd : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpAdd)
public:
    CMwCmdExpAdd() = default;
};

class CMwCmdExpSub : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpSub)
public:
    CMwCmdExpSub() = default;
};

class CMwCmdExpMult : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpMult)
public:
    CMwCmdExpMult() = default;
};

class CMwCmdExpDiv : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpDiv)
public:
    CMwCmdExpDiv() = default;
};

class CMwCmdExpPower : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpPower)
public:
    CMwCmdExpPower() = default;
};

// Derives from CMwCmdExpNum directly, not through CMwCmdExpNumBin.
class CMwCmdExpNeg : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNeg)
public:
    CMwCmdExpNeg() = default;
};

// This and Or, Not, Egal and Diff derive from CMwCmdExpBool directly.
class CMwCmdExpAnd : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpAnd)
public:
    CMwCmdExpAnd() = default;
};

class CMwCmdExpOr : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpOr)
public:
    CMwCmdExpOr() = default;
};

class CMwCmdExpNot : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpNot)
public:
    CMwCmdExpNot() = default;
};

class CMwCmdExpEgal : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpEgal)
public:
    CMwCmdExpEgal() = default;
};

class CMwCmdExpDiff : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpDiff)
public:
    CMwCmdExpDiff() = default;
};

// This and the three classes after it are the only children of CMwCmdExpBoolBin.
class CMwCmdExpInf : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpInf)
public:
    CMwCmdExpInf() = default;
};

class CMwCmdExpInfEgal : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpInfEgal)
public:
    CMwCmdExpInfEgal() = default;
};

class CMwCmdExpSup : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpSup)
public:
    CMwCmdExpSup() = default;
};

class CMwCmdExpSupEgal : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpSupEgal)
public:
    CMwCmdExpSupEgal() = default;
};

// The Vec2 operator classes derive from CMwCmdExpVec2 directly; there is no binary base here,
// unlike the Num and Bool kinds.
class CMwCmdExpVec2Add : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Add)
public:
    CMwCmdExpVec2Add() = default;
};

class CMwCmdExpVec2Sub : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Sub)
public:
    CMwCmdExpVec2Sub() = default;
};

class CMwCmdExpVec2Neg : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Neg)
public:
    CMwCmdExpVec2Neg() = default;
};

class CMwCmdExpVec2Mult : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Mult)
public:
    CMwCmdExpVec2Mult() = default;
};

// The Vec3 operator set has six classes, two more than Vec2: MultIso and Product.
class CMwCmdExpVec3Add : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Add)
public:
    CMwCmdExpVec3Add() = default;
};

class CMwCmdExpVec3Sub : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Sub)
public:
    CMwCmdExpVec3Sub() = default;
};

class CMwCmdExpVec3Neg : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Neg)
public:
    CMwCmdExpVec3Neg() = default;
};

class CMwCmdExpVec3Mult : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Mult)
public:
    CMwCmdExpVec3Mult() = default;
};

class CMwCmdExpVec3MultIso : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3MultIso)
public:
    CMwCmdExpVec3MultIso() = default;
};

class CMwCmdExpVec3Product : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Product)
public:
    CMwCmdExpVec3Product() = default;
};

// Both Iso4 operator classes derive from CMwCmdExpIso4 directly.
class CMwCmdExpIso4Mult : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Mult)
public:
    CMwCmdExpIso4Mult() = default;
};

class CMwCmdExpIso4Inverse : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Inverse)
public:
    CMwCmdExpIso4Inverse() = default;
};

// Both dot-product classes are typed as Num expressions, whatever their operands.
class CMwCmdExpNumDotProduct2 : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumDotProduct2)
public:
    CMwCmdExpNumDotProduct2() = default;
};

class CMwCmdExpNumDotProduct3 : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumDotProduct3)
public:
    CMwCmdExpNumDotProduct3() = default;
};

class CMwCmdExpNumFunction : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumFunction)
public:
    CMwCmdExpNumFunction() = default;
};

// Two classes form a pair: this one is typed as Num, CMwCmdExpEnumCastedNum as Enum.
class CMwCmdExpNumCastedEnum : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumCastedEnum)
public:
    CMwCmdExpNumCastedEnum() = default;
};

class CMwCmdExpEnumCastedNum : public CMwCmdExpEnum
{
    MW_DECLARE_CLASS(CMwCmdExpEnumCastedNum)
public:
    CMwCmdExpEnumCastedNum() = default;
};

// This, Trunc and Concat complete the six children of CMwCmdExpString, along with the function,
// ident and param kinds.
class CMwCmdExpStringUpDownCase : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringUpDownCase)
public:
    CMwCmdExpStringUpDownCase() = default;
};

class CMwCmdExpStringTrunc : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringTrunc)
public:
    CMwCmdExpStringTrunc() = default;
};

// The last class declared here; like the others, it has only its registration and a default
// constructor.
class CMwCmdExpStringConcat : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringConcat)
public:
    CMwCmdExpStringConcat() = default;
};
