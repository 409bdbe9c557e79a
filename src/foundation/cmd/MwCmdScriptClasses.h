// The script classes: the compiled script tree's statements, expressions and
// blocks, and the nodes that wrap script variables. Each is registered under
// its class id so that compiled script files can be read; for now each is an
// empty node class (the three bases CMwCmdScript, CMwCmdInst and CMwCmdExp
// have no factory). The script interpreter completes these declarations in
// place.
#pragma once

#include "foundation/cmd/MwCmd.h"
#include "foundation/nod/MwNod.h"

// Root of the command-based script tree: every statement, expression and block class below derives
// from it, and each node links to its enclosing block so GetMainBlock can climb to the top.
class CMwCmdScript : public CMwCmd
{
    MW_DECLARE_CLASS(CMwCmdScript, 0x01052000)
public:
    // Defaulted, so a new node starts with no parent block through the member initializer.
    CMwCmdScript() = default;

    // Gives the script the node it belongs to and runs for (its this node);
    // called with a non-null node. Nothing here; the main block keeps it.
    virtual void SetThisNod(CMwNod* nod);
    // Stores the enclosing block (not counted).
    virtual void SetParentBlock(CMwCmdScript* block);

    // Null for a node that has not been put in a block, and for the top block itself.
    CMwCmdScript* GetParentBlock() const { return m_ParentBlock; }
    // The top script node reached through the parent links (this one when
    // it has no parent): the script's main block.
    CMwCmdScript* GetMainBlock();

protected:
    // Holds no reference, so the enclosing block must outlive every node that points to it.
    CMwCmdScript* m_ParentBlock = nullptr;
};

// Base of every statement class below; it adds nothing to CMwCmdScript.
class CMwCmdInst : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdInst, 0x01031000)
public:
    CMwCmdInst() = default;
};

// Base of every expression class: each expression kind below reaches it through one typed class
// (bool, num, string, enum, class, Vec2, Vec3 or Iso4).
class CMwCmdExp : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdExp, 0x01038000)
public:
    CMwCmdExp() = default;
};

// Common base of the main, cast and procedure blocks; CMwCmdBlockFunction reaches it through
// CMwCmdBlockProcedure.
class CMwCmdBlock : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdBlock, 0x01030000)
public:
    CMwCmdBlock() = default;
};

// The only class here that overrides SetThisNod and the only one that owns references to other
// nodes.
class CMwCmdBlockMain : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockMain, 0x01067000)
public:
    CMwCmdBlockMain() = default;
    // Copying is deleted because the block holds counted references in m_KeptNods; a copy would
    // drop each of them a second time in its destructor.
    CMwCmdBlockMain(const CMwCmdBlockMain&) = delete;
    CMwCmdBlockMain& operator=(const CMwCmdBlockMain&) = delete;
    // Drops the references of the kept nodes.
    ~CMwCmdBlockMain() override;

    // Adds one reference to the node and keeps it until the block goes.
    void KeepNod(CMwNod* nod);
    // How many nodes the block keeps; the nodes themselves are not handed out.
    u32 GetKeptNodCount() const { return m_KeptNods.GetCount(); }

    // Keeps the node (no reference is taken) and, while the this-class is
    // still 0, takes the node's class id as the this-class.
    void SetThisNod(CMwNod* nod) override;

    CMwNod* GetThisNod() const { return m_ThisNod; }
    u32 GetThisClassId() const { return m_ThisClassId; }

    // Public and not counted: the node must outlive the block, and writing this field directly
    // goes around the this-class rule of SetThisNod.
    CMwNod* m_ThisNod = nullptr;
    // 0 means not taken yet. After SetThisNod(a), with a of class X, and then SetThisNod(b), with
    // b of class Y, the node is b but the id stays X.
    u32 m_ThisClassId = 0;

private:
    // Raw pointers: the references are taken and dropped by hand in KeepNod and the destructor,
    // not through a CMwNodRef.
    CFastBuffer<CMwNod*> m_KeptNods; // counted
};

