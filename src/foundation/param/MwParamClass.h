// Parameter type of node references (code 5): the field holds a CMwNod pointer
// or null; a member path may go on into the referenced node. No reference is
// counted here: members whose assignment must hold a reference route it to
// their node (flag 0x20).
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamClass : public TMwParamValue<CMwParamClass>
{
    MW_DECLARE_CLASS(CMwParamClass, 0x01007000)
public:
    CMwParamClass() = default;

    // Takes the member element at the cursor and reads that member of nod into
    // out: the node referenced. 1 when the element at the cursor is not a
    // member; the read's result when it fails (out unchanged); 2 when the node
    // read is null while the path goes on; else 0.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
    // The members of the node that the whole path in designates, from number
    // start on (start 0 includes IdName).
    void ForEachSubMember(CMwNod* nod, CMwMemberPath* in, CMwMemberPath* out, void* object,
                          MwSubMemberCallback callback, u32 user, u32 start) override;
    // Stores 2 and 2 and returns a.
    u32* ReservedPair(u32* a, u32* b) override;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them. With elements left: the
    // referenced node's ParamGet / ParamSet / ParamAdd / ParamSub with the rest
    // of the path (2 when the reference is null). Otherwise Get gives the node
    // pointer itself, Set stores the node pointer given as the value, Add and
    // Sub do nothing. No text form.
    static u32 ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out);
    static u32 ValueSet(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueAdd(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueSub(void* slot, CMwMemberPath* path, const void* value);
    static CMwNod* ValueSubNod(const void* slot) { return *static_cast<CMwNod* const*>(slot); }
};
