/*
 * Run reads one value through the source node and path with ParamGet and hands it to the target's
 * ParamSet; the setters only store the node pointers and put the paths into counted references.
 */
#include "foundation/cmd/MwCmdParamCopy.h"

#include "foundation/param/MwMemberInfo.h"

CMwCmdParamCopy::CMwCmdParamCopy() : m_SourceNod(nullptr), m_TargetNod(nullptr) {}

CMwCmdParamCopy::~CMwCmdParamCopy() = default;

void CMwCmdParamCopy::SetSource(CMwNod* nod, CMwMemberPath* path)
{
    m_SourceNod = nod;
    m_SourcePath = path;
}

void CMwCmdParamCopy::SetTarget(CMwNod* nod, CMwMemberPath* path)
{
    m_TargetNod = nod;
    m_TargetPath = path;
}

void CMwCmdParamCopy::Run()
{
    if (!m_SourceNod || !m_TargetNod || !m_SourcePath || !m_TargetPath)
        return;
    m_SourcePath->ResetCursor();
    m_TargetPath->ResetCursor();
    CMwValueHolder value;
    // A failed read leaves no value to hand on: the target is left as it is.
    if (m_SourceNod->ParamGet(m_SourcePath.Get(), &value) != MwParam_Ok || !value.m_Value)
        return;
    // The result of ParamSet is not looked at.
    m_TargetNod->ParamSet(m_TargetPath.Get(), value.m_Value);
}