// A block class of its own beside the main and procedure blocks; it adds nothing to CMwCmdBlock.
class CMwCmdBlockCast : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockCast, 0x01065000)
public:
    CMwCmdBlockCast() = default;
};

class CMwCmdBlockProcedure : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockProcedure, 0x01098000)
public:
    CMwCmdBlockProcedure() = default;
};

// Derives from the procedure block, so anything that accepts a CMwCmdBlockProcedure also accepts a
// function block.
class CMwCmdBlockFunction : public CMwCmdBlockProcedure
{
    MW_DECLARE_CLASS(CMwCmdBlockFunction, 0x01099000)
public:
    CMwCmdBlockFunction() = default;
};

// Derives from CMwNod, not from CMwCmdScript, so it has no parent-block link and is not a command.
class CBlockVariable : public CMwNod
{
    MW_DECLARE_CLASS(CBlockVariable, 0x01080000)
public:
    CBlockVariable() = default;
};

// Base of the bool expressions. And, Or, Not, Egal and Diff derive from it directly; the four
// ordered comparisons go through CMwCmdExpBoolBin.
class CMwCmdExpBool : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpBool, 0x0103B000)
public:
    CMwCmdExpBool() = default;
};

// Base of the num expressions: the binary arithmetic group under CMwCmdExpNumBin, Neg, the dot
// products, the function kind and the cast from an enum.
class CMwCmdExpNum : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpNum, 0x01046000)
public:
    CMwCmdExpNum() = default;
};

// Base of the string expressions: the ident, param, function, case, truncation and concatenation
// kinds derive from it.
class CMwCmdExpString : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpString, 0x0104E000)
public:
    CMwCmdExpString() = default;
};

// Base of the enum expressions: the ident and param kinds and the cast from a number.
class CMwCmdExpEnum : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpEnum, 0x01059000)
public:
    CMwCmdExpEnum() = default;
};

// An expression whose value is a node (not counted), with the class id of
// the node it expects (chunk 0x01056000).
class CMwCmdExpClass : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpClass, 0x01056000)
    MW_CHUNK_LIST(CMwCmdExp, {0x01056000, MwChunk_ReadWrite})
public:
    // Defaulted: the value starts null and the expected class id 0, from the member initializers.
    CMwCmdExpClass() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Evaluates the expression into its value: here the value stays as it is.
    void Run() override;

    CMwNod* GetValue() const { return m_Value; }
    u32 GetExpectedClassId() const { return m_ExpectedClassId; }
    void SetExpectedClassId(u32 classId) { m_ExpectedClassId = classId; }

protected:
    // No reference is held, so the node it names must outlive the expression.
    CMwNod* m_Value = nullptr;
    u32 m_ExpectedClassId = 0;
    u32 m_Third = 1;
};

// Base of the Vec2 expressions; the operator kinds (Add, Sub, Neg, Mult) derive from it directly,
// with no binary base between.
class CMwCmdExpVec2 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpVec2, 0x0105C000)
public:
    CMwCmdExpVec2() = default;
};

// Base of the Vec3 expressions; as with Vec2, each operator kind derives from it directly.
class CMwCmdExpVec3 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpVec3, 0x0105F000)
public:
    CMwCmdExpVec3() = default;
};

// Base of the Iso4 expressions: the ident, param, function, Mult and Inverse kinds.
class CMwCmdExpIso4 : public CMwCmdExp
{
    MW_DECLARE_CLASS(CMwCmdExpIso4, 0x01062000)
public:
    CMwCmdExpIso4() = default;
};

// First of the statement classes. Each derives from CMwCmdInst directly, except the typed Affect
// classes, which go through CMwCmdAffectIdent or CMwCmdAffectParam.
class CMwCmdIf : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdIf, 0x01036000)
public:
    CMwCmdIf() = default;
};

class CMwCmdWhile : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdWhile, 0x01037000)
public:
    CMwCmdWhile() = default;
};

class CMwCmdFor : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdFor, 0x01035000)
public:
    CMwCmdFor() = default;
};

