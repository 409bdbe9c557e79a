// The script classes whose behaviour later work completes in place (control
// statements, procedures and calls, other statements, extern variable
// nodes, assignments, member reads, operators, functions and casts): each is
// registered under its class id with its parent so that compiled scripts can
// be read. This header also brings every script class declared in its own
// file, for the users of the whole family.
#pragma once

#include "foundation/cmd/MwScriptClassIds.h"
#include "script/BlockVariable.h"
#include "script/MwCmdBlock.h"
#include "script/MwCmdBlockCast.h"
#include "script/MwCmdBlockMain.h"
#include "script/MwCmdBreak.h"
#include "script/MwCmdContinue.h"
#include "script/MwCmdExp.h"
#include "script/MwCmdExpAdd.h"
#include "script/MwCmdExpAnd.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpBoolBin.h"
#include "script/MwCmdExpClass.h"
#include "script/MwCmdExpDiff.h"
#include "script/MwCmdExpDiv.h"
#include "script/MwCmdExpEgal.h"
#include "script/MwCmdExpEnum.h"
#include "script/MwCmdExpEnumCastedNum.h"
#include "script/MwCmdExpIdents.h"
#include "script/MwCmdExpInf.h"
#include "script/MwCmdExpInfEgal.h"
#include "script/MwCmdExpIso4.h"
#include "script/MwCmdExpIso4Inverse.h"
#include "script/MwCmdExpIso4Mult.h"
#include "script/MwCmdExpMult.h"
#include "script/MwCmdExpNeg.h"
#include "script/MwCmdExpNot.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpNumBin.h"
#include "script/MwCmdExpNumCastedEnum.h"
#include "script/MwCmdExpNumDotProduct2.h"
#include "script/MwCmdExpNumDotProduct3.h"
#include "script/MwCmdExpOr.h"
#include "script/MwCmdExpPower.h"
#include "script/MwCmdExpString.h"
#include "script/MwCmdExpStringConcat.h"
#include "script/MwCmdExpStringTrunc.h"
#include "script/MwCmdExpStringUpDownCase.h"
#include "script/MwCmdExpSub.h"
#include "script/MwCmdExpSup.h"
#include "script/MwCmdExpSupEgal.h"
#include "script/MwCmdExpVec2.h"
#include "script/MwCmdExpVec2Add.h"
#include "script/MwCmdExpVec2Mult.h"
#include "script/MwCmdExpVec2Neg.h"
#include "script/MwCmdExpVec2Sub.h"
#include "script/MwCmdExpVec3.h"
#include "script/MwCmdExpVec3Add.h"
#include "script/MwCmdExpVec3Mult.h"
#include "script/MwCmdExpVec3MultIso.h"
#include "script/MwCmdExpVec3Neg.h"
#include "script/MwCmdExpVec3Product.h"
#include "script/MwCmdExpVec3Sub.h"
#include "script/MwCmdFor.h"
#include "script/MwCmdIdentAccess.h"
#include "script/MwCmdIf.h"
#include "script/MwCmdInst.h"
#include "script/MwCmdReturn.h"
#include "script/MwCmdScript.h"
#include "script/MwCmdScriptVar.h"
#include "script/MwCmdScriptVarBool.h"
#include "script/MwCmdScriptVarClass.h"
#include "script/MwCmdScriptVarEnum.h"
#include "script/MwCmdScriptVarFloat.h"
#include "script/MwCmdScriptVarInt.h"
#include "script/MwCmdScriptVarIso4.h"
#include "script/MwCmdScriptVarString.h"
#include "script/MwCmdScriptVarVec2.h"
#include "script/MwCmdScriptVarVec3.h"
#include "script/MwCmdSwitch.h"
#include "script/MwCmdSwitchType.h"
#include "script/MwCmdWhile.h"
// v8proc
#include "script/MwCmdBlockFunction.h"
#include "script/MwCmdBlockProcedure.h"
#include "script/MwCmdExpBoolFunction.h"
#include "script/MwCmdExpClassFunction.h"
#include "script/MwCmdExpIso4Function.h"
#include "script/MwCmdExpStringFunction.h"
#include "script/MwCmdExpVec2Function.h"
#include "script/MwCmdExpVec3Function.h"
#include "script/MwCmdProc.h"
#include "script/MwCmdUserCall.h"
// v8access
#include "script/MwCmdExpBoolParam.h"
#include "script/MwCmdExpClassParam.h"
#include "script/MwCmdExpEnumParam.h"
#include "script/MwCmdExpIso4Param.h"
#include "script/MwCmdExpNumParam.h"
#include "script/MwCmdExpStringParam.h"
#include "script/MwCmdExpVec2Param.h"
#include "script/MwCmdExpVec3Param.h"
#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdAffectIdentBool.h"
#include "script/MwCmdAffectIdentClass.h"
#include "script/MwCmdAffectIdentEnum.h"
#include "script/MwCmdAffectIdentIso4.h"
#include "script/MwCmdAffectIdentNum.h"
#include "script/MwCmdAffectIdentString.h"
#include "script/MwCmdAffectIdentVec2.h"
#include "script/MwCmdAffectIdentVec3.h"
#include "script/MwCmdAffectParam.h"
#include "script/MwCmdAffectParamBool.h"
#include "script/MwCmdAffectParamClass.h"
#include "script/MwCmdAffectParamEnum.h"
#include "script/MwCmdAffectParamIso4.h"
#include "script/MwCmdAffectParamNum.h"
#include "script/MwCmdAffectParamString.h"
#include "script/MwCmdAffectParamVec2.h"
#include "script/MwCmdAffectParamVec3.h"


