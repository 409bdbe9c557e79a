// CMwCmdExpVec3Param: registration and the value taken from the member.
#include "script/MwCmdExpVec3Param.h"

#include "foundation/base/ClassicArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpVec3Param, CMwCmdExpVec3)

void CMwCmdExpVec3Param::TakeValue(const void* value)
{
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}