// Switch and SwitchType are separate classes; neither derives from the other.
class CMwCmdSwitch : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSwitch, 0x0105B000)
public:
    CMwCmdSwitch() = default;
};

class CMwCmdSwitchType : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSwitchType, 0x01066000)
public:
    CMwCmdSwitchType() = default;
};

// Break, Continue and Return share no base below CMwCmdInst.
class CMwCmdBreak : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdBreak, 0x01095000)
public:
    CMwCmdBreak() = default;
};

class CMwCmdContinue : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdContinue, 0x01096000)
public:
    CMwCmdContinue() = default;
};

class CMwCmdReturn : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdReturn, 0x01094000)
public:
    CMwCmdReturn() = default;
};

class CMwCmdProc : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdProc, 0x01097000)
public:
    CMwCmdProc() = default;
};

class CMwCmdLog : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdLog, 0x01084000)
public:
    CMwCmdLog() = default;
};

// Sleep and Wait are separate statement classes with nothing beyond what CMwCmdScript gives.
class CMwCmdSleep : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSleep, 0x01082000)
public:
    CMwCmdSleep() = default;
};

class CMwCmdWait : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdWait, 0x01083000)
public:
    CMwCmdWait() = default;
};

class CMwCmdCall : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdCall, 0x01034000)
public:
    CMwCmdCall() = default;
};

// ArrayAdd and ArrayRemove are two classes with no common base below CMwCmdInst.
class CMwCmdArrayAdd : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayAdd, 0x010A0000)
public:
    CMwCmdArrayAdd() = default;
};

class CMwCmdArrayRemove : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayRemove, 0x010A1000)
public:
    CMwCmdArrayRemove() = default;
};

// Base of the eight typed AffectIdent classes below; it adds nothing to CMwCmdInst.
class CMwCmdAffectIdent : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectIdent, 0x01032000)
public:
    CMwCmdAffectIdent() = default;
};

// Base of the eight typed AffectParam classes; like CMwCmdAffectIdent, it adds nothing.
class CMwCmdAffectParam : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectParam, 0x01033000)
public:
    CMwCmdAffectParam() = default;
};

// The typed AffectIdent kinds, Bool to Enum, share nothing but their base; each is its own
// registered class.
class CMwCmdAffectIdentBool : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentBool, 0x01071000)
public:
    CMwCmdAffectIdentBool() = default;
};

class CMwCmdAffectIdentClass : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentClass, 0x01072000)
public:
    CMwCmdAffectIdentClass() = default;
};

class CMwCmdAffectIdentIso4 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentIso4, 0x01073000)
public:
    CMwCmdAffectIdentIso4() = default;
};

class CMwCmdAffectIdentNum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentNum, 0x01074000)
public:
    CMwCmdAffectIdentNum() = default;
};

class CMwCmdAffectIdentString : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentString, 0x01075000)
public:
    CMwCmdAffectIdentString() = default;
};

class CMwCmdAffectIdentVec2 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec2, 0x01076000)
public:
    CMwCmdAffectIdentVec2() = default;
};

class CMwCmdAffectIdentVec3 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec3, 0x01077000)
public:
    CMwCmdAffectIdentVec3() = default;
};

class CMwCmdAffectIdentEnum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentEnum, 0x010A5000)
public:
    CMwCmdAffectIdentEnum() = default;
};

// The AffectParam kinds match the AffectIdent ones, one class for each value kind.
class CMwCmdAffectParamBool : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamBool, 0x01078000)
public:
    CMwCmdAffectParamBool() = default;
};

class CMwCmdAffectParamClass : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamClass, 0x01079000)
public:
    CMwCmdAffectParamClass() = default;
};

class CMwCmdAffectParamEnum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamEnum, 0x0107A000)
public:
    CMwCmdAffectParamEnum() = default;
};

class CMwCmdAffectParamIso4 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamIso4, 0x0107B000)
public:
    CMwCmdAffectParamIso4() = default;
};

class CMwCmdAffectParamNum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamNum, 0x0107C000)
public:
    CMwCmdAffectParamNum() = default;
};

