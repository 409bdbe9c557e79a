// Parameter type of procedures (code 53): assigning calls the procedure (the
// member dispatch runs its handler); the arguments travel in the member path.
// Reading gives an argument's default value; the sub-members are the arguments.
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamProc : public TMwParamValue<CMwParamProc>
{
    MW_DECLARE_CLASS(CMwParamProc, 0x01024000)
public:
    CMwParamProc() = default;

    // For a path ending in [procedure member, index i] with the cursor on the
    // index: takes the index and points out.value at the default of argument
    // i (identity iso4, zero vectors, a zero word for booleans, enums,
    // integers, naturals and reals, a static empty string; null for node and
    // member-enum arguments). 2 when i is not an argument number; 1 when the
    // element at the cursor is not such a last index; 0 with nothing left.
    // field is not used (a procedure has none).
    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override;
    // One index element per argument from number start on, when in's last
    // element is the procedure's member element.
    void ForEachSubMember(CMwNod* nod, CMwMemberPath* in, CMwMemberPath* out, void* object,
                          MwSubMemberCallback callback, u32 user, u32 start) override;

    // Operations on one stored value (see MwParamValueOps.h): a procedure holds
    // none, so reading gives nothing either; the rest keep the defaults.
    static u32 ValueGet(void*, CMwMemberPath*, CMwValueHolder*) { return 0; }
};
