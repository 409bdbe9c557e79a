// Two-component float vector.
#pragma once

#include "foundation/base/MwTypes.h"

struct GmVec2
{
    f32 x;
    f32 y;

    // Sets both components; returns this vector.
    GmVec2& Set(f32 nx, f32 ny)
    {
        x = nx;
        y = ny;
        return *this;
    }

    // Returns x*x + y*y.
    f32 GetSquaredLength() const { return x * x + y * y; }

    // Returns the dot product with v.
    f32 Dot(const GmVec2& v) const { return x * v.x + y * v.y; }

    // Returns the component-wise sum.
    GmVec2 operator+(const GmVec2& v) const { return {x + v.x, y + v.y}; }
    // Returns the component-wise difference.
    GmVec2 operator-(const GmVec2& v) const { return {x - v.x, y - v.y}; }
    // Returns the vector scaled by s.
    GmVec2 operator*(f32 s) const { return {x * s, y * s}; }
    // Returns the negated vector.
    GmVec2 operator-() const { return {-x, -y}; }
    // Returns whether every component is exactly equal.
    bool operator==(const GmVec2& v) const = default;
};

static_assert(sizeof(GmVec2) == 8, "GmVec2 is two floats");
