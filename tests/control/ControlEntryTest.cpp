// Text entries: defaults, members and chunks (the older ones read), the text
// shown for each kind of value, masking and padding, the characters each kind
// takes, the caret, committing on Return or on lost focus, and the mends: a
// refused edit keeps the cursor in the text, a standalone entry's Return.
#include "control/ControlEntry.h"
#include "control/ControlContainer.h"
#include "control/ControlLabel.h"
#include "control/ControlValueTarget.h"
#include "foundation/LogCapture.h"
#include "foundation/MwTestPaths.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneTestUtil.h"
#include "system/KnvTestUtil.h"

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

class ControlEntryTest : public CSceneFixture
{
protected:
    // An entry with the box font, built, bound to a member of the target
    // (none when member is null) and refreshed once.
    CMwNodRef<CControlEntry> NewEntry(const char* member)
    {
        CMwNodRef<CControlEntry> entry = new CControlEntry;
        entry->SetFontAndSize(m_Font.Get(), 0.04f, 1.f);
        entry->BuildVisual();
        if (member)
        {
            EXPECT_TRUE(entry->BindMember(m_Target.Get(), member)) << member;
            entry->RefreshValue();
        }
        return entry;
    }

    // One focused frame with the keys typed.
    void TypeFrame(CControlEntry& entry, const std::string& text)
    {
        m_Keyboard.NextFrame();
        m_Keyboard.Type(text);
        entry.UpdateFocused();
    }

    CMwNodRef<CBoxFont> m_Font = new CBoxFont;
    CMwNodRef<CValueTarget> m_Target = new CValueTarget;
    CTestKeyboard m_Keyboard;
};

u32 SetEntryMember(CMwNod& nod, u32 memberId, const void* value)
{
    CMwMemberPath path;
    Fill(path, {M(memberId)});
    return nod.ParamSet(&path, value);
}

std::string Text(const CControlEntry& entry)
{
    return entry.GetText().GetText();
}
} // namespace

TEST_F(ControlEntryTest, DefaultsMembersAndChunks)
{
    CMwNodRef<CControlEntry> entry = new CControlEntry;
    EXPECT_EQ(entry->GetMemberCount(), 40u);
    EXPECT_EQ(entry->GetChunkCount(), 26u);
    for (u32 version = 0; version < 3; ++version)
        EXPECT_EQ(entry->GetChunkFlags(CControlEntry::ClassId + version), u32(MwChunk_Read));
    EXPECT_EQ(entry->GetChunkFlags(CControlEntry::ClassId + 3), u32(MwChunk_ReadWrite));
    EXPECT_EQ(entry->GetFlags(), CControl::DefaultFlags | CControl::Flag_IsSelectFocusable);
    EXPECT_TRUE(entry->GetValidateOnLostFocus());
    EXPECT_FALSE(entry->GetIsPassword());
    EXPECT_EQ(entry->GetHeight(), 0.04f);
    EXPECT_EQ(entry->GetRatioXY(), 1.f);
    EXPECT_EQ(entry->GetEdit().GetMaxLength(), -1);
    EXPECT_EQ(entry->GetKind(), CControlEntry::Kind_None);
    EXPECT_STREQ(CControlEntry::s_MwClassInfo.GetMemberTable()[6]->m_Label, "Validate On Lost Focus");

    // Without a font (and no system font to fall back on) nothing is built.
    CLogCapture log;
    entry->BuildVisual();
    EXPECT_NE(log.Text().find("Unable to create Entry : no font\r\n"), std::string::npos);
    EXPECT_EQ(entry->GetTextTree(), nullptr);

    // Only plain values and their ranges bind, never an array element.
    for (const char* member : {"Natural", "Integer", "Real", "Text", "Tenth", "Half"})
        EXPECT_TRUE(entry->BindMember(m_Target.Get(), member)) << member;
    EXPECT_FALSE(entry->BindMember(m_Target.Get(), "Flag"));
}

