/*
 * Tracks keyboard state for the engine. Each engine key code is a position in a fixed key table,
 * and each key owns two words in m_KeyWords: its down word at 2 x code and its stroke word at 2 x
 * code + 1. The window message handlers write into the window's source keyboard, setting words and
 * queueing key events. Update on another keyboard derives its strokes, copies the down words, lock
 * flags and events, then clears the source's events and strokes. The words and both lock flags are
 * published to the member registry as read-only booleans, built during static initialization.
 */
#include "system/SystemKeyboard.h"

#include "foundation/param/MwParam.h"
#include "platform/SystemInfo.h"
#include "system/SystemWindow.h"

#include <array>
#include <string>
#include <utility>

MW_REGISTER_CLASS(CSystemKeyboard, CNodSystem)

namespace
{
struct SKey
{
    const char* m_Name;
    u32 m_Vk;
};

// Engine key code = position. The punctuation names follow the French layout.
constexpr SKey s_Keys[SystemKeyCount] = {
    {"Enter", 0x0D},    {"Space", 0x20},       {"Shift", 0x10},   {"Escape", 0x1B},  {"Up", 0x26},
    {"Right", 0x27},    {"Left", 0x25},        {"Down", 0x28},    {"Control", 0x11}, {"Alt", 0xA4},
    {"PageUp", 0x21},   {"PageDown", 0x22},    {"Tab", 0x09},     {"Numpad0", 0x60}, {"Numpad1", 0x61},
    {"Numpad2", 0x62},  {"Numpad3", 0x63},     {"Numpad4", 0x64}, {"Numpad5", 0x65}, {"Numpad6", 0x66},
    {"Numpad7", 0x67},  {"Numpad8", 0x68},     {"Numpad9", 0x69}, {"Add", 0x6B},     {"Sub", 0x6D},
    {"Mul", 0x6A},      {"Div", 0x6F},         {"Decimal", 0x6E}, {"A", 0x41},       {"B", 0x42},
    {"C", 0x43},        {"D", 0x44},           {"E", 0x45},       {"F", 0x46},       {"G", 0x47},
    {"H", 0x48},        {"I", 0x49},           {"J", 0x4A},       {"K", 0x4B},       {"L", 0x4C},
    {"M", 0x4D},        {"N", 0x4E},           {"O", 0x4F},       {"P", 0x50},       {"Q", 0x51},
    {"R", 0x52},        {"S", 0x53},           {"T", 0x54},       {"U", 0x55},       {"V", 0x56},
    {"W", 0x57},        {"X", 0x58},           {"Y", 0x59},       {"Z", 0x5A},       {"F1", 0x70},
    {"F2", 0x71},       {"F3", 0x72},          {"F4", 0x73},      {"F5", 0x74},      {"F6", 0x75},
    {"F7", 0x76},       {"F8", 0x77},          {"F9", 0x78},      {"F10", 0x79},     {"F11", 0x7A},
    {"F12", 0x7B},      {"0", 0x30},           {"1", 0x31},       {"2", 0x32},       {"3", 0x33},
    {"4", 0x34},        {"5", 0x35},           {"6", 0x36},       {"7", 0x37},       {"8", 0x38},
    {"9", 0x39},        {"Backspace", 0x08},   {"Delete", 0x2E},  {"Home", 0x24},    {"End", 0x23},
    {"Insert", 0x2D},   {"Compare", 0xE2},     {"LeftPar", 0xDB}, {"Equal", 0xBB},   {"Circ", 0xDD},
    {"Dollar", 0xBA},   {"Percent", 0xC0},     {"MuMult", 0xDC},  {"Comma", 0xBC},   {"Semicolon", 0xBE},
    {"TwoPoint", 0xBF}, {"Exclamation", 0xDF}, {"Square", 0xDE},
};

// Engine key code of each Win32 key code, -1 without one.
constexpr std::array<s8, 256> MakeCodeOfVk()
{
    std::array<s8, 256> table{};
    for (s8& code : table)
        code = -1;
    // Every Win32 code in the table must be below 256; if a code appeared twice, the later key
    // would win. Codes 0 to SystemKeyCount - 1 are stored as s8.
    for (u32 i = 0; i < SystemKeyCount; ++i)
        table[s_Keys[i].m_Vk] = static_cast<s8>(i);
    return table;
}
constexpr std::array<s8, 256> s_CodeOfVk = MakeCodeOfVk();

constexpr u32 KeyMemberCount = 2 * SystemKeyCount;

u8 ScanCodeOf(u32 lParam)
{
    // Bits 16 to 23 of a key message's lParam hold the scan code.
    return static_cast<u8>((lParam >> 16) & 0xFF);
}
} // namespace

const char* GetSystemKeyName(u32 code)
{
    return code < SystemKeyCount ? s_Keys[code].m_Name : nullptr;
}

