// CMwFoundationEngine: the engine of byte 0x01 and its create-by-class-id.
#include "foundation/engine/MwFoundationEngine.h"

#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwCmdScriptClasses.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwClassInfoViewer.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodNaturals.h"
#include "foundation/nod/MwNodReal.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/nod/MwRefBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamAction.h"
#include "foundation/param/MwParamBool.h"
#include "foundation/param/MwParamClass.h"
#include "foundation/param/MwParamColor.h"
#include "foundation/param/MwParamEnum.h"
#include "foundation/param/MwParamInteger.h"
#include "foundation/param/MwParamIntegerRange.h"
#include "foundation/param/MwParamIso3.h"
#include "foundation/param/MwParamIso4.h"
#include "foundation/param/MwParamNatural.h"
#include "foundation/param/MwParamNaturalRange.h"
#include "foundation/param/MwParamPointer.h"
#include "foundation/param/MwParamProc.h"
#include "foundation/param/MwParamReal.h"
#include "foundation/param/MwParamRealRange.h"
#include "foundation/param/MwParamString.h"
#include "foundation/param/MwParamStruct.h"
#include "foundation/param/MwParamVec2.h"
#include "foundation/param/MwParamVec3.h"
#include "foundation/time/MwProfiler.h"

#include <algorithm>

// An entry made by the class record's factory / by the class's own constructor.
#define MW_SERVED(Class)                \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }
#define MW_SERVED_NEW(Class)                     \
    {                                            \
        Class::ClassId, #Class, &MwNewNod<Class> \
    }

