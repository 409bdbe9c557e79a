// CMwCmdParamCopy: a command that copies one member value from a source node
// to a target node, each reached through a member path. The paths are counted
// references of the command, the nodes are not. Not a registered class (it
// answers as CMwCmd).
#pragma once

#include "foundation/cmd/MwCmd.h"
#include "foundation/param/MwMemberPath.h"

class CMwCmdParamCopy : public CMwCmd
{
public:
    CMwCmdParamCopy();
    ~CMwCmdParamCopy() override;

    void SetSource(CMwNod* nod, CMwMemberPath* path);
    void SetTarget(CMwNod* nod, CMwMemberPath* path);

    // Reads the source member (both walks from the path's first element) and
    // writes the value to the target member. Nothing without both nodes;
    // nothing is written when the source read fails or yields no value.
    void Run() override;

    CMwNod* GetSourceNod() const { return m_SourceNod; }
    CMwNod* GetTargetNod() const { return m_TargetNod; }
    CMwMemberPath* GetSourcePath() const { return m_SourcePath.Get(); }
    CMwMemberPath* GetTargetPath() const { return m_TargetPath.Get(); }

private:
    CMwNodRef<CMwMemberPath> m_SourcePath;
    CMwNod* m_SourceNod;
    CMwNodRef<CMwMemberPath> m_TargetPath;
    CMwNod* m_TargetNod;
};
