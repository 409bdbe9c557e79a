// Test helper: every component of a vector within eps of the expected one.
#pragma once

#include <gtest/gtest.h>

#include "geometry/GmVec3.h"

inline void ExpectNear(const GmVec3& a, const GmVec3& b, f32 eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