// Declared with its class id and a default constructor only; it overrides nothing, so Run and the
// other virtuals are those of CMwCmdInst.
class CMwCmdLog : public CMwCmdInst
{
    // Unlike CMwCmdProc and CMwCmdReturn, no MW_CHUNK_LIST is declared for this class.
    MW_DECLARE_CLASS(CMwCmdLog, MwScriptClassId::CMwCmdLog)
public:
    CMwCmdLog() = default;
};

// Like CMwCmdLog: a class id and a default constructor, with no fields and no overrides of
// CMwCmdInst.
class CMwCmdSleep : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSleep, MwScriptClassId::CMwCmdSleep)
public:
    CMwCmdSleep() = default;
};

// Same form as the two classes above: no field, no override, no chunk list of its own.
class CMwCmdWait : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdWait, MwScriptClassId::CMwCmdWait)
public:
    CMwCmdWait() = default;
};

// A separate class from CMwCmdProc: it holds no arguments, no procedure link and no member-access
// record, and overrides nothing.
class CMwCmdCall : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdCall, MwScriptClassId::CMwCmdCall)
public:
    CMwCmdCall() = default;
};

// No fields or overrides; its behaviour is wholly that of CMwCmdInst.
class CMwCmdArrayAdd : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayAdd, MwScriptClassId::CMwCmdArrayAdd)
public:
    CMwCmdArrayAdd() = default;
};

// No fields or overrides; its behaviour is wholly that of CMwCmdInst, with no chunk list declared.
class CMwCmdArrayRemove : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayRemove, MwScriptClassId::CMwCmdArrayRemove)
public:
    CMwCmdArrayRemove() = default;
};

// Derives from CMwCmdExpNum rather than CMwCmdInst, so it carries the inherited m_Type; a numeric
// argument of this class passes the cast in CMwCmdProc::ValuesFit.
class CMwCmdExpNumFunction : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumFunction, MwScriptClassId::CMwCmdExpNumFunction)
public:
    // Adds nothing to CMwCmdExpNum: no fields, no overrides, no chunk list.
    CMwCmdExpNumFunction() = default;
};