namespace
{
// The 150 class ids served, sorted by id. Null constructor: the class record's
// factory (which only allocates and constructs). The unregistered classes
// carry their own constructor.
constexpr CMwFoundationEngine::SFactoryEntry s_FactoryTable[] = {
    MW_SERVED(CMwCmdExpStringConcat),
    MW_SERVED(CMwNod),
    MW_SERVED_NEW(CMwMemberPath),
    MW_SERVED(CMwEngine),
    MW_SERVED_NEW(CMwEngineTable),
    MW_SERVED(CMwCmd),
    MW_SERVED(CMwParam),
    MW_SERVED(CMwParamClass),
    MW_SERVED(CMwParamStruct),
    MW_SERVED(CMwParamAction),
    MW_SERVED(CMwParamBool),
    MW_SERVED(CMwParamEnum),
    MW_SERVED(CMwParamInteger),
    MW_SERVED(CMwParamIntegerRange),
    MW_SERVED(CMwParamNatural),
    MW_SERVED(CMwParamNaturalRange),
    MW_SERVED(CMwParamPointer),
    MW_SERVED(CMwParamReal),
    MW_SERVED(CMwParamRealRange),
    MW_SERVED(CMwParamString),
    MW_SERVED(CMwParamVec3),
    MW_SERVED(CMwParamIso3),
    MW_SERVED(CMwParamColor),
    MW_SERVED(CMwParamVec2),
    MW_SERVED(CMwParamIso4),
    MW_SERVED(CMwExample),
    MW_SERVED(CMwCmdBuffer),
    MW_SERVED(CMwNodReal),
    MW_SERVED(CMwNodReals),
    MW_SERVED(CMwNodNaturals),
    MW_SERVED_NEW(CMwProfiler),
    MW_SERVED(CMwClassInfoViewer),
    MW_SERVED(CMwParamProc),
    MW_SERVED(CMwRefBuffer),
    MW_SERVED(CMwCmdBlock),
    MW_SERVED(CMwCmdAffectIdent),
    MW_SERVED(CMwCmdAffectParam),
    MW_SERVED(CMwCmdCall),
    MW_SERVED(CMwCmdFor),
    MW_SERVED(CMwCmdIf),
    MW_SERVED(CMwCmdWhile),
    MW_SERVED(CMwCmdExpAdd),
    MW_SERVED(CMwCmdExpAnd),
    MW_SERVED(CMwCmdExpBool),
    MW_SERVED(CMwCmdExpBoolIdent),
    MW_SERVED(CMwCmdExpBoolParam),
    MW_SERVED(CMwCmdExpDiff),
    MW_SERVED(CMwCmdExpDiv),
    MW_SERVED(CMwCmdExpEgal),
    MW_SERVED(CMwCmdExpInf),
    MW_SERVED(CMwCmdExpInfEgal),
    MW_SERVED(CMwCmdExpMult),
    MW_SERVED(CMwCmdExpNeg),
    MW_SERVED(CMwCmdExpNot),
    MW_SERVED(CMwCmdExpNum),
    MW_SERVED(CMwCmdExpNumIdent),
    MW_SERVED(CMwCmdExpNumParam),
    MW_SERVED(CMwCmdExpOr),
    MW_SERVED(CMwCmdExpPower),
    MW_SERVED(CMwCmdExpSub),
    MW_SERVED(CMwCmdExpSup),
    MW_SERVED(CMwCmdExpSupEgal),
    MW_SERVED(CMwCmdExpString),
    MW_SERVED(CMwCmdExpStringIdent),
    MW_SERVED(CMwCmdExpStringParam),
    MW_SERVED(CMwCmdExpNumBin),
    MW_SERVED(CMwCmdExpBoolBin),
    MW_SERVED(CMwCmdExpNumFunction),
    MW_SERVED(CMwCmdExpClass),
    MW_SERVED(CMwCmdExpClassIdent),
    MW_SERVED(CMwCmdExpClassParam),
    MW_SERVED(CMwCmdExpEnum),
    MW_SERVED(CMwCmdExpEnumParam),
    MW_SERVED(CMwCmdSwitch),
    MW_SERVED(CMwCmdExpVec2),
    MW_SERVED(CMwCmdExpVec2Ident),
    MW_SERVED(CMwCmdExpVec2Param),
    MW_SERVED(CMwCmdExpVec3),
    MW_SERVED(CMwCmdExpVec3Ident),
    MW_SERVED(CMwCmdExpVec3Param),
    MW_SERVED(CMwCmdExpIso4),
    MW_SERVED(CMwCmdExpIso4Ident),
    MW_SERVED(CMwCmdExpIso4Param),
    MW_SERVED(CMwCmdBlockCast),
    MW_SERVED(CMwCmdSwitchType),
    MW_SERVED(CMwCmdBlockMain),
    MW_SERVED(CMwCmdScriptVar),
    MW_SERVED(CMwCmdScriptVarBool),
    MW_SERVED(CMwCmdScriptVarClass),
    MW_SERVED(CMwCmdScriptVarFloat),
    MW_SERVED(CMwCmdScriptVarInt),
    MW_SERVED(CMwCmdScriptVarIso4),
    MW_SERVED(CMwCmdScriptVarString),
    MW_SERVED(CMwCmdScriptVarVec2),
    MW_SERVED(CMwCmdScriptVarVec3),
    MW_SERVED(CMwCmdAffectIdentBool),
    MW_SERVED(CMwCmdAffectIdentClass),
    MW_SERVED(CMwCmdAffectIdentIso4),
    MW_SERVED(CMwCmdAffectIdentNum),
    MW_SERVED(CMwCmdAffectIdentString),
    MW_SERVED(CMwCmdAffectIdentVec2),
    MW_SERVED(CMwCmdAffectIdentVec3),
    MW_SERVED(CMwCmdAffectParamBool),
    MW_SERVED(CMwCmdAffectParamClass),
    MW_SERVED(CMwCmdAffectParamEnum),
    MW_SERVED(CMwCmdAffectParamIso4),
    MW_SERVED(CMwCmdAffectParamNum),
    MW_SERVED(CMwCmdAffectParamString),
    MW_SERVED(CMwCmdAffectParamVec2),
    MW_SERVED(CMwCmdAffectParamVec3),
    MW_SERVED(CBlockVariable),
    MW_SERVED(CMwCmdSleep),
    MW_SERVED(CMwCmdWait),
    MW_SERVED(CMwCmdLog),
    MW_SERVED(CMwCmdExpVec2Add),
    MW_SERVED(CMwCmdExpVec2Sub),
    MW_SERVED(CMwCmdExpVec2Neg),
    MW_SERVED(CMwCmdExpVec2Mult),
    MW_SERVED(CMwCmdExpVec3Add),
    MW_SERVED(CMwCmdExpVec3Sub),
    MW_SERVED(CMwCmdExpVec3Neg),
    MW_SERVED(CMwCmdExpVec3Mult),
    MW_SERVED(CMwCmdExpVec3MultIso),
    MW_SERVED(CMwCmdExpVec3Product),
    MW_SERVED(CMwCmdExpIso4Mult),
    MW_SERVED(CMwCmdExpIso4Inverse),
    MW_SERVED(CMwCmdExpNumDotProduct2),
    MW_SERVED(CMwCmdExpNumDotProduct3),
    MW_SERVED(CMwCmdReturn),
    MW_SERVED(CMwCmdBreak),
    MW_SERVED(CMwCmdContinue),
    MW_SERVED(CMwCmdProc),
    MW_SERVED(CMwCmdBlockProcedure),
    MW_SERVED(CMwCmdBlockFunction),
    MW_SERVED(CMwCmdExpBoolFunction),
    MW_SERVED(CMwCmdExpClassFunction),
    MW_SERVED(CMwCmdExpIso4Function),
    MW_SERVED(CMwCmdExpStringFunction),
    MW_SERVED(CMwCmdExpVec2Function),
    MW_SERVED(CMwCmdExpVec3Function),
    MW_SERVED(CMwCmdArrayAdd),
    MW_SERVED(CMwCmdArrayRemove),
    MW_SERVED(CMwCmdExpClassThis),
    MW_SERVED(CMwCmdExpStringTrunc),
    MW_SERVED(CMwCmdExpEnumIdent),
    MW_SERVED(CMwCmdAffectIdentEnum),
    MW_SERVED(CMwCmdScriptVarEnum),
    MW_SERVED(CMwCmdExpStringUpDownCase),
    MW_SERVED(CMwCmdExpNumCastedEnum),
    MW_SERVED(CMwCmdExpEnumCastedNum),
};

static_assert(std::size(s_FactoryTable) == 150, "the foundation engine serves 150 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");
} // namespace

CMwFoundationEngine::CMwFoundationEngine() = default;

CMwFoundationEngine::~CMwFoundationEngine() = default;

u32 CMwFoundationEngine::GetInstanceListCount() const
{
    return 1;
}

const CMwFoundationEngine::SFactoryEntry* CMwFoundationEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CMwFoundationEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

const CMwFoundationEngine::SFactoryEntry* CMwFoundationEngine::FindFactory(u32 classId)
{
    return MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId);
}

// A new node of a served class id (reference count 0) in out and as result;
// null in both for any other id, for a class not linked in, and when the
// allocation fails. Nothing is logged.
CMwNod* CMwFoundationEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    if (out)
        *out = nod;
    return nod;
}
