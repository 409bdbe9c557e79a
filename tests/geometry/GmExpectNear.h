// Float comparisons and small builders shared by the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "geometry/GmBox.h"
#include "geometry/GmMat2.h"
#include "geometry/GmMat3.h"
#include "geometry/GmMat4.h"
#include "geometry/GmQuat.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "geometry/GmVec4.h"

inline constexpr float kGmTol = 1e-5f;
inline constexpr float kGmPi = 3.14159265358979f;
inline constexpr float kGmHalfPi = 1.57079632679f;
inline constexpr float kGmR2 = 0.70710678f; // √2 / 2

// Expects every component of v within tol of (x, y, z), one failure per component.
inline void ExpectVec(const GmVec3& v, float x, float y, float z, float tol = kGmTol)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// M (x, y, z, 1) divided by |w|.
inline GmVec3 Project(const GmMat4& m, float x, float y, float z)
{
    GmVec4 v = {x, y, z, 1};
    v.Transform(m);
    GmVec3 out;
    v.GetProjected(out);
    return out;
}

// The box of that centre and half size.
inline GmBox Box(float cx, float cy, float cz, float hx, float hy, float hz)
{
    return {{cx, cy, cz}, {hx, hy, hz}};
}

// Succeeds when every component of v is within tol of (x, y, z).
inline ::testing::AssertionResult VecNear(const GmVec3& v, float x, float y, float z, float tol = kGmTol)
{
    if (std::abs(v.x - x) <= tol && std::abs(v.y - y) <= tol && std::abs(v.z - z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") expected (" << x
                                         << ", " << y << ", " << z << ")";
}

// Succeeds when every component of v is within tol of (x, y).
inline ::testing::AssertionResult Vec2Near(const GmVec2& v, float x, float y, float tol = kGmTol)
{
    if (std::abs(v.x - x) <= tol && std::abs(v.y - y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << v.x << ", " << v.y << ") expected (" << x << ", " << y << ")";
}

// Succeeds when the n floats of a are within tol of the expected row-major values.
inline ::testing::AssertionResult FloatsNear(const float* a, std::initializer_list<float> expected,
                                             float tol = kGmTol)
{
    unsigned i = 0;
    for (float e : expected)
    {
        if (!(std::abs(a[i] - e) <= tol))
        {
            auto r = ::testing::AssertionFailure()
                     << "element " << i << " is " << a[i] << ", expected " << e << "; got {";
            for (unsigned k = 0; k < expected.size(); ++k)
                r << (k ? ", " : "") << a[k];
            return r << "}";
        }
        ++i;
    }
    return ::testing::AssertionSuccess();
}

// Succeeds when the matrix is within tol of the expected rows.
inline ::testing::AssertionResult MatNear(const GmMat3& m, std::initializer_list<float> rows,
                                          float tol = kGmTol)
{
    return FloatsNear(m.m, rows, tol);
}

// Succeeds when q is within tol of (w, x, y, z).
inline ::testing::AssertionResult QuatNear(const GmQuat& q, float w, float x, float y, float z,
                                           float tol = kGmTol)
{
    const float v[4] = {q.w, q.x, q.y, q.z};
    return FloatsNear(v, {w, x, y, z}, tol);
}

// Succeeds when q is within tol of (w, x, y, z) or of its negation.
inline ::testing::AssertionResult QuatNearSigned(const GmQuat& q, float w, float x, float y, float z,
                                                 float tol = kGmTol)
{
    if (QuatNear(q, w, x, y, z, tol) || QuatNear(q, -w, -x, -y, -z, tol))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ") expected ±(" << w << ", " << x
           << ", " << y << ", " << z << ")";
}
