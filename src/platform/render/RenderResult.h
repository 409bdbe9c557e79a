// Results of the render layer's calls: 0 for success, success codes above 0,
// failures below 0 (the top bit set). Each has a name (the text the log
// shows for it) and a description.
#pragma once

#include <cstdint>

using RenderResult = int32_t;

constexpr RenderResult RenderMakeError(uint32_t code)
{
    return static_cast<RenderResult>(code);
}

enum : RenderResult
{
    RenderOk = 0,
    RenderOkFalse = 1, // a success that did nothing ("S_FALSE")
    RenderErr_WrongTextureFormat = RenderMakeError(0x88760818),
    RenderErr_UnsupportedColorOperation = RenderMakeError(0x88760819),
    RenderErr_UnsupportedColorArg = RenderMakeError(0x8876081A),
    RenderErr_UnsupportedAlphaOperation = RenderMakeError(0x8876081B),
    RenderErr_UnsupportedAlphaArg = RenderMakeError(0x8876081C),
    RenderErr_TooManyOperations = RenderMakeError(0x8876081D),
    RenderErr_ConflictingTextureFilter = RenderMakeError(0x8876081E),
    RenderErr_UnsupportedFactorValue = RenderMakeError(0x8876081F),
    RenderErr_ConflictingRenderState = RenderMakeError(0x88760821),
    RenderErr_UnsupportedTextureFilter = RenderMakeError(0x88760822),
    RenderErr_ConflictingTexturePalette = RenderMakeError(0x88760826),
    RenderErr_DriverInternalError = RenderMakeError(0x88760827),
    RenderErr_NotFound = RenderMakeError(0x88760866),
    RenderErr_MoreData = RenderMakeError(0x88760867),
    RenderErr_DeviceLost = RenderMakeError(0x88760868),
    RenderErr_DeviceNotReset = RenderMakeError(0x88760869),
    RenderErr_NotAvailable = RenderMakeError(0x8876086A),
    RenderErr_OutOfVideoMemory = RenderMakeError(0x8876017C),
    RenderErr_InvalidDevice = RenderMakeError(0x8876086B),
    RenderErr_InvalidCall = RenderMakeError(0x8876086C),
    RenderErr_DriverInvalidCall = RenderMakeError(0x8876086D),
    RenderErr_NotImplemented = RenderMakeError(0x80004001),
    RenderErr_Fail = RenderMakeError(0x80004005),
    RenderErr_OutOfMemory = RenderMakeError(0x8007000E),
    RenderErr_InvalidArg = RenderMakeError(0x80070057),
};

constexpr bool RenderSucceeded(RenderResult result)
{
    return result >= 0;
}
constexpr bool RenderFailed(RenderResult result)
{
    return result < 0;
}

// The result's name ("D3D_OK", "D3DERR_DEVICELOST", "E_OUTOFMEMORY"...); "Unknown" for any other value.
const char* RenderResultName(RenderResult result);
// A sentence describing the result; "n/a" for an unknown value.
const char* RenderResultDescription(RenderResult result);