class CMwCmdAffectParamString : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamString, 0x0107D000)
public:
    CMwCmdAffectParamString() = default;
};

class CMwCmdAffectParamVec2 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec2, 0x0107E000)
public:
    CMwCmdAffectParamVec2() = default;
};

class CMwCmdAffectParamVec3 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec3, 0x0107F000)
public:
    CMwCmdAffectParamVec3() = default;
};

// Base of the variable wrappers. It derives from CMwNod, so the variables sit outside the command
// hierarchy and have no parent block.
class CMwCmdScriptVar : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmdScriptVar, 0x01068000)
public:
    CMwCmdScriptVar() = default;
};

// Nine typed variable classes follow, each derived straight from CMwCmdScriptVar.
class CMwCmdScriptVarBool : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarBool, 0x01069000)
public:
    CMwCmdScriptVarBool() = default;
};

class CMwCmdScriptVarClass : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarClass, 0x0106A000)
public:
    CMwCmdScriptVarClass() = default;
};

// Variables have separate Float and Int classes, while the expressions have a single num kind.
class CMwCmdScriptVarFloat : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarFloat, 0x0106B000)
public:
    CMwCmdScriptVarFloat() = default;
};

class CMwCmdScriptVarInt : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarInt, 0x0106C000)
public:
    CMwCmdScriptVarInt() = default;
};

class CMwCmdScriptVarIso4 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarIso4, 0x0106D000)
public:
    CMwCmdScriptVarIso4() = default;
};

class CMwCmdScriptVarString : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarString, 0x0106E000)
public:
    CMwCmdScriptVarString() = default;
};

class CMwCmdScriptVarVec2 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarVec2, 0x0106F000)
public:
    CMwCmdScriptVarVec2() = default;
};

class CMwCmdScriptVarVec3 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarVec3, 0x01070000)
public:
    CMwCmdScriptVarVec3() = default;
};

class CMwCmdScriptVarEnum : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarEnum, 0x010A6000)
public:
    CMwCmdScriptVarEnum() = default;
};

// The Function kinds derive from their typed expression base, so each counts as an expression of
// that type.
class CMwCmdExpBoolFunction : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolFunction, 0x0109A000)
public:
    CMwCmdExpBoolFunction() = default;
};

// Through CMwCmdExpClass it carries the value node, the expected class id, and that class's
// ArchiveChunk and Run.
class CMwCmdExpClassFunction : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassFunction, 0x0109B000)
public:
    CMwCmdExpClassFunction() = default;
};

class CMwCmdExpIso4Function : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Function, 0x0109C000)
public:
    CMwCmdExpIso4Function() = default;
};

class CMwCmdExpStringFunction : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringFunction, 0x0109D000)
public:
    CMwCmdExpStringFunction() = default;
};

// The Vec2 and Vec3 Function kinds derive from their vector bases, not from CMwCmdExpNum.
class CMwCmdExpVec2Function : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Function, 0x0109E000)
public:
    CMwCmdExpVec2Function() = default;
};

class CMwCmdExpVec3Function : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Function, 0x0109F000)
public:
    CMwCmdExpVec3Function() = default;
};

// The Ident kinds start here, one for each of the eight typed expression bases.
class CMwCmdExpBoolIdent : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolIdent, 0x0103C000)
public:
    CMwCmdExpBoolIdent() = default;
};

class CMwCmdExpNumIdent : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumIdent, 0x01047000)
public:
    CMwCmdExpNumIdent() = default;
};

class CMwCmdExpStringIdent : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringIdent, 0x0104F000)
public:
    CMwCmdExpStringIdent() = default;
};

// Inherits m_Value, the expected class id, ArchiveChunk and Run from CMwCmdExpClass.
class CMwCmdExpClassIdent : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassIdent, 0x01057000)
public:
    CMwCmdExpClassIdent() = default;
};

class CMwCmdExpEnumIdent : public CMwCmdExpEnum
{
    MW_DECLARE_CLASS(CMwCmdExpEnumIdent, 0x010A4000)
public:
    CMwCmdExpEnumIdent() = default;
};