u32 GetSystemKeyVk(u32 code)
{
    return code < SystemKeyCount ? s_Keys[code].m_Vk : 0;
}

s32 GetSystemKeyCodeOfVk(u32 vk)
{
    // Codes of 256 and above answer -1 instead of indexing past the table.
    return vk < s_CodeOfVk.size() ? s_CodeOfVk[vk] : -1;
}

// The 188 members: IsDown<Key> and IsStroke<Key> for each key in code order
// (id 0x0B002000 + 2 x code, and one more), then the two lock flags.
struct CSystemKeyboard::SMwMembers
{
    using C = CSystemKeyboard;

    // There is one function per word index, so each member's accessor is a plain function pointer
    // whose index lives in its type. The assertion ties the word type to the boolean member type.
    template <u32 I>
    static void* KeyWord(CMwNod* nod)
    {
        static_assert(MwFieldFits<std::remove_reference_t<decltype(C::m_KeyWords[0])>>(EMwType_Bool),
                      "a key word is a boolean member");
        return &static_cast<C*>(nod)->m_KeyWords[I];
    }
    template <std::size_t... I>
    static constexpr std::array<MwFieldAccessor, KeyMemberCount> MakeAccessors(std::index_sequence<I...>)
    {
        // Expands 0 to KeyMemberCount - 1 into that many accessors, one per member.
        return {&KeyWord<static_cast<u32>(I)>...};
    }

    // Names and field names of the key members, kept for the program's life.
    struct SKeyTexts
    {
        std::string m_Name;
        std::string m_FieldName;
    };
    // The member infos keep c_str pointers into these strings, so the strings must live as long as
    // the registry; static arrays never move them.
    static inline std::array<SKeyTexts, KeyMemberCount> s_KeyTexts;
    static inline std::array<CMwMemberInfo, KeyMemberCount> s_KeyMembers;

    static inline CMwMemberInfo IsOnNumlock =
        MwMemberValue(EMwType_Bool, 0x0B0020BA, "IsOnNumlock", MW_FIELD(C, m_IsOnVkNumlock), "Stroke Numlock",
                      MwAccess_Read);
    static inline CMwMemberInfo IsOnCapslock =
        MwMemberValue(EMwType_Bool, 0x0B0020BB, "IsOnCapslock", MW_FIELD(C, m_IsOnVkCapslock),
                      "Stroke Capslock", MwAccess_Read);

    static inline CMwMemberInfo* Table[KeyMemberCount + 2] = {};

    // Fills Table before the registration below reads it.
    static bool FillTable()
    {
        constexpr std::array<MwFieldAccessor, KeyMemberCount> accessors =
            MakeAccessors(std::make_index_sequence<KeyMemberCount>());
        CMwMemberInfo** table = Table;
        for (u32 i = 0; i < KeyMemberCount; ++i)
        {
            // Even indices are down words and odd ones are strokes, matching the layout of
            // m_KeyWords. For example, i = 3 is key 1, "Space", and gives the name
            // "IsStrokeSpace", the field name "m_IsStrokeVkSpace" and the id ClassId + 3.
            const char* kind = (i & 1) ? "IsStroke" : "IsDown";
            SKeyTexts& texts = s_KeyTexts[i];
            texts.m_Name = std::string(kind) + s_Keys[i / 2].m_Name;
            texts.m_FieldName = std::string("m_") + kind + "Vk" + s_Keys[i / 2].m_Name;
            s_KeyMembers[i] = MwMemberValue(EMwType_Bool, ClassId + i, texts.m_Name.c_str(),
                                            SMwFieldRef{-1, accessors[i], texts.m_FieldName.c_str()},
                                            texts.m_Name.c_str(), MwAccess_Read);
            table[i] = &s_KeyMembers[i];
        }
        table[KeyMemberCount] = &IsOnNumlock;
        table[KeyMemberCount + 1] = &IsOnCapslock;
        return true;
    }
    static inline const bool s_TableFilled = FillTable();
};
MW_REGISTER_MEMBERS(CSystemKeyboard, CSystemKeyboard::SMwMembers::Table)

CSystemKeyboard::CSystemKeyboard()
    : m_IsOnVkNumlock(0), m_IsOnVkCapslock(0), m_SourceWindow(nullptr), m_KeyWords{}
{
}

CSystemKeyboard::~CSystemKeyboard() = default;

void CSystemKeyboard::Update()
{
    // Only a keyboard linked to a window that has a source keyboard updates; otherwise the state
    // stays as it was.
    CSystemKeyboard* source = m_SourceWindow ? m_SourceWindow->GetSourceKeyboard() : nullptr;
    if (!source)
        return;
    // Strokes must be computed before CopyState, because they compare the source with this
    // keyboard's down words from the previous update, which the copy overwrites. In the other
    // order, a newly pressed key would already look down and would never strike.
    UpdateStrokes(source);
    CopyState(source);
    // Events are cleared only after being copied, so each one reaches this keyboard once.
    source->m_Events.SetCount(0);
    // The window keyboard's strokes are the key-downs since this update:
    // read, they start again.
    for (u32 code = 0; code < SystemKeyCount; ++code)
        source->m_KeyWords[2 * code + 1] = 0;
}

