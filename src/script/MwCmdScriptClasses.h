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


class CMwCmdLog : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdLog, MwScriptClassId::CMwCmdLog)
public:
    CMwCmdLog() = default;
};

class CMwCmdSleep : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSleep, MwScriptClassId::CMwCmdSleep)
public:
    CMwCmdSleep() = default;
};

class CMwCmdWait : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdWait, MwScriptClassId::CMwCmdWait)
public:
    CMwCmdWait() = default;
};

class CMwCmdCall : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdCall, MwScriptClassId::CMwCmdCall)
public:
    CMwCmdCall() = default;
};

class CMwCmdArrayAdd : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayAdd, MwScriptClassId::CMwCmdArrayAdd)
public:
    CMwCmdArrayAdd() = default;
};

class CMwCmdArrayRemove : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayRemove, MwScriptClassId::CMwCmdArrayRemove)
public:
    CMwCmdArrayRemove() = default;
};

// The variable assignment statement in its least form: the target variable
// named by an identifier access, the source expression (counted) and the
// initialise-once flag (chunk 0x01032000). It binds its target and assigns
// nothing yet. Extern variables are bound through these initialisers.
class CMwCmdAffectIdent : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectIdent, MwScriptClassId::CMwCmdAffectIdent)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdAffectIdent, MwChunk_ReadWrite})
public:
    CMwCmdAffectIdent() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Source.Reset(); }

    CMwCmdIdentAccess m_Target;
    CMwNodRef<CMwCmdExp> m_Source;
    u32 m_InitOnce = 0;
};

class CMwCmdAffectParam : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectParam, MwScriptClassId::CMwCmdAffectParam)
public:
    CMwCmdAffectParam() = default;
};

class CMwCmdAffectIdentBool : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentBool, MwScriptClassId::CMwCmdAffectIdentBool)
public:
    CMwCmdAffectIdentBool() = default;
};

class CMwCmdAffectIdentClass : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentClass, MwScriptClassId::CMwCmdAffectIdentClass)
public:
    CMwCmdAffectIdentClass() = default;
};

class CMwCmdAffectIdentIso4 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentIso4, MwScriptClassId::CMwCmdAffectIdentIso4)
public:
    CMwCmdAffectIdentIso4() = default;
};

class CMwCmdAffectIdentNum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentNum, MwScriptClassId::CMwCmdAffectIdentNum)
public:
    CMwCmdAffectIdentNum() = default;
};

class CMwCmdAffectIdentString : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentString, MwScriptClassId::CMwCmdAffectIdentString)
public:
    CMwCmdAffectIdentString() = default;
};

class CMwCmdAffectIdentVec2 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec2, MwScriptClassId::CMwCmdAffectIdentVec2)
public:
    CMwCmdAffectIdentVec2() = default;
};

class CMwCmdAffectIdentVec3 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec3, MwScriptClassId::CMwCmdAffectIdentVec3)
public:
    CMwCmdAffectIdentVec3() = default;
};

class CMwCmdAffectIdentEnum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentEnum, MwScriptClassId::CMwCmdAffectIdentEnum)
public:
    CMwCmdAffectIdentEnum() = default;
};

class CMwCmdAffectParamBool : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamBool, MwScriptClassId::CMwCmdAffectParamBool)
public:
    CMwCmdAffectParamBool() = default;
};

class CMwCmdAffectParamClass : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamClass, MwScriptClassId::CMwCmdAffectParamClass)
public:
    CMwCmdAffectParamClass() = default;
};

class CMwCmdAffectParamEnum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamEnum, MwScriptClassId::CMwCmdAffectParamEnum)
public:
    CMwCmdAffectParamEnum() = default;
};

class CMwCmdAffectParamIso4 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamIso4, MwScriptClassId::CMwCmdAffectParamIso4)
public:
    CMwCmdAffectParamIso4() = default;
};

class CMwCmdAffectParamNum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamNum, MwScriptClassId::CMwCmdAffectParamNum)
public:
    CMwCmdAffectParamNum() = default;
};

class CMwCmdAffectParamString : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamString, MwScriptClassId::CMwCmdAffectParamString)
public:
    CMwCmdAffectParamString() = default;
};

class CMwCmdAffectParamVec2 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec2, MwScriptClassId::CMwCmdAffectParamVec2)
public:
    CMwCmdAffectParamVec2() = default;
};

class CMwCmdAffectParamVec3 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec3, MwScriptClassId::CMwCmdAffectParamVec3)
public:
    CMwCmdAffectParamVec3() = default;
};

class CMwCmdExpNumFunction : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumFunction, MwScriptClassId::CMwCmdExpNumFunction)
public:
    CMwCmdExpNumFunction() = default;
};
