// A CMwExample with what scripts need beyond the sample's own members:
// `Naturals` and `Strings` that take adds and removes (the sample's are read
// only), over the sample's own two containers, and `InProc`, a procedure
// whose first argument is passed in only and its second out only. Scripts run
// on it as on any example (it is one).
//
// Declared here for the script and system test programs; one test file of
// each program registers it with SCRIPT_EXAMPLE_TEST_NOD_REGISTRATION.
#pragma once

#include "foundation/nod/MwExample.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

class CScriptExampleTestNod : public CMwExample
{
    MW_DECLARE_CLASS(CScriptExampleTestNod, 0x010FC000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Naturals = ClassId,
        Member_Strings,
        Member_InProc,
    };

    // Int takes the first argument; the handler then adds 100 to that
    // argument's value (which its caller never sees written back) and sets the
    // second to twice Int.
    void CalledInProc(CMwMemberPath* path)
    {
        if (!path)
            return;
        s32 cache = -1;
        s32* in = static_cast<s32*>(path->GetProcArg(0, MwPathKind_ArgInteger, cache));
        s32* out = static_cast<s32*>(path->GetProcArg(1, MwPathKind_ArgInteger, cache));
        if (in)
        {
            m_Int = *in;
            *in = static_cast<s32>(static_cast<u32>(*in) + 100u);
        }
        if (out)
            *out = static_cast<s32>(static_cast<u32>(m_Int) * 2u);
    }
};

struct CScriptExampleTestNod::SMwMembers
{
    using C = CScriptExampleTestNod;
    static constexpr u32 Growable = MwAccess_Read | MwAccess_Add | MwAccess_Sub;
    static inline const u32 InProcArgTypes[] = {EMwType_Integer, EMwType_Integer};
    static inline const char* const InProcArgNames[] = {"In", "Out"};
    static inline const u8 InProcArgDirections[] = {MwArg_In, MwArg_Out};

    static inline CMwMemberInfoContainer Naturals = MwMemberContainer(
        MwContainerCode(EMwType_Natural, EMwForm_ExactArray), Member_Naturals, "Naturals",
        MW_FIELD(C, m_Naturals), "Naturals", Growable, MwToolFlags_Default, MwAccess_Rights, "Natural");
    static inline CMwMemberInfoContainer Strings = MwMemberContainer(
        MwContainerCode(EMwType_String, EMwForm_FastBuffer), Member_Strings, "Strings",
        MW_FIELD(C, m_Strings), "Strings", Growable, MwToolFlags_Default, MwAccess_Rights, "String");
    static inline CMwMemberInfoProc InProc =
        MwMemberProc(Member_InProc, "InProc", MW_PROC(C, CalledInProc), "In Proc", MwAccess_Write,
                     MwToolFlags_Default, InProcArgTypes, InProcArgNames, InProcArgDirections);
    static inline CMwMemberInfo* const Table[] = {&Naturals, &Strings, &InProc};
};

#define SCRIPT_EXAMPLE_TEST_NOD_REGISTRATION             \
    MW_REGISTER_CLASS(CScriptExampleTestNod, CMwExample) \
    MW_REGISTER_MEMBERS(CScriptExampleTestNod, CScriptExampleTestNod::SMwMembers::Table)
