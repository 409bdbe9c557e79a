// CMwCmdExpStringParam: registration and the value taken from the member.
#include "script/MwCmdExpStringParam.h"

#include "foundation/base/ClassicArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpStringParam, CMwCmdExpString)

void CMwCmdExpStringParam::TakeValue(const void* value)
{
    if (value)
        m_String.SetString(*static_cast<const CFastString*>(value));
}
