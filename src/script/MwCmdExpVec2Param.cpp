// CMwCmdExpVec2Param: registration and the value taken from the member.
#include "script/MwCmdExpVec2Param.h"

#include "foundation/base/ClassicArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpVec2Param, CMwCmdExpVec2)

void CMwCmdExpVec2Param::TakeValue(const void* value)
{
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}