class CMwCmdExpVec2Ident : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Ident, 0x0105D000)
public:
    CMwCmdExpVec2Ident() = default;
};

class CMwCmdExpVec3Ident : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Ident, 0x01060000)
public:
    CMwCmdExpVec3Ident() = default;
};

// The Iso4 Ident kind closes the Ident group.
class CMwCmdExpIso4Ident : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Ident, 0x01063000)
public:
    CMwCmdExpIso4Ident() = default;
};

// Another CMwCmdExpClass kind, with the same inherited value, expected class id, ArchiveChunk and
// Run.
class CMwCmdExpClassThis : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassThis, 0x010A2000)
public:
    CMwCmdExpClassThis() = default;
};

// The Param kinds start here, again one for each typed expression base.
class CMwCmdExpBoolParam : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolParam, 0x0103D000)
public:
    CMwCmdExpBoolParam() = default;
};

class CMwCmdExpNumParam : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumParam, 0x01048000)
public:
    CMwCmdExpNumParam() = default;
};

class CMwCmdExpStringParam : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringParam, 0x01050000)
public:
    CMwCmdExpStringParam() = default;
};

// The one Param kind that inherits state: the value node and the expected class id of
// CMwCmdExpClass.
class CMwCmdExpClassParam : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassParam, 0x01058000)
public:
    CMwCmdExpClassParam() = default;
};

class CMwCmdExpEnumParam : public CMwCmdExpEnum
{
    MW_DECLARE_CLASS(CMwCmdExpEnumParam, 0x0105A000)
public:
    CMwCmdExpEnumParam() = default;
};

class CMwCmdExpVec2Param : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Param, 0x0105E000)
public:
    CMwCmdExpVec2Param() = default;
};

class CMwCmdExpVec3Param : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Param, 0x01061000)
public:
    CMwCmdExpVec3Param() = default;
};

class CMwCmdExpIso4Param : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Param, 0x01064000)
public:
    CMwCmdExpIso4Param() = default;
};

// Common base of Add, Sub, Mult, Div and Power; Neg derives from CMwCmdExpNum directly.
class CMwCmdExpNumBin : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumBin, 0x01053000)
public:
    CMwCmdExpNumBin() = default;
};

// Common base of Inf, InfEgal, Sup and SupEgal only; Egal and Diff stay outside it.
class CMwCmdExpBoolBin : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolBin, 0x01054000)
public:
    CMwCmdExpBoolBin() = default;
};

class CMwCmdExpAdd : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpAdd, 0x01039000)
public:
    CMwCmdExpAdd() = default;
};

class CMwCmdExpSub : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpSub, 0x0104B000)
public:
    CMwCmdExpSub() = default;
};

class CMwCmdExpMult : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpMult, 0x01043000)
public:
    CMwCmdExpMult() = default;
};

class CMwCmdExpDiv : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpDiv, 0x0103F000)
public:
    CMwCmdExpDiv() = default;
};

class CMwCmdExpPower : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpPower, 0x0104A000)
public:
    CMwCmdExpPower() = default;
};

// Derives from CMwCmdExpNum, not from CMwCmdExpNumBin.
class CMwCmdExpNeg : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNeg, 0x01044000)
public:
    CMwCmdExpNeg() = default;
};

class CMwCmdExpAnd : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpAnd, 0x0103A000)
public:
    CMwCmdExpAnd() = default;
};

class CMwCmdExpOr : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpOr, 0x01049000)
public:
    CMwCmdExpOr() = default;
};

class CMwCmdExpNot : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpNot, 0x01045000)
public:
    CMwCmdExpNot() = default;
};

// Egal and Diff derive from CMwCmdExpBool directly, unlike the four ordered comparisons.
class CMwCmdExpEgal : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpEgal, 0x01040000)
public:
    CMwCmdExpEgal() = default;
};

class CMwCmdExpDiff : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpDiff, 0x0103E000)
public:
    CMwCmdExpDiff() = default;
};

class CMwCmdExpInf : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpInf, 0x01041000)
public:
    CMwCmdExpInf() = default;
};