// Naturals and integers grouped the first time only, reals with 3
// significant digits (and so rewritten every frame), strings as they are;
// whatever the process locale is.
TEST_F(ControlEntryTest, RefreshTextForms)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    m_Target->m_Natural = 1234567;
    m_Target->m_Integer = -1234567;
    m_Target->m_Real = 12.345f;
    m_Target->m_Text = "abc";
    struct SCase
    {
        const char* m_Member;
        const char* m_First;
        const char* m_Next;
    };
    const SCase cases[] = {
        {"Natural", "1 234 567", "1234567"},
        {"Integer", "-1 234 567", "-1234567"},
        {"Real", "12.3", "12.3"},
        {"Text", "abc", "abc"},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CControlEntry> entry = NewEntry(c.m_Member);
        EXPECT_EQ(Text(*entry), c.m_First) << c.m_Member;
        const u32 fills = m_Font->m_Fills;
        entry->RefreshValue();
        EXPECT_EQ(Text(*entry), c.m_Next) << c.m_Member;
        entry->RefreshValue();
        const bool rewritten = m_Font->m_Fills > fills + 1;
        EXPECT_EQ(rewritten, std::string(c.m_Member) == "Real")
            << c.m_Member << ": only 12.3 differs from 12.345";
    }
    std::setlocale(LC_ALL, previous.c_str());
    if (!german)
        GTEST_LOG_(INFO) << "no German locale here: only the C locale was tried";
}

// The shown text: '*' for each character of a password; padded with blanks
// to 8 characters when the entry can have the focus or is select focusable;
// one blank for an empty text otherwise.
TEST_F(ControlEntryTest, ShownText)
{
    struct SCase
    {
        const char* m_Text;
        bool m_Password;
        bool m_Focusable;
        const char* m_Shown;
    };
    const SCase cases[] = {
        {"42", false, true, "42      "},
        {"abc", true, true, "***     "},
        {"", false, false, " "},
        {"42", false, false, "42"},
        {"longer text", false, true, "longer text"},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CControlEntry> entry = NewEntry(nullptr);
        entry->SetText(c.m_Text);
        entry->SetIsPassword(c.m_Password);
        entry->SetFlag(CControl::Flag_CanHaveFocus | CControl::Flag_IsSelectFocusable, c.m_Focusable);
        entry->UpdateVisual();
        EXPECT_EQ(m_Font->m_Text, c.m_Shown) << c.m_Text;
        EXPECT_EQ(entry->GetTextTree()->GetChildCount(), std::string(c.m_Shown).size());
    }
    // A password is never drawn in clear, not even by the first build.
    CMwNodRef<CControlEntry> entry = new CControlEntry;
    entry->SetFontAndSize(m_Font.Get(), 0.04f, 1.f);
    entry->SetIsPassword(true);
    entry->SetText("secret");
    entry->BuildVisual();
    EXPECT_EQ(m_Font->m_Text, "******");
}

// What each kind takes; a refused edit brings back the text and keeps the
// cursor within it.
TEST_F(ControlEntryTest, CharacterFilterByKind)
{
    struct SCase
    {
        const char* m_Member;
        const char* m_Typed;
        const char* m_Expected;
    };
    const SCase cases[] = {
        {"Natural", "3", "123"}, {"Natural", "-", "12"},       {"Natural", "a", "12"}, {"Integer", "a", "12"},
        {"Integer", "-", "12-"}, {"Integer", "3-", "123-"},    {"Real", ".5", "12.5"}, {"Real", "e", "12"},
        {"Real", "\xE9", "12"},  {"Text", "\xE9!", "12\xE9!"},
    };
    for (const SCase& c : cases)
    {
        // The focus loss commits: every case starts from 12.
        m_Target->m_Natural = 12;
        m_Target->m_Integer = 12;
        m_Target->m_Real = 12.f;
        m_Target->m_Text = "12";
        CMwNodRef<CControlEntry> entry = NewEntry(c.m_Member);
        entry->OnFocusGained();
        EXPECT_EQ(entry->GetEdit().GetCursor(), 2) << "the cursor at the end";
        TypeFrame(*entry, c.m_Typed);
        EXPECT_EQ(Text(*entry), c.m_Expected) << c.m_Member << " " << c.m_Typed;
        EXPECT_LE(entry->GetEdit().GetCursor(), static_cast<s32>(entry->GetText().GetLength()));
        entry->OnFocusLost();
    }

    // A '-' typed at the start of an integer entry.
    m_Target->m_Integer = 12;
    CMwNodRef<CControlEntry> entry = NewEntry("Integer");
    entry->OnFocusGained();
    m_Keyboard.NextFrame();
    m_Keyboard.Key(CControlEditString::Key_Home);
    m_Keyboard.Type("-");
    entry->UpdateFocused();
    EXPECT_EQ(Text(*entry), "-12");
}

