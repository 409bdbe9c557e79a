// CMwCmdExpClassParam: registration and the node taken from the member.
#include "script/MwCmdExpClassParam.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpClassParam, CMwCmdExpClass)

void CMwCmdExpClassParam::TakeValue(const void* value)
{
    // A node-reference get addresses the node itself.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    m_Value = nod && nod->IsKindOf(m_ExpectedClassId) ? nod : nullptr;
}
