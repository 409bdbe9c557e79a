/*
 * Keeps both reflection vectors in file-local statics and hands out references, so writers change
 * them in place; the reset copies the constexpr initial values back over them.
 */
#include "vision/VisionReflectionParams.h"

namespace
{
constexpr GmVec4 InitialEnvironmentFade{0.f, 0.f, 0.f, 0.7f};
constexpr GmVec4 InitialReflectionReference{0.f, 0.f, 0.f, 0.5f};

GmVec4 s_EnvironmentFade = InitialEnvironmentFade;
GmVec4 s_ReflectionReference = InitialReflectionReference;
} // namespace

GmVec4& VisionEnvironmentFade()
{
    return s_EnvironmentFade;
}

GmVec4& VisionReflectionReference()
{
    return s_ReflectionReference;
}

void VisionResetReflectionParams()
{
    s_EnvironmentFade = InitialEnvironmentFade;
    s_ReflectionReference = InitialReflectionReference;
}