// MaxLength through reflection: 0 takes nothing, -1 (all ones) no limit. A
// text written through String shortens under the cursor without harm.
TEST_F(ControlEntryTest, MaxLengthAndStringWrites)
{
    CMwNodRef<CControlEntry> entry = NewEntry("Text");
    entry->OnFocusGained();
    const u32 zero = 0;
    ASSERT_EQ(SetEntryMember(*entry, CControlEntry::MemberMaxLength, &zero), u32(MwParam_Ok));
    TypeFrame(*entry, "x");
    EXPECT_EQ(Text(*entry), "");
    const u32 none = 0xFFFFFFFFu;
    ASSERT_EQ(SetEntryMember(*entry, CControlEntry::MemberMaxLength, &none), u32(MwParam_Ok));
    EXPECT_EQ(entry->GetEdit().GetMaxLength(), -1);
    TypeFrame(*entry, "a long line of text");
    EXPECT_EQ(Text(*entry), "a long line of text");

    const CFastString shorter("ab");
    ASSERT_EQ(SetEntryMember(*entry, CControlEntry::MemberString, &shorter), u32(MwParam_Ok));
    EXPECT_EQ(Text(*entry), "ab");
    TypeFrame(*entry, "c");
    EXPECT_EQ(Text(*entry), "abc") << "the cursor was brought to the end";
    EXPECT_EQ(entry->GetEdit().GetCursor(), 3);
    EXPECT_EQ(m_Target->m_Text.GetLength(), 0u) << "a String write does not reach the member";
}

// With ValidateOnLostFocus off a lost focus keeps the typed text uncommitted
// and Return commits it; Return runs FocusLostScript twice, in a container
// and standalone alike, and ends the frame.
TEST_F(ControlEntryTest, ReturnAndLostFocus)
{
    CMwNodRef<CControlContainer> container = new CControlContainer;
    CMwNodRef<CControlEntry> inContainer = NewEntry("Natural");
    ASSERT_TRUE(container->AddChild(inContainer.Get()));
    CMwNodRef<CControlEntry> standalone = NewEntry("Natural");
    for (CControlEntry* entry : {inContainer.Get(), standalone.Get()})
    {
        m_Target->m_Natural = 0;
        entry->RefreshValue();
        CMwNodRef<CCountingScript> lost = new CCountingScript;
        entry->SetFocusLostScript(lost.Get());
        entry->SetValidateOnLostFocus(false);
        if (entry->GetParent())
            entry->GetParent()->SetFocusChild(entry);
        else
            entry->OnFocusGained();
        ASSERT_TRUE(entry->IsFocused());
        TypeFrame(*entry, "77");
        entry->OnFocusLost();
        EXPECT_EQ(m_Target->m_Natural, 0u) << "not committed on a lost focus";
        EXPECT_EQ(Text(*entry), "077");
        lost->m_Runs = 0;

        entry->OnFocusGained();
        m_Keyboard.NextFrame();
        m_Keyboard.Type("8");
        m_Keyboard.Return();
        entry->UpdateFocused();
        EXPECT_EQ(m_Target->m_Natural, 778u);
        EXPECT_EQ(lost->m_Runs, 2u);
        EXPECT_FALSE(entry->IsFocused());
        EXPECT_EQ(entry->GetCaretTree(), nullptr);
        EXPECT_FALSE(entry->GetFocusCmd()->IsInstalled());
        if (entry->GetParent())
        {
            EXPECT_EQ(container->GetFocusIndex(), -1);
        }
    }

    // With ValidateOnLostFocus on, the focus loss commits.
    m_Keyboard.NextFrame();
    standalone->SetValidateOnLostFocus(true);
    standalone->OnFocusGained();
    TypeFrame(*standalone, "1");
    standalone->OnFocusLost();
    EXPECT_EQ(m_Target->m_Natural, 7781u);
}

