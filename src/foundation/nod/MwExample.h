// CMwExample: a sample node that declares one member of each kind of the
// reflection system (values of every type, ranges, enums, containers,
// structs, node references, actions and procedures, plain and routed through
// the node) and answers them, so that tools, scripts and tests can exercise
// reflection. Its actions and procedures show message boxes captioned
// "MwExample".
//
// Construction nests: a counter shared by all examples of the process starts
// at 3, and each construction that reads it above 0 makes an owner example of
// its own. So the process's first example heads a chain of four (itself and
// three nested owners); later ones have no owner. Each is named "Example "
// followed by 2 - counter, rendered once the nested constructions are done.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParamColor.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

class CMwExample : public CMwNod
{
    MW_DECLARE_CLASS(CMwExample, 0x0101B000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    // Member ids (class id + index in the member table).
    enum : u32
    {
        Member_CalledAction = ClassId,
        Member_Action,
        Member_Owner,
        Member_Nod,
        Member_Int,
        Member_IntRange,
        Member_Nat,
        Member_VNat,
        Member_NatRange,
        Member_Real,
        Member_VReal,
        Member_RealRange,
        Member_Bool,
        Member_VirtualBool,
        Member_String,
        Member_Naturals,
        Member_Strings,
        Member_Nods,
        Member_Color,
        Member_Vec2,
        Member_Vec3,
        Member_Iso4,
        Member_Iso3,
        Member_Bools,
        Member_Enum,
        Member_Enum2,
        Member_MwId,
        Member_Proc,
        Member_VirtualProc,
        Member_EnumProc,
        Member_Script,
    };

    CMwExample();
    // Releases the owner it made (never a node stored in Owner since), the
    // script and Nod; the nodes of Nods are not released.
    ~CMwExample() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    // VNat, VReal, VirtualBool: the fields; MwId: the identifier's text.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Action, VNat, VReal, VirtualBool, MwId, VirtualProc, EnumProc, Nod, Script.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // The two chunks of the class hold nothing; no id reads or writes data.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Handler of CalledAction (and Action): the box "Called Action".
    void CalledAction();
    // Handler of Proc (and VirtualProc): reads its nine arguments from the
    // path and changes those that are present.
    void CalledProc(CMwMemberPath* path);

    // The counter shared by all examples (3 before the first construction).
    // Setting it is for tests and tools that want a fresh chain.
    static s32 GetCounter() { return s_Counter; }
    static void SetCounter(s32 counter) { s_Counter = counter; }

    // The owner made by the constructor (a CMwExample holding a reference), or
    // whatever was stored there since (no reference held for it).
    CMwNod* m_Owner;
    s32 m_Int;
    s32 m_IntRange;
    u32 m_Nat;
    u32 m_NatRange;
    f32 m_Real;
    f32 m_RealRange;
    u32 m_Bool;
    u32 m_Enum; // Enum and Enum2
    CFastString m_String;
    CExactArray<u32> m_Naturals;
    CFastBuffer<CFastString> m_Strings;
    CFastBuffer<CMwNod*> m_Nods; // examples; no references held
    CExactArray<u32> m_Bools;
    CMwNod* m_Nod;    // holds a reference (MwStoreRef)
    SMwColor m_Color; // red, green, blue
    GmVec2 m_Vec2;
    GmVec3 m_Vec3;
    GmIso4 m_Iso4;
    GmIso3 m_Iso3;
    CMwNod* m_Script; // a CMwCmdBlockMain; holds a reference (MwStoreRef)
    MwId m_Id;
    CFastString m_IdText; // the id's text as last read or written through MwId

private:
    CMwNodRef<CMwExample> m_OwnerMade; // the owner the constructor made

    static inline s32 s_Counter = 3;
};
