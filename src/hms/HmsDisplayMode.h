// CHmsDisplayMode: one full-screen mode of a device: its size and the
// refresh rates it offers in 16-bit and in 32-bit colour. The viewport keeps
// the table the renderer fills while it enumerates the device's modes
// (CHmsViewport::AddDisplayMode) and the names the menus show; the viewport's
// display-mode operations live in HmsDisplayMode.cpp.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"

struct CHmsDisplayMode
{
    // Carries the mode over when the table grows: the rate lists go with
    // it and the source is left without rates.
    void MoveFrom(CHmsDisplayMode& other);

    const CExactArray<u32>& GetRates(bool is32Bit) const { return is32Bit ? m_Rates32 : m_Rates16; }

    u32 m_Width = 0;
    u32 m_Height = 0;
    CExactArray<u32> m_Rates16; // Hz
    CExactArray<u32> m_Rates32; // Hz
    u32 m_RendererWords[2] = {0, 0};
    u32 m_ExtraWords[2] = {0, 0};
};
