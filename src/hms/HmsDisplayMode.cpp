// The display-mode table of CHmsViewport: modes, their names and the refresh
// names of the selected mode and depth.
#include "hms/HmsDisplayMode.h"

#include "hms/HmsViewport.h"

namespace
{
void AppendRate(CExactArray<u32>& rates, u32 rate)
{
    // Grows by one and writes the new last slot.
    rates.AddCount(1);
    rates[rates.GetCount() - 1] = rate;
}

void AppendName(CExactArray<CFastString>& names, const CFastString& name)
{
    names.AddCount(1);
    names[names.GetCount() - 1] = name;
}
} // namespace

void CHmsDisplayMode::MoveFrom(CHmsDisplayMode& other)
{
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    // The rate lists are copied before the source's are cleared; width and height stay in the
    // source.
    m_Rates16 = other.m_Rates16;
    m_Rates32 = other.m_Rates32;
    other.m_Rates16.Clear();
    other.m_Rates32.Clear();
    for (u32 i = 0; i < 2; ++i)
    {
        m_RendererWords[i] = other.m_RendererWords[i];
        m_ExtraWords[i] = other.m_ExtraWords[i];
    }
}

void CHmsViewport::AddDisplayMode(u32 width, u32 height, bool is32Bit, u32 rate)
{
    CHmsDisplayMode* mode = nullptr;
    // Modes are keyed by width and height alone: 800x600 at 60 in 16-bit then 800x600 at 75 in
    // 32-bit give one entry with Rates16 {60} and Rates32 {75}.
    for (CHmsDisplayMode& candidate : m_DisplayModes)
        if (candidate.m_Width == width && candidate.m_Height == height)
        {
            mode = &candidate;
            break;
        }
    if (!mode)
    {
        m_DisplayModes.AddCount(1);
        mode = &m_DisplayModes[m_DisplayModes.GetCount() - 1];
        mode->m_Width = width;
        mode->m_Height = height;
    }
    // Rates are appended without checking for duplicates.
    AppendRate(is32Bit ? mode->m_Rates32 : mode->m_Rates16, rate);
}

void CHmsViewport::EnumDisplayModes()
{
    m_ModeNames.Clear();
    for (const CHmsDisplayMode& mode : m_DisplayModes)
    {
        // Two numbers: well within the 127 characters a mode name may take.
        CFastString name;
        name.Format("%dx%d", static_cast<s32>(mode.m_Width), static_cast<s32>(mode.m_Height));
        AppendName(m_ModeNames, name);
    }
    // Every enumeration resets the full-screen choice to the preferred mode and depth, with the
    // refresh index at -1, the "Default" entry.
    m_FullScreenModeIndex = m_PreferredModeIndex;
    m_FullScreenIs32Bit = m_PreferredIs32Bit;
    m_FullScreenRefreshIndex = -1;
    RebuildRefreshRateNames();
}

void CHmsViewport::RebuildRefreshRateNames()
{
    m_RefreshRateNames.Clear();
    // "Default" is always name 0, so refresh index i names entry i + 1 and -1 names "Default".
    AppendName(m_RefreshRateNames, CFastString("Default"));
    // An out-of-range mode index, such as a preferred index past the table, leaves only "Default".
    if (m_FullScreenModeIndex >= m_DisplayModes.GetCount())
        return;
    for (u32 rate : m_DisplayModes[m_FullScreenModeIndex].GetRates(m_FullScreenIs32Bit))
    {
        // Zero rates get no name, so the names can be fewer than the rates.
        if (rate == 0)
            continue;
        CFastString name;
        name.Format("%u", rate);
        AppendName(m_RefreshRateNames, name);
    }
}

bool CHmsViewport::SelectFullScreenMode(u32 index)
{
    // The index comes from configuration and scripts: one past the table
    // leaves the selection as it was.
    if (index >= m_DisplayModes.GetCount())
        return false;
    m_FullScreenModeIndex = index;
    const CHmsDisplayMode& mode = m_DisplayModes[index];
    // When the chosen depth has no rates for this mode the other depth is taken; from 16-bit it
    // switches to 32-bit even if both lists are empty.
    if (m_FullScreenIs32Bit && mode.m_Rates32.GetCount() == 0)
        m_FullScreenIs32Bit = false;
    else if (!m_FullScreenIs32Bit && mode.m_Rates16.GetCount() == 0)
        m_FullScreenIs32Bit = true;
    RefreshAfterSelection();
    return true;
}

void CHmsViewport::SelectFullScreenBitDepth(u32 value)
{
    // Only 1 selects 32-bit; every other value selects 16-bit.
    m_FullScreenIs32Bit = value == 1;
    RefreshAfterSelection();
}

void CHmsViewport::RefreshAfterSelection()
{
    RebuildRefreshRateNames();
    // Widened to s64 before adding one so -1 maps to 0 without wrapping. With names Default, 60,
    // 75: index 1 gives 2 and is kept; index 2 gives 3 and falls back to -1.
    if (static_cast<s64>(m_FullScreenRefreshIndex) + 1 >= static_cast<s64>(m_RefreshRateNames.GetCount()))
        m_FullScreenRefreshIndex = -1;
}
