// The records a viewport keeps on its stacks and hands to the renderer to
// turn into device form: the viewport rectangle, the view, the projection
// and the model state.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"
#include "geometry/GmVec4.h"

// A viewport rectangle in normalised screen coordinates (-1 to 1; x1 is the
// larger x and lies at the left pixel column, y1 at the top row) with the
// pixel rectangle the renderer computed for it.
struct CHmsViewRect
{
    CHmsViewRect() { SetWhole(); }

    // The whole target: (-1, -1)-(1, 1), depths 0 to 1, identity 2D transform.
    void SetWhole()
    {
        m_X0 = -1.f;
        m_Y0 = -1.f;
        m_X1 = 1.f;
        m_Y1 = 1.f;
        m_Transform2D.SetIdentity();
        m_ZMin = 0.f;
        m_ZMax = 1.f;
    }

    f32 m_X0 = -1.f;
    f32 m_Y0 = -1.f;
    f32 m_X1 = 1.f;
    f32 m_Y1 = 1.f;
    GmIso3 m_Transform2D;
    f32 m_ZMin = 0.f;
    f32 m_ZMax = 1.f;
    // In pixels, filled by the renderer.
    u32 m_Left = 0;
    u32 m_Top = 0;
    u32 m_Width = 0;
    u32 m_Height = 0;
    f32 m_MinDepth = 0.f;
    f32 m_MaxDepth = 1.f;
    bool m_IsChanged = true;
};

// The camera's view: its inverse location (world to camera), its location,
// the mirror parity and the device matrix of the inverse location.
struct SHmsViewRecord
{
    GmIso4 m_InverseLocation = GmIso4Identity;
    GmIso4 m_Location = GmIso4Identity;
    u32 m_MirrorParity = 0;
    GmMat4 m_Matrix = GmMat4Identity;
    bool m_IsChanged = true;
};

// The projection of the camera's frustum and its transpose.
struct SHmsProjectionRecord
{
    GmMat4 m_Matrix = GmMat4Identity;
    GmMat4 m_Transposed = GmMat4Identity;
    bool m_IsChanged = true;
};

// What is drawn: its world location, its location in camera space, the
// device matrix of the world location and the sprite vector (the scale of
// camera-facing sprites, read by sprite vertex programs).
struct SHmsModelState
{
    GmIso4 m_WorldLocation = GmIso4Identity;
    GmIso4 m_CameraLocation = GmIso4Identity;
    GmMat4 m_Matrix = GmMat4Identity;
    GmVec4 m_SpriteVector{1.f, 1.f, 1.f, 1.f};
    bool m_IsChanged = true;
};

// Clear settings of a viewport or a camera: the colour, depth and stencil
// flags, then the colour's red, green, blue and alpha (0..1).
struct SHmsClearRecord
{
    u32 m_ClearColor = 0;
    u32 m_ClearDepth = 0;
    u32 m_ClearStencil = 0;
    f32 m_Red = 0.f;
    f32 m_Green = 0.f;
    f32 m_Blue = 0.f;
    f32 m_Alpha = 0.f;
};
static_assert(sizeof(SHmsClearRecord) == 28, "SHmsClearRecord is seven 32-bit words");
