// CMwCmdScript: the base of every node of a compiled script (statements,
// expressions, blocks). Script nodes are commands by inheritance only: the
// interpreter calls Run directly, they are never installed in a buffer.
//
// Protocol of every script class: chunks list the ancestors' ids first; a
// child read from a chunk is held counted (CMwNodRef) and must be of the
// class its field needs (ScriptArchiveChild); after reading, the main block
// binds the tree with SetParentBlock(null) on itself and passes the this node
// down with SetThisNod before each run. Classes that hold counted children
// report them in GetScriptChildren, which the main block's tree check walks.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwScriptClassIds.h"
#include "foundation/nod/MwNod.h"

class CMwCmdBlock;

// The reason a read fails whose node lacks a child that its only chunk
// carries (GetMissingPart).
inline constexpr const char* ScriptChildLeftOut = "a required child left out of the chunks";

class CMwCmdScript : public CMwCmd
{
    MW_DECLARE_CLASS(CMwCmdScript, MwScriptClassId::CMwCmdScript)
public:
    CMwCmdScript() = default;

    // Stores the enclosing block (not counted); nodes with children pass a
    // block on to them.
    virtual void SetParentBlock(CMwCmdBlock* block);
    // The this node of the run about to start; nothing here.
    void SetThisNod(CMwNod* nod) override;
    // The this node of the running script: null here, blocks ask their parent.
    virtual CMwNod* GetThisNod() const;
    // Appends the children this node holds counted (for the tree check).
    virtual void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const;
    // Lets go of those children (a refused script's tree is taken apart so
    // that counted cycles are released too).
    virtual void DropScriptChildren();
    // After the chunk loop of a read: a node that lacks a part its chunks
    // must carry (GetMissingPart) fails the read, since it would be written
    // as bytes no read takes back.
    void OnLoaded() override;
    // What a read node lacks that its class's chunks carry (a member access
    // read only with its record, a required child): null when nothing.
    virtual const char* GetMissingPart() const { return nullptr; }

    CMwCmdBlock* GetParentBlock() const { return m_ParentBlock; }
    // The node reached through the parent links that has no parent (this one
    // when it has none): the script's main block.
    CMwCmdScript* GetMainBlock();

protected:
    CMwCmdBlock* m_ParentBlock = nullptr; // not counted
};
