// CMwCmdExpEnumParam: registration and the value taken from the member.
#include "script/MwCmdExpEnumParam.h"

#include "foundation/base/ClassicArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpEnumParam, CMwCmdExpEnum)

void CMwCmdExpEnumParam::TakeValue(const void* value)
{
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}
