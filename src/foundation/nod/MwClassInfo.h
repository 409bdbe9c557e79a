// The class registry: one CMwClassInfo record per engine class, filled by a
// static initialiser in the class's source file and completed once at start-up
// by CMwClassInfo::InitAll.
//
// Class id (32 bits): engine byte (bits 24-31), class number (bits 12-23),
// index (bits 0-11; 0 in a class id, the member index in a member id, the
// chunk index in a chunk id). The class of a member or chunk id is the id with
// its low 12 bits cleared.
//
// ---------------------------------------------------------------------------
// Declaring a class
// ---------------------------------------------------------------------------
// Header, first thing in the class body (leaves the access at public):
//
//     class CMwParamBool : public CMwParam
//     {
//         MW_DECLARE_CLASS(CMwParamBool, 0x0100C000)
//     public:
//         ...
//     };
//
// MW_DECLARE_CLASS gives the class id once, as `CMwParamBool::ClassId`, and
// declares the static record `s_MwClassInfo` and the overrides of CMwNod::GetClassInfo, CMwNod::GetClassId and CMwNod::IsKindOf.
//
// Source file (one class a file), at namespace scope:
//
//     MW_REGISTER_CLASS(CMwParamBool, CMwParam)       // factory: new CMwParamBool
//     MW_REGISTER_ABSTRACT(CMwCmdScript, CMwCmd)      // no factory
//
// defines the record (registered before main) and the three overrides. The
// class must be default-constructible for MW_REGISTER_CLASS; the factory makes
// a node with reference count 0.
//
// Member table (after the class's MW_REGISTER_* line, in the same file, since
// the record must be constructed first):
//
//     static CMwMemberInfo* const g_MwParamBoolMembers[] = { &s_Member0, &s_Member1 };
//     MW_REGISTER_MEMBERS(CMwParamBool, g_MwParamBoolMembers)
//
// Entry i of the table is the member with index i (member id = class id + i).
// InitAll binds every descriptor to the parameter type of its type code.
//
// Classes that are not registered (their own id is known only to their
// engine's create-by-class-id) simply omit MW_DECLARE_CLASS and answer their
// parent's record and id.
// ---------------------------------------------------------------------------
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"

#include <iterator>
#include <new>

class CMwNod;
class CMwClassInfo;
struct CMwMemberInfo;

// Makes a new node of a class (reference count 0), or null.
using MwNodFactory = CMwNod* (*)();

// Engine byte, class number and index of a class, member or chunk id.
constexpr u32 MwEngineByteOf(u32 id)
{
    return id >> 24;
}
constexpr u32 MwClassNumberOf(u32 id)
{
    return (id >> 12) & 0xFFFu;
}
constexpr u32 MwClassIdOf(u32 id)
{
    return id & 0xFFFFF000u;
}
constexpr u32 MwIndexOf(u32 id)
{
    return id & 0xFFFu;
}

// The registry's table of one engine byte: index = class number, null where
// no class has that number. Sized exactly to the largest class number in use.
class CMwEngineClassTable
{
public:
    CExactArray<CMwClassInfo*> m_Classes;
};

class CMwClassInfo
{
public:
    // A record that is not registered yet (all fields empty).
    CMwClassInfo();
    // Constructs and registers in the global list (the static initialiser of
    // MW_REGISTER_CLASS / MW_REGISTER_ABSTRACT).
    CMwClassInfo(u32 classId, CMwClassInfo* parent, const char* name, MwNodFactory factory);
    virtual ~CMwClassInfo();
    CMwClassInfo(const CMwClassInfo&) = delete;
    CMwClassInfo& operator=(const CMwClassInfo&) = delete;

    // Fills the fields, empties the member table and pushes the record at the
    // head of a record list (the global one by default).
    void Register(u32 classId, CMwClassInfo* parent, const char* name, MwNodFactory factory);
    void Register(u32 classId, CMwClassInfo* parent, const char* name, MwNodFactory factory,
                  CMwClassInfo*& listHead);
    // Attaches the class's own member table (entry i = member index i).
    void SetMemberTable(CMwMemberInfo* const* table, u32 count);

    // The start-up pass over every registered record (see MwClassInfo.cpp).
    // Runs once; later calls do nothing (tests may call it from several places).
    static void InitAll();
    static bool IsInitialised();

    // Record of a class id, or null after logging the absent class (twice:
    // the log, then the log file alone).
    static CMwClassInfo* FromClassId(u32 classId);
    // Position in the list of the first class met walking up from the record
    // through its parents; -1 when none is.
    static s32 FindKindIndex(const CMwClassInfo* info, u32 count, const u32* classIds);

    // True when classId is this record's or an ancestor's.
    bool IsKindOf(u32 classId) const;

