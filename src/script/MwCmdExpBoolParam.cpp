// CMwCmdExpBoolParam: registration and the value taken from the member.
#include "script/MwCmdExpBoolParam.h"

#include "foundation/base/ClassicArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpBoolParam, CMwCmdExpBool)

void CMwCmdExpBoolParam::TakeValue(const void* value)
{
    if (value)
        std::memcpy(&m_Bool, value, sizeof(m_Bool));
}