class CMwCmdExpInfEgal : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpInfEgal, 0x01042000)
public:
    CMwCmdExpInfEgal() = default;
};

class CMwCmdExpSup : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpSup, 0x0104C000)
public:
    CMwCmdExpSup() = default;
};

class CMwCmdExpSupEgal : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpSupEgal, 0x0104D000)
public:
    CMwCmdExpSupEgal() = default;
};

class CMwCmdExpVec2Add : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Add, 0x01085000)
public:
    CMwCmdExpVec2Add() = default;
};

class CMwCmdExpVec2Sub : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Sub, 0x01086000)
public:
    CMwCmdExpVec2Sub() = default;
};

class CMwCmdExpVec2Neg : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Neg, 0x01087000)
public:
    CMwCmdExpVec2Neg() = default;
};

class CMwCmdExpVec2Mult : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Mult, 0x01088000)
public:
    CMwCmdExpVec2Mult() = default;
};

class CMwCmdExpVec3Add : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Add, 0x01089000)
public:
    CMwCmdExpVec3Add() = default;
};

class CMwCmdExpVec3Sub : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Sub, 0x0108A000)
public:
    CMwCmdExpVec3Sub() = default;
};

class CMwCmdExpVec3Neg : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Neg, 0x0108B000)
public:
    CMwCmdExpVec3Neg() = default;
};

class CMwCmdExpVec3Mult : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Mult, 0x0108C000)
public:
    CMwCmdExpVec3Mult() = default;
};

// Besides Add, Sub, Neg and Mult, Vec3 has MultIso and Product; all six derive from CMwCmdExpVec3.
class CMwCmdExpVec3MultIso : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3MultIso, 0x0108D000)
public:
    CMwCmdExpVec3MultIso() = default;
};

class CMwCmdExpVec3Product : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Product, 0x0108E000)
public:
    CMwCmdExpVec3Product() = default;
};

// Iso4 has two operator classes, Mult and Inverse, both under CMwCmdExpIso4.
class CMwCmdExpIso4Mult : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Mult, 0x0108F000)
public:
    CMwCmdExpIso4Mult() = default;
};

class CMwCmdExpIso4Inverse : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Inverse, 0x01090000)
public:
    CMwCmdExpIso4Inverse() = default;
};

// Both dot products derive from CMwCmdExpNum, so they are num expressions, not vector ones.
class CMwCmdExpNumDotProduct2 : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumDotProduct2, 0x01091000)
public:
    CMwCmdExpNumDotProduct2() = default;
};

class CMwCmdExpNumDotProduct3 : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumDotProduct3, 0x01092000)
public:
    CMwCmdExpNumDotProduct3() = default;
};

// The num function kind; like the other Function classes, it derives from its typed base.
class CMwCmdExpNumFunction : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumFunction, 0x01055000)
public:
    CMwCmdExpNumFunction() = default;
};

// The two cast classes sit under different bases: this one under CMwCmdExpNum, the enum one under
// CMwCmdExpEnum.
class CMwCmdExpNumCastedEnum : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumCastedEnum, 0x010A8000)
public:
    CMwCmdExpNumCastedEnum() = default;
};

class CMwCmdExpEnumCastedNum : public CMwCmdExpEnum
{
    MW_DECLARE_CLASS(CMwCmdExpEnumCastedNum, 0x010A9000)
public:
    CMwCmdExpEnumCastedNum() = default;
};

// The last string kinds, for case, truncation and concatenation, all derive from CMwCmdExpString.
class CMwCmdExpStringUpDownCase : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringUpDownCase, 0x010A7000)
public:
    CMwCmdExpStringUpDownCase() = default;
};

class CMwCmdExpStringTrunc : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringTrunc, 0x010A3000)
public:
    CMwCmdExpStringTrunc() = default;
};

// Concatenation derives from CMwCmdExpString directly, with no binary base of the kind the num and
// bool groups have.
class CMwCmdExpStringConcat : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringConcat, 0x00105100)
public:
    CMwCmdExpStringConcat() = default;
};