void CSystemKeyboard::UpdateStrokes(CSystemKeyboard* source)
{
    // A key up at the last update strikes when it is down now, or when it
    // went down since then, though it is up again (a tap shorter than a
    // frame). A held key's auto-repeat does not strike again.
    for (u32 code = 0; code < SystemKeyCount; ++code)
    {
        // Example: a key that was up at the last update and tapped in between has source down 0
        // and source stroke 1, so it strikes. A held key is already down here, so it does not
        // strike even when auto-repeat sets the source stroke again.
        const bool wentDown = source->m_KeyWords[2 * code] || source->m_KeyWords[2 * code + 1];
        m_KeyWords[2 * code + 1] = (wentDown && !m_KeyWords[2 * code]) ? 1 : 0;
    }
}

void CSystemKeyboard::CopyState(CSystemKeyboard* source)
{
    for (u32 code = 0; code < SystemKeyCount; ++code)
        m_KeyWords[2 * code] = source->m_KeyWords[2 * code];
    m_IsOnVkNumlock = source->m_IsOnVkNumlock;
    m_IsOnVkCapslock = source->m_IsOnVkCapslock;
    // Capacity grows to the source's before the count is set, and then each event is assigned in
    // place.
    if (m_Events.GetCapacity() < source->m_Events.GetCapacity())
        m_Events.Reserve(source->m_Events.GetCapacity());
    m_Events.SetCount(source->m_Events.GetCount());
    for (u32 i = 0; i < source->m_Events.GetCount(); ++i)
        m_Events[i] = source->m_Events[i];
}

void CSystemKeyboard::Reset()
{
    // Stroke words are cleared too; the lock flags are read from the platform, not rebuilt from
    // messages.
    for (u32& word : m_KeyWords)
        word = 0;
    m_IsOnVkNumlock = PlatformIsLockKeyOn(EPlatformLockKey::NumLock) ? 1 : 0;
    m_IsOnVkCapslock = PlatformIsLockKeyOn(EPlatformLockKey::CapsLock) ? 1 : 0;
}

void SystemKeyboardOnKeyDown(CSystemKeyboard* keyboard, u32 wParam, u32 lParam)
{
    if (!keyboard)
        return;
    s32 code = GetSystemKeyCodeOfVk(wParam);
    // A key outside the table sets no words, but it still queues an event whose code is the raw
    // Win32 code.
    if (code >= 0)
    {
        keyboard->m_KeyWords[2 * code] = 1;
        keyboard->m_KeyWords[2 * code + 1] = 1;
    }
    else
    {
        code = static_cast<s32>(wParam);
    }
    const u8 scanCode = ScanCodeOf(lParam);
    CFastBuffer<SSystemKeyEvent>& events = keyboard->GetEvents();
    // A char message that arrived first left an event with code -1. A key-down with the same scan
    // code completes that event instead of adding another.
    if (events.GetCount() > 0)
    {
        SSystemKeyEvent& last = events[events.GetCount() - 1];
        if (last.m_ScanCode == scanCode && last.m_Code == -1)
        {
            last.m_Code = code;
            return;
        }
    }
    // The character stays 0 until a char message with the same scan code fills it.
    events.Add(SSystemKeyEvent{code, 0, scanCode});
}

void SystemKeyboardOnKeyUp(CSystemKeyboard* keyboard, u32 wParam, u32)
{
    const s32 code = GetSystemKeyCodeOfVk(wParam);
    // Only the down word is cleared. The stroke set by the key-down remains until Update reads it,
    // which is how a tap shorter than a frame is still seen.
    if (keyboard && code >= 0)
        keyboard->m_KeyWords[2 * code] = 0;
}

void SystemKeyboardOnChar(CSystemKeyboard* keyboard, u32 wParam, u32 lParam)
{
    if (!keyboard)
        return;
    // Only the low byte of the character code is kept.
    const u8 character = static_cast<u8>(wParam & 0xFF);
    const u8 scanCode = ScanCodeOf(lParam);
    CFastBuffer<SSystemKeyEvent>& events = keyboard->GetEvents();
    if (events.GetCount() > 0)
    {
        SSystemKeyEvent& last = events[events.GetCount() - 1];
        // The character goes to the latest event that has the same scan code and no character yet,
        // normally the key-down that produced it. Otherwise a character-only event with code -1 is
        // queued.
        if (last.m_ScanCode == scanCode && last.m_Char == 0)
        {
            last.m_Char = character;
            return;
        }
    }
    events.Add(SSystemKeyEvent{-1, character, scanCode});
}
