// CMwCmdParamAccess: the member-access record that script statements and
// expressions embed to reach a reflected member of an engine node, possibly
// over several steps. The walk starts at the this node of the owner's block,
// at the node of a Class start expression, or at the node held in a script
// variable; each step is one member path (optionally indexed by a Num
// expression: its value replaces the path's last element, as an index), and
// every step but the last is followed with a member get. The last path names
// the member the owner reads, sets, adds to, removes from or calls.
//
// Archive forms, inside the owner's chunks:
//   old:     from this (bool); [variable name when from this is 0];
//            index count + references; path count + paths
//   current: u32 version (written 0, ignored); from this; [variable name];
//            start expression (reference); index count + references;
//            path count + paths
// A path is its own form (CMwMemberPath::Archive) followed by the end mark
// 0xFACADE01. A record needs at least one path, and as many index
// expressions as paths or one fewer; otherwise the read fails. Its owner's
// read fails too when the file leaves both record chunks out
// (GetMissingRecord): the empty record it would write reads nowhere.
//
// Rights and types: the owner asks TestRights before it acts on the final
// member (reads 0x01; sets, write-backs and calls 0x02; container adds 0x04
// and removes 0x08 on the container itself) and TestValueFits before a get or
// a set (the value the last path ends at must be of the expression's type);
// Resolve itself needs the read right on every node reference it follows. A
// refusal does nothing and logs once per record.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdExpClass.h"
#include "script/MwCmdExpNum.h"

#include <initializer_list>

class CBlockVariable;
class CClassicArchive;
class CMwCmdBlock;
class CMwCmdScript;

// Logged, flushed, each time a walk meets a null node.
inline constexpr const char* ScriptParamNullNodText = "Param Access Failed : Null nod";
// Logged once per record: a right the member lacks (the mask in hex, then
// the path's text).
inline constexpr const char* ScriptParamRightFormat = "Script Warning : Param access refused (right %02X) %s";
// Logged once per record: the value the path ends at is not of the
// expression's type (the expression kind, then the path's text).
inline constexpr const char* ScriptParamTypeFormat = "Script Warning : Param type mismatch (kind %d) %s";

// What a member path ends at, seen from its final member element (the member
// element nearest to the path's end): the member's type code when nothing
// follows it; the element (base) code when one index or id element picks an
// element of a container; EMwType_Real for a component or the length of a
// colour, vector or transform (also of a container element of those types).
// 0xFFFFFFFF for a path without member element or with anything else after
// its final member.
u32 ScriptPathEndTypeCode(const CMwMemberPath& path);

// Whether a value of that end type code may be read or written by an
// expression of that kind (EMwExpKind): Bool, Enum and Num take any 4-byte
// value (boolean, enum, integer, natural, real and their ranges), Class a
// node reference, String a string, Vec2 a 2-vector, Vec3 a 3-vector or a
// colour, Iso4 a transform. Container codes fit no kind.
bool ScriptTypeCodeFitsKind(u32 typeCode, s32 expKind);

// The value fit of a path for an expression kind; numKind is the access kind
// of a Num read (0 for every other use): kinds 10 to 12 need a container at
// the path's end, kinds 3 to 9 and above 12 touch nothing and always fit.
bool ScriptPathFitsKind(const CMwMemberPath& path, s32 expKind, u32 numKind);

// For container adds and removes: true when the path ends at a container
// whose elements are values of a type that fits the expression kind.
bool ScriptPathElementFitsKind(const CMwMemberPath& path, s32 expKind);

// The access flags the path's final member grants out of mask: the flags of
// the final member element (its element flags when it is a container, or
// its own flags when containerItself is set). 0 without member element.
u32 ScriptPathFinalRights(const CMwMemberPath& path, u32 mask, bool containerItself);

// True when every member element of the path before its final one grants
// the read right (a node reference or container element walked through).
bool ScriptPathWalkReadable(const CMwMemberPath& path);

