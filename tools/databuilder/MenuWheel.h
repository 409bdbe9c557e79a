// The choosers' 3D wheel of the menus: the solid's file, the number of its
// faces and the height of the values written on them (the menus' units, the
// screen 2 high).
#pragma once

#include "foundation/base/MwTypes.h"

constexpr const char* MenuWheelFile = "Menus\\Media\\Solid\\MenuWheel.Solid.Knv";
constexpr u32 MenuWheelFaces = 6;
constexpr f32 MenuWheelTextHeight = 0.045f;
