/*
 * Keeps a window's size, position, change flags, aspect ratio, status text and full-screen flag,
 * and publishes eight of them through the member table. The window procedure calls
 * SystemWindowOnSize and SystemWindowOnMove on a settings window, which store the unpacked message
 * values and raise a change flag. On Update, the node bound to that settings window copies the
 * flags over. It takes size and position only when a flag was set, clears the settings window's
 * flags and recomputes the ratio.
 */
#include "system/SystemWindow.h"

#include "foundation/param/MwParam.h"

MW_REGISTER_CLASS(CSystemWindow, CNodSystem)

struct CSystemWindow::SMwMembers
{
    using C = CSystemWindow;
    static constexpr u32 Read = MwAccess_Read;
    // Size and position are published read-only within a natural range of 0 to 64000; StatusString
    // is the only member that can also be written.
    static inline CMwMemberInfoNaturalRange SizeX = MwMemberNaturalRange(
        0x0B003000, "SizeX", MW_FIELD(C, m_SizeX), "SizeX", Read, MwToolFlags_Default, 0, 64000);
    static inline CMwMemberInfoNaturalRange SizeY = MwMemberNaturalRange(
        0x0B003001, "SizeY", MW_FIELD(C, m_SizeY), "SizeY", Read, MwToolFlags_Default, 0, 64000);
    static inline CMwMemberInfoNaturalRange PosX = MwMemberNaturalRange(
        0x0B003002, "PosX", MW_FIELD(C, m_PosX), "PosX", Read, MwToolFlags_Default, 0, 64000);
    static inline CMwMemberInfoNaturalRange PosY = MwMemberNaturalRange(
        0x0B003003, "PosY", MW_FIELD(C, m_PosY), "PosY", Read, MwToolFlags_Default, 0, 64000);
    static inline CMwMemberInfo Ratio =
        MwMemberValue(EMwType_Real, 0x0B003004, "Ratio", MW_FIELD(C, m_Ratio), "Ratio", Read);
    static inline CMwMemberInfo HasSizeChanged = MwMemberValue(
        EMwType_Bool, 0x0B003005, "HasSizeChanged", MW_FIELD(C, m_HasSizeChanged), "Size Changed", Read);
    static inline CMwMemberInfo HasPosChanged = MwMemberValue(
        EMwType_Bool, 0x0B003006, "HasPosChanged", MW_FIELD(C, m_HasPosChanged), "Pos Changed", Read);
    static inline CMwMemberInfo StatusString =
        MwMemberValue(EMwType_String, 0x0B003007, "StatusString", MW_FIELD(C, m_StatusString), "Status",
                      Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&SizeX, &SizeY,          &PosX,          &PosY,
                                                  &Ratio, &HasSizeChanged, &HasPosChanged, &StatusString};
};
MW_REGISTER_MEMBERS(CSystemWindow, CSystemWindow::SMwMembers::Table)

CSystemWindow::CSystemWindow()
    : m_SizeX(0), m_SizeY(0), m_PosX(0), m_PosY(0), m_Ratio(0.0f), m_HasSizeChanged(0), m_HasPosChanged(0),
      m_ExtraFlag1(0), m_ExtraFlag2(0), m_IsFullScreen(0), m_ExtraWord(0), m_SourceMouse(nullptr),
      m_SourceKeyboard(nullptr), m_SettingsWindow(nullptr), m_Hwnd(nullptr)
{
}

CSystemWindow::~CSystemWindow() = default;

void CSystemWindow::Update()
{
    if (!m_SettingsWindow)
        return;
    ApplySettings(m_SettingsWindow);
    // The ratio is recomputed only on an Update that copied a change, so 800 by 600 gives 1.3333;
    // a height of 0 gives NoHeightRatio instead of a division by zero.
    if (m_HasSizeChanged || m_HasPosChanged)
        m_Ratio = m_SizeY ? static_cast<f32>(m_SizeX) / static_cast<f32>(m_SizeY) : NoHeightRatio;
}

void CSystemWindow::ApplySettings(CSystemWindow* settings)
{
    if (!settings)
        return;
    m_HasSizeChanged = settings->m_HasSizeChanged;
    m_HasPosChanged = settings->m_HasPosChanged;
    m_ExtraFlag1 = settings->m_ExtraFlag1;
    m_IsFullScreen = settings->m_IsFullScreen;
    m_ExtraWord = settings->m_ExtraWord;
    if (!m_HasSizeChanged && !m_HasPosChanged)
        return;
    // Clearing the source flags makes the next ApplySettings copy zeros, so a message raises the
    // flags for one Update unless another message arrives first.
    settings->m_HasSizeChanged = 0;
    settings->m_HasPosChanged = 0;
    m_SizeX = settings->m_SizeX;
    m_SizeY = settings->m_SizeY;
    m_PosX = settings->m_PosX;
    m_PosY = settings->m_PosY;
}

bool SystemWindowOnSize(CSystemWindow* settings, u32 kind, u32 lParam)
{
    // Minimised and hidden-by-maximisation messages leave the stored size untouched and answer
    // false.
    if (kind == SystemSizeMinimized || kind == SystemSizeMaxHide)
        return false;
    if (settings)
    {
        // lParam holds the width in its low 16 bits and the height in its high 16 bits: 0x02580320
        // gives 800 by 600.
        settings->m_SizeX = lParam & 0xFFFFu;
        settings->m_SizeY = lParam >> 16;
        settings->m_HasSizeChanged = 1;
    }
    return true;
}

void SystemWindowOnMove(CSystemWindow* settings, u32 lParam)
{
    if (!settings)
        return;
    // This uses the same packing as the size message, with both halves taken unsigned, so a 16-bit
    // x of -8 is stored as 65528.
    settings->m_PosX = lParam & 0xFFFFu;
    settings->m_PosY = lParam >> 16;
    settings->m_HasPosChanged = 1;
}
