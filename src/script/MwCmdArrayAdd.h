// CMwCmdArrayAdd: runs its element expression and adds the value to the
// container member its access record names, on the node the record resolves
// (ParamAdd with the element's value address; a Class element passes the node
// itself). The container member itself must grant the add right (0x04), and
// the element must fit it (a container whose element type takes the
// expression's kind; a node of the declared element class, or null);
// otherwise nothing is added and one line is logged (once per record for the
// right, once per statement for the fit).
//
// Chunks: 0x010A0000 (read only) the record in its old form, then the element;
// 0x010A0001 the record in its current form, then the element (required).
#pragma once

#include "script/MwCmdContainerInst.h"
#include "script/MwCmdExp.h"

// Logged once per statement: the path does not end at a container that takes
// the element (the expression kind, then the path's text).
inline constexpr const char* ScriptContainerElementFormat =
    "Script Warning : Container element does not fit (kind %d) %s";

// Whether the path's final member is a container and nothing follows it.
bool ScriptPathEndsAtContainer(const CMwMemberPath& path);

// Whether the last path ends at a container member whose elements take a
// value of the expression's kind (Class: also the node's class, when the
// container declares one).
bool ScriptContainerTakesElement(const CMwMemberPath& path, CMwCmdExp& element);

// The path's text for log lines (without the cursor mark).
void ScriptPathText(const CMwMemberPath& path, CFastString& text);

// Logs ScriptContainerElementFormat once (logged is the statement's flag).
void ScriptLogContainerElementOnce(bool& logged, const CMwMemberPath& path, s32 expKind);

class CMwCmdArrayAdd : public CMwCmdContainerInst<CMwCmdExp>
{
    MW_DECLARE_CLASS(CMwCmdArrayAdd, MwScriptClassId::CMwCmdArrayAdd)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdArrayAdd, MwChunk_Read},
                  {MwScriptClassId::CMwCmdArrayAdd + 1, MwChunk_ReadWrite})
public:
    void Run() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
};