    u32 GetClassId() const { return m_ClassId; }
    CMwClassInfo* GetParent() const { return m_Parent; }
    const char* GetName() const { return m_Name; }
    u32 GetChildCount() const { return m_Children.GetCount(); }
    CMwClassInfo* GetChild(u32 index) const { return m_Children[index]; }
    u32 GetDescendantTotal() const { return m_DescendantTotal; }
    MwNodFactory GetFactory() const { return m_Factory; }
    CMwMemberInfo* const* GetMemberTable() const { return m_MemberTable; }
    u32 GetMemberCount() const { return m_MemberCount; }
    CMwClassInfo* GetNext() const { return m_Next; }

    u32 m_ClassId;
    CMwClassInfo* m_Parent;                // null for CMwNod only
    CExactArray<CMwClassInfo*> m_Children; // filled by the start-up pass, in list order
    const char* m_Name;
    CMwClassInfo* m_Next;                // link of the record list
    u32 m_DescendantTotal;               // classes below this one
    MwNodFactory m_Factory;              // null for abstract classes
    CMwMemberInfo* const* m_MemberTable; // the class's own members
    u32 m_MemberCount;
};

// The registry: the record list and the tables indexed by engine byte and
// class number. One global instance (CMwClassRegistry::Global); tests may build
// private ones over private record lists.
class CMwClassRegistry
{
public:
    CMwClassRegistry();
    ~CMwClassRegistry();
    CMwClassRegistry(const CMwClassRegistry&) = delete;
    CMwClassRegistry& operator=(const CMwClassRegistry&) = delete;

    static CMwClassRegistry& Global();

    // Steps 2 to 6 of the start-up pass over the records of one list.
    void Build(CMwClassInfo* listHead);
    // Files one record under its engine byte and class number (a later record
    // with the same id replaces an earlier one).
    void AddClass(CMwClassInfo* info);
    // Record of a class id, or null; logs nothing.
    CMwClassInfo* Find(u32 classId) const;
    CMwEngineClassTable* GetEngineClassTable(u32 engineByte) const;
    CMwClassInfo* GetRoot() const { return m_Root; }
    u32 GetEngineTableCount() const { return m_EngineTables.GetCount(); }

    // Head of the global record list: the last registered record. Constant-
    // initialised so that registrations from any static initialiser are kept.
    static inline constinit CMwClassInfo* s_ListHead = nullptr;

    CMwClassInfo* m_Root;
    CExactArray<CMwEngineClassTable*> m_EngineTables; // index = engine byte
};

// New node of a class id (reference count 0), or null (an absent class is
// logged by the lookup; an abstract class makes nothing).
CMwNod* NewNodFromClassId(u32 classId);
// The global registry's table of an engine byte, or null.
CMwEngineClassTable* GetEngineClassTable(u32 engineByte);
// True when b is the id of a's class or of one of its ancestors; false when a
// is not registered.
bool IsClassKindOf(u32 a, u32 b);

// Factory of MW_REGISTER_CLASS: allocates and constructs, null when the
// allocation fails.
template <typename T>
CMwNod* MwNewNod()
{
    return new (std::nothrow) T;
}

// Static initialiser that attaches a member table to a class record.
struct CMwMemberTableBinder
{
    CMwMemberTableBinder(CMwClassInfo& info, CMwMemberInfo* const* table, u32 count)
    {
        info.SetMemberTable(table, count);
    }
};

#define MW_DECLARE_CLASS(Class, Id)              \
public:                                          \
    static constexpr u32 ClassId = (Id);         \
    static CMwClassInfo s_MwClassInfo;           \
    CMwClassInfo* GetClassInfo() const override; \
    u32 GetClassId() const override;             \
    bool IsKindOf(u32 classId) const override;   \
                                                 \
public:

// The record and id answers of a declared class (its kind test apart, for
// classes whose kind test answers more than their record chain).
#define MW_DEFINE_CLASS_RECORD_OPS_(Class)    \
    CMwClassInfo* Class::GetClassInfo() const \
    {                                         \
        return &Class::s_MwClassInfo;         \
    }                                         \
    u32 Class::GetClassId() const             \
    {                                         \
        return Class::ClassId;                \
    }

#define MW_DEFINE_CLASS_OPS_(Class)                    \
    MW_DEFINE_CLASS_RECORD_OPS_(Class)                 \
    bool Class::IsKindOf(u32 classId) const            \
    {                                                  \
        return Class::s_MwClassInfo.IsKindOf(classId); \
    }

#define MW_REGISTER_CLASS(Class, Parent)                                                                 \
    CMwClassInfo Class::s_MwClassInfo(Class::ClassId, &Parent::s_MwClassInfo, #Class, &MwNewNod<Class>); \
    MW_DEFINE_CLASS_OPS_(Class)

#define MW_REGISTER_ABSTRACT(Class, Parent)                                                     \
    CMwClassInfo Class::s_MwClassInfo(Class::ClassId, &Parent::s_MwClassInfo, #Class, nullptr); \
    MW_DEFINE_CLASS_OPS_(Class)

// The member count is the table's own size.
#define MW_REGISTER_MEMBERS(Class, Table)                                                    \
    static CMwMemberTableBinder s_MwMemberTableBinder_##Class(Class::s_MwClassInfo, (Table), \
                                                              static_cast<u32>(std::size(Table)));