// Commit by the member's type: the whole u32 range, signed, real, string;
// any other type logs "Wrong entry's stack." and writes nothing.
TEST_F(ControlEntryTest, CommitByType)
{
    struct SCase
    {
        const char* m_Member;
        const char* m_Text;
    };
    const SCase cases[] = {{"Natural", "4294967295"}, {"Integer", "-12"}, {"Real", "2.5"}, {"Text", "hello"}};
    for (const SCase& c : cases)
    {
        CMwNodRef<CControlEntry> entry = NewEntry(c.m_Member);
        entry->SetText(c.m_Text);
        entry->Commit();
    }
    EXPECT_EQ(m_Target->m_Natural, 0xFFFFFFFFu);
    EXPECT_EQ(m_Target->m_Integer, -12);
    EXPECT_EQ(m_Target->m_Real, 2.5f);
    EXPECT_STREQ(m_Target->m_Text.GetText(), "hello");

    CMwNodRef<CControlEntry> range = NewEntry("Tenth");
    range->SetText("7");
    CLogCapture log;
    range->Commit();
    EXPECT_NE(log.Text().find("Wrong entry's stack.\r\n"), std::string::npos);
    EXPECT_EQ(m_Target->m_Tenth, 0u);

    CMwNodRef<CControlEntry> readOnly = NewEntry("Integer");
    readOnly->SetIsReadOnly(true);
    readOnly->SetText("99");
    readOnly->Commit();
    EXPECT_EQ(m_Target->m_Integer, -12);
}

// The caret appears with the focus, blinks every 500 ms of the game clock,
// sits after the last character at the end of the text and on the character
// at the cursor otherwise, and goes with the focus.
TEST_F(ControlEntryTest, Caret)
{
    CMwNodRef<CControlEntry> entry = NewEntry(nullptr);
    entry->SetText("42");
    entry->UpdateVisual();
    EXPECT_EQ(entry->GetCaretTree(), nullptr);
    entry->OnFocusGained();
    CPlugTree* caret = entry->GetCaretTree();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->UsesLocation());
    m_Keyboard.NextFrame();
    entry->UpdateFocused();
    // Glyphs are 0.02 wide towards -x: the caret's box goes from -0.04 on.
    EXPECT_NEAR(caret->GetLocation().m_Trans.x, -0.04f, 1e-6);
    EXPECT_NEAR(caret->GetLocation().m_Trans.y, 0.f, 1e-6);
    EXPECT_TRUE(caret->IsVisible());

    // The focus command runs in the scheduler's frames too.
    const u32 start = GameTime();
    while (GameTime() - start <= CControlEntry::BlinkMs)
    {
        EXPECT_TRUE(caret->IsVisible()) << GameTime() - start;
        Frame(50);
    }
    entry->UpdateFocused();
    EXPECT_FALSE(caret->IsVisible()) << "blinked after more than 500 ms";

    m_Keyboard.Key(CControlEditString::Key_Left);
    entry->UpdateFocused();
    EXPECT_NEAR(caret->GetLocation().m_Trans.x, -0.02f, 1e-6) << "on the character at the cursor";

    entry->SetText("");
    entry->UpdateFocused();
    EXPECT_NEAR(caret->GetLocation().m_Trans.x, 0.f, 1e-6) << "at the origin for an empty text";

    entry->OnFocusLost();
    EXPECT_FALSE(caret->IsVisible());
    entry->UpdateVisual();
    EXPECT_EQ(entry->GetCaretTree(), nullptr);
}