class CMwCmdParamAccess
{
public:
    explicit CMwCmdParamAccess(CMwCmdScript* owner = nullptr) : m_Owner(owner) {}
    ~CMwCmdParamAccess();
    CMwCmdParamAccess(const CMwCmdParamAccess&) = delete;
    CMwCmdParamAccess& operator=(const CMwCmdParamAccess&) = delete;

    // The two archive forms; owner and chunk name a failed read.
    void Archive(CClassicArchive& ar, u32 chunkId);
    void ArchiveOld(CClassicArchive& ar, u32 chunkId);

    // Passes the block to the index and start expressions; a record starting
    // from a variable looks it up by name (null when not found).
    void Bind(CMwCmdBlock* block);
    void SetThisNod(CMwNod* nod);
    // Runs every index expression present: 1.
    u32 RunIndexes();
    // Follows every path but the last from the start node; 1 with the
    // resolved node set and the last path ready (cursor on its first
    // element) when the last path can be followed from it. 0 otherwise (the
    // resolved node cleared): a null node on the way logs
    // ScriptParamNullNodText; a path that does not fit, an intermediate path
    // that does not end at a node, or a walked member without the read right
    // is silent.
    u32 Resolve();
    // Sets the last path's member of the resolved node from the owner
    // expression's value (a Class expression passes its node itself): the
    // answer of ParamCheckPath when not 0, else that of ParamSet. Refused
    // (MwParam_NotFound) without a resolved node, without the right 0x02 or
    // when the value does not fit.
    u32 WriteBack();

    // 1 when the final member grants every bit of mask (see
    // ScriptPathFinalRights); otherwise 0, logged once.
    u32 TestRights(u32 mask, bool containerItself = false);
    // 1 when the value the last path ends at fits the expression kind (see
    // ScriptPathFitsKind); otherwise 0, logged once.
    u32 TestValueFits(s32 expKind, u32 numKind = 0);
    // The same for a value added to or removed from the container the last
    // path ends at (see ScriptPathElementFitsKind).
    u32 TestElementFits(s32 expKind);

    // Null once a record is read or built (it has a path); otherwise the
    // reason its owner fails a read that left the record out.
    const char* GetMissingRecord() const
    {
        return m_Paths.GetCount() != 0 ? nullptr : "a member access left out of the chunks";
    }

    // The last path with its cursor on its first element; null when the
    // record has no path.
    CMwMemberPath* PrepareLastPath();
    CMwMemberPath* GetLastPath() const;

    // The counted children (start and index expressions), for the tree check.
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const;
    void DropScriptChildren();

    // Building in memory: a path of member ids (first one first), ended by
    // an index element (value 0) that an index expression replaces when
    // indexed (the paths before it get their null index slots); and the
    // index expression of a path (counted).
    CMwMemberPath* AddPath(std::initializer_list<u32> memberIds, bool indexed = false);
    CMwMemberPath* AddPath(u32 count, const u32* memberIds, bool indexed = false);
    void SetIndex(u32 pathIndex, CMwCmdExpNum* index);
    void SetStartExpression(CMwCmdExpClass* start);
    void SetStartVariable(const char* name);

    CMwNod* m_ResolvedNod = nullptr; // not counted
    CMwNodRef<CMwCmdExpClass> m_StartExp;
    CFastBuffer<CMwNodRef<CMwMemberPath>> m_Paths;
    CFastBuffer<CMwNodRef<CMwCmdExpNum>> m_Indexes;
    CMwCmdScript* m_Owner;
    u32 m_FromThis = 1;
    CFastString m_VariableName;
    CBlockVariable* m_StartVariable = nullptr; // the live variable found at binding

private:
    void ArchiveBody(CClassicArchive& ar, u32 chunkId, bool current);
    void ArchivePaths(CClassicArchive& ar, u32 chunkId);
    // The integer of index expression i as the last element of path i.
    void ApplyIndex(u32 i);
    CMwNod* StartNod();
    // The line of that bit, once per record, about that path.
    void LogOnce(u32 bit, const char* format, s32 value, CMwMemberPath* about);

    u32 m_Logged = 0; // bits of the once-only lines already written
};
