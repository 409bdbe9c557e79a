/*
 * Maps each render result code to the name the log prints for it and to a one-sentence
 * description, using one constant table searched in order. Both public lookups share that search.
 * They differ only in which text they return and in what they give back for a code the table
 * lacks, so a new code needs one new row here and nothing else.
 */
#include "platform/render/RenderResult.h"

namespace
{
// One row of the table. Both strings are literals that last for the whole program, so callers may
// keep the pointers they get back.
struct SResultText
{
    RenderResult m_Result;
    const char* m_Name;
    const char* m_Description;
};

// Each code should appear once: Find stops at the first match, so a second row for the same code
// would never be returned.
constexpr SResultText s_Results[] = {
    {RenderOk, "D3D_OK", "No error occurred."},
    {RenderOkFalse, "S_FALSE", "The call succeeded without doing anything."},
    {RenderErr_WrongTextureFormat, "D3DERR_WRONGTEXTUREFORMAT",
     "The pixel format of the texture is not supported."},
    {RenderErr_UnsupportedColorOperation, "D3DERR_UNSUPPORTEDCOLOROPERATION",
     "The device does not support a colour operation."},
    {RenderErr_UnsupportedColorArg, "D3DERR_UNSUPPORTEDCOLORARG",
     "The device does not support a colour argument."},
    {RenderErr_UnsupportedAlphaOperation, "D3DERR_UNSUPPORTEDALPHAOPERATION",
     "The device does not support an alpha operation."},
    {RenderErr_UnsupportedAlphaArg, "D3DERR_UNSUPPORTEDALPHAARG",
     "The device does not support an alpha argument."},
    {RenderErr_TooManyOperations, "D3DERR_TOOMANYOPERATIONS",
     "The application asks for more texture operations than the device supports."},
    {RenderErr_ConflictingTextureFilter, "D3DERR_CONFLICTINGTEXTUREFILTER",
     "The current texture filters cannot be used together."},
    {RenderErr_UnsupportedFactorValue, "D3DERR_UNSUPPORTEDFACTORVALUE",
     "The device does not support the texture factor value."},
    {RenderErr_ConflictingRenderState, "D3DERR_CONFLICTINGRENDERSTATE",
     "The current render states cannot be used together."},
    {RenderErr_UnsupportedTextureFilter, "D3DERR_UNSUPPORTEDTEXTUREFILTER",
     "The device does not support the texture filter."},
    {RenderErr_ConflictingTexturePalette, "D3DERR_CONFLICTINGTEXTUREPALETTE",
     "The current textures cannot be used together."},
    {RenderErr_DriverInternalError, "D3DERR_DRIVERINTERNALERROR", "Internal driver error."},
    {RenderErr_NotFound, "D3DERR_NOTFOUND", "The requested item was not found."},
    {RenderErr_MoreData, "D3DERR_MOREDATA", "There is more data than the buffer can hold."},
    {RenderErr_DeviceLost, "D3DERR_DEVICELOST", "The device is lost and cannot be restored now."},
    {RenderErr_DeviceNotReset, "D3DERR_DEVICENOTRESET", "The device is lost but can be reset."},
    {RenderErr_NotAvailable, "D3DERR_NOTAVAILABLE", "The queried technique is not supported."},
    {RenderErr_OutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY", "Not enough display memory for the operation."},
    {RenderErr_InvalidDevice, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {RenderErr_InvalidCall, "D3DERR_INVALIDCALL", "The method call is invalid."},
    {RenderErr_DriverInvalidCall, "D3DERR_DRIVERINVALIDCALL", "The driver refused the call."},
    {RenderErr_NotImplemented, "E_NOTIMPL", "Not implemented."},
    {RenderErr_Fail, "E_FAIL", "An undetermined error occurred."},
    {RenderErr_OutOfMemory, "E_OUTOFMEMORY", "Not enough memory to complete the call."},
    {RenderErr_InvalidArg, "E_INVALIDARG", "An invalid parameter was passed."},
};

// A linear scan, which keeps the table free of any ordering rule. It gives null for a code with no
// row; 2, for example, is a success code that is not listed.
const SResultText* Find(RenderResult result)
{
    for (const SResultText& entry : s_Results)
    {
        if (entry.m_Result == result)
            return &entry;
    }
    return nullptr;
}
} // namespace

const char* RenderResultName(RenderResult result)
{
    const SResultText* entry = Find(result);
    // A code with no row, such as 2, gives the text Unknown rather than null, so the result can go
    // straight into a format string.
    return entry ? entry->m_Name : "Unknown";
}

const char* RenderResultDescription(RenderResult result)
{
    const SResultText* entry = Find(result);
    // Same fallback rule as the name: never null, so log and report code need no check.
    return entry ? entry->m_Description : "n/a";
}