// The newest chunk carries everything; the three older ones read. All four
// forms are seeds of the archive fuzz target.
TEST_F(ControlEntryTest, ChunksAndOlderForms)
{
    CMwNodRef<CControlEntry> entry = new CControlEntry;
    entry->m_Height = 0.07f;
    entry->m_Color[2] = 0.5f;
    entry->m_Alpha = 0.25f;
    entry->SetValidateOnLostFocus(false);
    entry->SetIsPassword(true);
    entry->GetEdit().SetMaxLength(12);
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*entry, "control_entry");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CControlEntry::ClassId));
    auto* read = static_cast<CControlEntry*>(loaded.Get());
    EXPECT_EQ(read->m_Height, 0.07f);
    EXPECT_EQ(read->m_Color[2], 0.5f);
    EXPECT_EQ(read->m_Alpha, 0.25f);
    EXPECT_FALSE(read->GetValidateOnLostFocus());
    EXPECT_TRUE(read->GetIsPassword());
    EXPECT_EQ(read->GetEdit().GetMaxLength(), 12);

    // The text form: the chunk id then one line a field (the references are
    // none here); an older chunk is the same with its last fields dropped.
    CSystemEngine engine;
    CClassicBufferMemory stream;
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, entry.Get(), 0));
    const std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    const size_t chunk = bytes.find("7009003\r\n");
    ASSERT_NE(chunk, std::string::npos);
    std::vector<size_t> lines; // starts of the 11 field lines
    size_t at = chunk + 9;
    for (u32 i = 0; i < 11; ++i)
    {
        lines.push_back(at);
        at = bytes.find("\r\n", at) + 2;
    }
    for (u32 version = 0; version < 3; ++version)
    {
        std::string older = bytes;
        older.erase(lines[8 + version], at - lines[8 + version]);
        older[chunk + 6] = static_cast<char>('0' + version);
        const std::string name = "control_entry_chunk_" + std::to_string(version);
        CClassicBufferMemory seed;
        seed.Write(older.data(), static_cast<u32>(older.size()));
        WriteKnvReadSeed(name.c_str(), seed);
        seed.SetPosition(0);
        CMwNod* out = nullptr;
        CSystemNodArchive loader(&engine);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        ASSERT_TRUE(loader.LoadFromMemoryKeepFid(&seed, out)) << version;
        CMwNodRef<CMwNod> held(out);
        auto* back = static_cast<CControlEntry*>(out);
        EXPECT_EQ(back->m_Alpha, 0.25f) << version;
        EXPECT_EQ(back->GetValidateOnLostFocus(), version == 0) << version;
        EXPECT_EQ(back->GetIsPassword(), version == 2) << version;
        EXPECT_EQ(back->GetEdit().GetMaxLength(), -1) << version;
    }
}

// Without a font of their own, an entry (at build and in SetFontAndSize) and a
// label take the built-in font, system file 5.
TEST_F(ControlEntryTest, SystemFontWhenNoneIsSet)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    std::filesystem::create_directories(root.Native() + "/Resource/Media/Font");
    {
        CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveSystemFid(0x40000005, font.Get(), 8, 0));
    }
    engine.Restart();

    CMwNodRef<CControlEntry> entry = new CControlEntry;
    entry->BuildVisual();
    ASSERT_NE(entry->GetFont(), nullptr);
    EXPECT_TRUE(entry->GetFont()->IsKindOf(CPlugFontBitmap::ClassId));
    EXPECT_NE(entry->GetTextTree(), nullptr);
    CMwNodRef<CControlEntry> sized = new CControlEntry;
    sized->SetFontAndSize(nullptr, 0.05f, 2.f);
    EXPECT_EQ(sized->GetFont(), entry->GetFont());
    CMwNodRef<CControlLabel> label = new CControlLabel;
    label->SetLabelAndFont("Hi", nullptr, 0.04f, 1.f);
    EXPECT_EQ(label->GetFont(), entry->GetFont());
}
