// The enumeration chooser: members and chunks, stepping with and without the
// wrap flag (from no value and from values beyond the list too), the cycling
// button and the drop-down list it builds (quads, rows, scrolling, picking a
// row), one open list closing another and drawing last, the navigation
// events, the focus colour's pulse recolouring the texts in place, and the
// log lines of missing fonts and icons.
#include "control/ControlEnum.h"
#include "audio/PlugSound.h"
#include "control/ControlContainer.h"
#include "control/ControlEffectClock.h"
#include "control/ControlEngine.h"
#include "control/ControlKeys.h"
#include "control/ControlValueTarget.h"
#include "control/GameButtonEffect.h"
#include "foundation/LogCapture.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/Scene2d.h"
#include "scene/SceneTestUtil.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// A node with enum members of 12 and 3 values, one without value texts, and
// a natural member an enumeration chooser does not bind to.
class CEnumTarget : public CMwNod
{
    MW_DECLARE_CLASS(CEnumTarget, 0x07FFC000)
    MW_DECLARE_MEMBERS();

public:
    u32 m_Twelve = 0;
    u32 m_Three = 0;
    u32 m_Blank = 0;
    u32 m_Count = 0;
};

namespace
{
constexpr const char* TwelveNames[] = {"V00", "V01", "V02", "V03", "V04", "V05",
                                       "V06", "V07", "V08", "V09", "V10", "V11"};
constexpr const char* ThreeNames[] = {"Red", "Grn", "Blu"};
} // namespace

struct CEnumTarget::SMwMembers
{
    using C = CEnumTarget;
    static constexpr u32 RW = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfoEnum Twelve = MwMemberEnum(ClassId, "Twelve", MW_FIELD(C, m_Twelve), "Twelve",
                                                          RW, MwToolFlags_Default, "", TwelveNames);
    static inline CMwMemberInfoEnum Three = MwMemberEnum(ClassId + 1, "Three", MW_FIELD(C, m_Three), "Three",
                                                         RW, MwToolFlags_Default, "", ThreeNames);
    static inline CMwMemberInfoEnum Blank =
        MwMemberEnumEmpty(ClassId + 2, "Blank", MW_FIELD(C, m_Blank), "Blank", RW, MwToolFlags_Default);
    static inline CMwMemberInfo Count =
        MwMemberValue(EMwType_Natural, ClassId + 3, "Count", MW_FIELD(C, m_Count), "Count", RW);
    static inline CMwMemberInfo* const Table[] = {&Twelve, &Three, &Blank, &Count};
};
MW_REGISTER_CLASS(CEnumTarget, CMwNod)
MW_REGISTER_MEMBERS(CEnumTarget, CEnumTarget::SMwMembers::Table)

namespace
{
// Each glyph of the box font is 0.02 wide and 0.04 high at the default size:
// a three-letter value spans x from -0.06 to 0 and y from 0 to 0.04.
constexpr f32 Eps = 1e-5f;

struct SQuad
{
    f32 m_X, m_Y, m_Width, m_Height;
    f32 m_Color[4];
};

// The one quad of a tree's visual: centre, size and vertex colour.
SQuad QuadOf(const CPlugTree* tree)
{
    SQuad quad{};
    auto* visual = tree ? static_cast<CPlugVisualQuads2D*>(tree->GetVisual()) : nullptr;
    EXPECT_NE(visual, nullptr);
    if (!visual)
        return quad;
    const CPlugVertex2D& a = visual->GetVertex2D(0); // (cx + w/2, cy - h/2)
    const CPlugVertex2D& b = visual->GetVertex2D(3); // (cx - w/2, cy + h/2)
    quad.m_X = (a.m_Position.x + b.m_Position.x) / 2;
    quad.m_Y = (a.m_Position.y + b.m_Position.y) / 2;
    quad.m_Width = a.m_Position.x - b.m_Position.x;
    quad.m_Height = b.m_Position.y - a.m_Position.y;
    for (u32 i = 0; i < 4; ++i)
        quad.m_Color[i] = a.m_Color[i];
    return quad;
}

void ExpectQuad(const CPlugTree* tree, f32 x, f32 y, f32 width, f32 height, const char* what)
{
    const SQuad quad = QuadOf(tree);
    EXPECT_NEAR(quad.m_X, x, Eps) << what;
    EXPECT_NEAR(quad.m_Y, y, Eps) << what;
    EXPECT_NEAR(quad.m_Width, width, Eps) << what;
    EXPECT_NEAR(quad.m_Height, height, Eps) << what;
}

class ControlEnumTest : public CSceneFixture
{
protected:
    ControlEnumTest() { CControlEngine::SetControlKeys(&m_Keys); }
    ~ControlEnumTest() override { CControlEngine::SetControlKeys(nullptr); }

    // A chooser bound to a member of the target, with the box font.
    CMwNodRef<CControlEnum> NewEnum(const char* member, u32 mode, bool wrap = false)
    {
        CMwNodRef<CControlEnum> chooser = new CControlEnum;
        chooser->SetFontAndLayout(m_Font.Get(), GmVec2(0.04f, 1.f), mode, 0);
        chooser->SetWrap(wrap);
        EXPECT_TRUE(chooser->BindMember(m_Target.Get(), member));
        return chooser;
    }

    u32 m_Keys = 0;
    CMwNodRef<CEnumTarget> m_Target = new CEnumTarget;
    CMwNodRef<CBoxFont> m_Font = new CBoxFont;
};
} // namespace

TEST_F(ControlEnumTest, DefaultsMembersChunksAndMakers)
{
    CMwNodRef<CControlEnum> chooser = new CControlEnum;
    EXPECT_EQ(chooser->GetEnumIndex(), CControlEnum::NoValue);
    EXPECT_STREQ(chooser->GetLabel().GetText(), "Enum");
    EXPECT_EQ(chooser->GetVisibleRows(), 5u);
    EXPECT_EQ(chooser->GetHalfWidth(), -1.f);
    EXPECT_EQ(chooser->GetFlags(), CControl::DefaultFlags);
    EXPECT_EQ(chooser->GetMemberCount(), 36u);
    EXPECT_EQ(chooser->GetChunkCount(), 28u);
    for (u32 id : {0x0700A000u, 0x0700A002u, 0x0700A005u})
        EXPECT_EQ(chooser->GetChunkFlags(id), u32(MwChunk_ReadWrite)) << std::hex << id;
    for (u32 id : {0x0700A001u, 0x0700A003u, 0x0700A004u})
        EXPECT_EQ(chooser->GetChunkFlags(id), u32(MwChunk_Read)) << std::hex << id;
    EXPECT_STREQ(CControlEnum::s_MwClassInfo.GetMemberTable()[3]->m_Label, "Enum Index");

    // Made by the engine, the container and CreateControl; bound only to an
    // enum member.
    CControlEngine engine;
    CMwNodRef<CMwNod> made = engine.CreateNodByClassId(CControlEnum::ClassId, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassId(), CControlEnum::ClassId);
    CMwNodRef<CControlContainer> container = new CControlContainer;
    CMwNodRef<CControl> fresh = container->NewEnum();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetClassId(), CControlEnum::ClassId);
    CMwMemberPath path;
    path.SetFromMemberIds({CEnumTarget::ClassId});
    CMwNodRef<CControl> created = CControl::CreateControl(m_Target.Get(), &path);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->GetClassId(), CControlEnum::ClassId);
    EXPECT_EQ(static_cast<CControlEnum*>(created.Get())->m_Height, 0.04f);
    EXPECT_FALSE(chooser->BindMember(m_Target.Get(), "Count"));
    EXPECT_TRUE(chooser->BindMember(m_Target.Get(), "Three"));

    // Reflection: EnumIndex stored directly, Color redraws.
    chooser->SetFontAndLayout(m_Font.Get(), GmVec2(0.04f, 1.f), 0, 0);
    CMwMemberPath index;
    index.SetFromMemberIds({CControlEnum::MemberEnumIndex});
    const u32 two = 2;
    EXPECT_EQ(chooser->ParamSet(&index, &two), MwParam_Ok);
    EXPECT_EQ(chooser->GetEnumIndex(), 2u);
    EXPECT_EQ(m_Target->m_Three, 0u) << "no write to the bound member";
    const u32 fills = m_Font->m_Fills;
    CMwMemberPath color;
    color.SetFromMemberIds({CControlEnum::MemberColor});
    const f32 green[3] = {0.f, 1.f, 0.f};
    EXPECT_EQ(chooser->ParamSet(&color, green), MwParam_Ok);
    EXPECT_EQ(chooser->m_Color[0], 0.f);
    EXPECT_EQ(chooser->m_Color[1], 1.f);
    EXPECT_GT(m_Font->m_Fills, fills) << "the visual is rebuilt";
    EXPECT_EQ(m_Font->m_Text, "Blu");
}

namespace
{
// Reads one chunk of a node from little-endian words.
void ReadChunkWords(CMwNod& nod, u32 chunkId, const std::vector<u32>& words)
{
    CClassicBufferMemory stream;
    stream.Write(words.data(), static_cast<u32>(words.size() * 4));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    try
    {
        nod.ArchiveChunk(ar, chunkId);
    }
    catch (...)
    {
        ar.CloseRead(); // the stream is ours
        throw;
    }
    ar.CloseRead();
}

// The node saved as an engine file (a text archive) in memory.
std::string SaveText(CMwNod& nod)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, &nod, 0));
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// A node loaded from an engine file's bytes (also a seed of that name);
// none when the load fails.
CMwNodRef<CMwNod> LoadText(const std::string& bytes, const char* seed)
{
    WriteKnvReadSeedBytes(seed, bytes);
    CSystemEngine engine;
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.SetPosition(0);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    if (!loader.LoadFromMemoryKeepFid(&stream, out))
        return nullptr;
    return CMwNodRef<CMwNod>(out);
}

// The text with its one occurrence of a piece replaced; empty when the
// piece is missing.
std::string Rewritten(const std::string& text, const std::string& piece, const std::string& with)
{
    const size_t at = text.rfind(piece);
    if (at == std::string::npos)
        return "";
    std::string out = text;
    out.replace(at, piece.size(), with);
    return out;
}
} // namespace

// A chooser written with every stored field comes back whole; the older
// chunk forms read the same fields; an icon count beyond the data fails.
TEST_F(ControlEnumTest, ChunksRoundTrip)
{
    CMwNodRef<CControlEnum> chooser = new CControlEnum;
    CMwNodRef<CPlugFont> font = new CPlugFontBitmap;
    CMwNodRef<CPlugSolid> icon = new CPlugSolid;
    CMwNodRef<CPlugShader> normal = new CPlugShaderMaterial;
    CMwNodRef<CPlugShader> focus = new CPlugShaderMaterial;
    chooser->SetFontAndLayout(font.Get(), GmVec2(0.05f, 0.8f), 1, 2);
    chooser->SetWrap(true);
    chooser->SetValueSound(CMwNodRef<CPlugSound>(new CPlugSound).Get());
    chooser->SetIcons({icon.Get(), nullptr, icon.Get()});
    chooser->SetNormalShader(normal.Get(), false);
    chooser->SetFocusShader(focus.Get());
    chooser->SetVisibleRows(3);
    chooser->SetHalfWidth(0.25f);
    chooser->SetMargins(0.01f, 0.02f);
    chooser->m_Color[3] = 0.5f;

    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*chooser, "control_enum");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetClassId(), CControlEnum::ClassId);
    auto* read = static_cast<CControlEnum*>(loaded.Get());
    EXPECT_NE(read->GetFont(), nullptr);
    EXPECT_EQ(read->m_Height, 0.05f);
    EXPECT_EQ(read->m_RatioXY, 0.8f);
    EXPECT_EQ(read->m_Color[3], 0.5f);
    EXPECT_TRUE(read->GetWrap());
    EXPECT_NE(read->GetValueSound(), nullptr);
    EXPECT_EQ(read->GetMode(), 1u);
    EXPECT_EQ(read->GetDisplay(), 2u);
    ASSERT_EQ(read->GetIconCount(), 3u);
    EXPECT_NE(read->GetIcon(0), nullptr);
    EXPECT_EQ(read->GetIcon(1), nullptr);
    EXPECT_EQ(read->GetIcon(2), read->GetIcon(0));
    EXPECT_NE(read->GetNormalShader(), nullptr);
    EXPECT_NE(read->GetFocusShader(), nullptr);
    EXPECT_EQ(read->GetVisibleRows(), 3u);
    EXPECT_EQ(read->GetHalfWidth(), 0.25f);
    EXPECT_EQ(read->GetMarginX(), 0.01f);
    EXPECT_EQ(read->GetMarginY(), 0.02f);
    EXPECT_EQ(read->GetFocusShader()->GetRefCount(), 1u) << "a reference read is taken once";

    // Reading the older forms straight from words (a plain archive reads no
    // node reference: the slots keep their nodes): 0x0700A001 (mode,
    // display, icons) shrinks the icon list, keeping its first entry;
    // 0x0700A003 in mode 0 stops after the mode; 0x0700A004 in mode 1 reads
    // the rows, the half-width and the margins.
    struct SCase
    {
        const char* m_Name;
        u32 m_Chunk;
        std::vector<u32> m_Words;
        u32 m_Mode, m_Display, m_Icons, m_Rows;
        f32 m_MarginY;
    };
    const auto real = [](f32 v)
    {
        u32 word;
        std::memcpy(&word, &v, 4);
        return word;
    };
    const SCase cases[] = {
        {"0x0700A001", 0x0700A001, {0, 1, 1, 0}, 0, 1, 1, 3, 0.02f},
        {"0x0700A003 mode 0", 0x0700A003, {0, 9}, 0, 2, 3, 3, 0.02f},
        {"0x0700A004 mode 1", 0x0700A004, {1, 7, real(0.1f), real(0.f), real(0.03f)}, 1, 2, 3, 7, 0.03f},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMwNod> copy = SaveAndLoadWithSeed(*chooser, "control_enum");
        ASSERT_TRUE(copy);
        auto* target = static_cast<CControlEnum*>(copy.Get());
        ReadChunkWords(*target, c.m_Chunk, c.m_Words);
        EXPECT_EQ(target->GetMode(), c.m_Mode) << c.m_Name;
        EXPECT_EQ(target->GetDisplay(), c.m_Display) << c.m_Name;
        ASSERT_EQ(target->GetIconCount(), c.m_Icons) << c.m_Name;
        EXPECT_NE(target->GetIcon(0), nullptr) << c.m_Name;
        EXPECT_EQ(target->GetVisibleRows(), c.m_Rows) << c.m_Name;
        EXPECT_EQ(target->GetMarginY(), c.m_MarginY) << c.m_Name;
    }

    // An icon count beyond the bytes that remain fails before allocating.
    EXPECT_THROW((ReadChunkWords(*chooser, 0x0700A002, {2, 0x7FFFFFFF})), CClassicBufferException);
}

// Without the wrap flag the ends stop the value (no write, no sound); with
// it they wrap. Each step writes the member and plays the sound once.
TEST_F(ControlEnumTest, StepsStopOrWrapAtTheEnds)
{
    struct SCase
    {
        const char* m_Name;
        bool m_Wrap;
        bool m_Up;
        u32 m_From;
        u32 m_To;
    };
    const SCase cases[] = {
        {"no wrap, Incr on the last", false, true, 2, 2},
        {"no wrap, Decr on the first", false, false, 0, 0},
        {"no wrap, Incr in the middle", false, true, 1, 2},
        {"no wrap, Decr in the middle", false, false, 1, 0},
        {"wrap, Incr on the last", true, true, 2, 0},
        {"wrap, Decr on the first", true, false, 0, 2},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CControlEnum> chooser = NewEnum("Three", 0, c.m_Wrap);
        CMwNodRef<CPlugSound> sound = new CPlugSound;
        chooser->SetValueSound(sound.Get());
        m_Target->m_Three = c.m_From;
        chooser->RefreshValue();
        ASSERT_EQ(chooser->GetEnumIndex(), c.m_From) << c.m_Name;
        sound->SetIsLooping(true);
        m_Target->m_Three = 99; // tells whether the member was written
        c.m_Up ? chooser->Incr() : chooser->Decr();
        const bool stepped = c.m_From != c.m_To;
        EXPECT_EQ(chooser->GetEnumIndex(), c.m_To) << c.m_Name;
        EXPECT_EQ(m_Target->m_Three, stepped ? c.m_To : 99u) << c.m_Name;
        EXPECT_EQ(sound->IsLooping(), !stepped) << c.m_Name << ": the sound plays on a step only";
        if (stepped)
        {
            EXPECT_STREQ(chooser->GetLabel().GetText(), ThreeNames[c.m_To]) << c.m_Name;
        }
    }

    // A read-only chooser never steps.
    CMwNodRef<CControlEnum> locked = NewEnum("Three", 0, true);
    locked->SetIsReadOnly(true);
    EXPECT_FALSE(locked->CanIncr());
    EXPECT_FALSE(locked->CanDecr());
}

// No value yet (-1), a value beyond the list, and a member without value
// texts: -1 and values beyond the list step only by wrapping (Incr to the
// first value, Decr to the last); without value texts nothing steps.
TEST_F(ControlEnumTest, StepsFromNoValueAndBeyondTheList)
{
    struct SCase
    {
        const char* m_Name;
        u32 m_Start;
        bool m_Wrap;
        bool m_Up;
        u32 m_To;
    };
    const SCase cases[] = {
        {"-1, Incr without wrap", CControlEnum::NoValue, false, true, CControlEnum::NoValue},
        {"-1, Incr with wrap", CControlEnum::NoValue, true, true, 0},
        {"-1, Decr without wrap", CControlEnum::NoValue, false, false, CControlEnum::NoValue},
        {"-1, Decr with wrap", CControlEnum::NoValue, true, false, 11},
        {"20, Incr without wrap", 20, false, true, 20},
        {"20, Decr without wrap", 20, false, false, 20},
        {"20, Decr with wrap", 20, true, false, 11},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CControlEnum> chooser = NewEnum("Twelve", 0, c.m_Wrap);
        chooser->SetEnumIndex(c.m_Start);
        c.m_Up ? chooser->Incr() : chooser->Decr();
        EXPECT_EQ(chooser->GetEnumIndex(), c.m_To) << c.m_Name;
    }

    // A value beyond the list read from the member shows as no value.
    CMwNodRef<CControlEnum> chooser = NewEnum("Twelve", 0);
    m_Target->m_Twelve = 20;
    chooser->RefreshValue();
    EXPECT_EQ(chooser->GetEnumIndex(), 20u);
    EXPECT_EQ(m_Font->m_Text, "Enum") << "the label stands for a value beyond the list";

    // Without value texts: nothing steps, no value text, the label cleared
    // by a read.
    CMwNodRef<CControlEnum> blank = NewEnum("Blank", 0, true);
    EXPECT_FALSE(blank->CanIncr());
    EXPECT_FALSE(blank->CanDecr());
    blank->Incr();
    blank->Decr();
    EXPECT_EQ(blank->GetEnumIndex(), CControlEnum::NoValue);
    EXPECT_EQ(blank->GetValueText(3), nullptr);
    m_Target->m_Blank = 1;
    blank->RefreshValue();
    EXPECT_EQ(blank->GetEnumIndex(), 1u);
    EXPECT_STREQ(blank->GetLabel().GetText(), "");

    // Value texts wrap both ways; none without a path.
    CMwNodRef<CControlEnum> three = NewEnum("Three", 0);
    EXPECT_STREQ(three->GetValueText(4), "Grn");
    EXPECT_STREQ(three->GetValueText(-1), "Blu");
    EXPECT_EQ(CMwNodRef<CControlEnum>(new CControlEnum)->GetValueText(0), nullptr);
}

// Mode 0: the background quad around the value (margins and a fixed
// half-width move its left edge), a click steps up and a right click down,
// the Left event steps up and the Right event down.
TEST_F(ControlEnumTest, CyclingButton)
{
    CMwNodRef<CControlEnum> chooser = NewEnum("Three", 0);
    m_Target->m_Three = 1;
    chooser->RefreshValue();
    CPlugTree* root = chooser->GetRootTree();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(m_Font->m_Text, "Grn");
    ExpectQuad(root->GetChild(0), -0.03f, 0.02f, 0.06f, 0.04f, "plain");
    const SQuad plain = QuadOf(root->GetChild(0));
    EXPECT_EQ(plain.m_Color[0], 1.f);
    EXPECT_EQ(plain.m_Color[1], 0.f) << "red without the atlas";
    EXPECT_TRUE(root->GetChild(0)->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_TRUE(root->HasFlag(CPlugTree::Flag_IsPickable));

    chooser->SetMargins(0.01f, 0.005f);
    chooser->UpdateVisual();
    ExpectQuad(chooser->GetRootTree()->GetChild(0), -0.03f, 0.02f, 0.08f, 0.05f, "margins");
    chooser->SetHalfWidth(0.2f);
    chooser->UpdateVisual();
    ExpectQuad(chooser->GetRootTree()->GetChild(0), 0.01f - 0.2f, 0.02f, 0.4f, 0.05f, "fixed half-width");

    // With the atlas the quad takes its rectangle, corner by corner.
    CMwNodRef<CPlugShader> atlas = new CPlugShaderMaterial;
    chooser->SetNormalShader(atlas.Get(), true);
    CPlugTree* background = chooser->GetRootTree()->GetChild(0);
    EXPECT_EQ(background->GetShader(), atlas.Get());
    ASSERT_GE(background->GetVisual()->GetTexCoordSetCount(), 1u);
    const GmVec2* uv = background->GetVisual()->GetTexCoordSet(0);
    const GmVec2 expected[4] = {{0.f, 0.5f}, {0.5f, 0.5f}, {0.f, 1.f}, {0.5f, 1.f}};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(uv[i].x, expected[i].x) << i;
        EXPECT_EQ(uv[i].y, expected[i].y) << i;
    }

    // No picked tree: a click does nothing.
    chooser->DoAction();
    EXPECT_EQ(chooser->GetEnumIndex(), 1u);
    chooser->SetPickedItem(chooser->GetRootTree()->GetChild(1));
    chooser->DoAction();
    EXPECT_EQ(chooser->GetEnumIndex(), 2u);
    EXPECT_EQ(m_Target->m_Three, 2u);
    EXPECT_EQ(chooser->GetPickedItem(), chooser->GetRootTree()->GetChild(1))
        << "the same part of the new visual";
    chooser->OnRightDown();
    chooser->OnRightDown();
    EXPECT_EQ(chooser->GetEnumIndex(), 0u) << "each click acts on the rebuilt visual";
    chooser->DoAction();
    EXPECT_EQ(chooser->GetEnumIndex(), 1u);
    chooser->OnFocusLost();

    // Navigation events while focused: Left steps up, Right steps down.
    chooser->OnFocusGained();
    m_Keys = CControlKeys::Left;
    Frame(10);
    EXPECT_EQ(chooser->GetEnumIndex(), 2u);
    EXPECT_EQ(m_Keys, 0u) << "the event is taken";
    m_Keys = CControlKeys::Right;
    Frame(10);
    EXPECT_EQ(chooser->GetEnumIndex(), 1u);
    m_Keys = CControlKeys::Left | CControlKeys::Right;
    Frame(10);
    EXPECT_EQ(chooser->GetEnumIndex(), 2u) << "Left first; Right stays for another control";
    EXPECT_EQ(m_Keys, u32(CControlKeys::Right));
    chooser->OnFocusLost();
}

// A focused chooser's colour pulse recolours the texts it shows in place,
// in both modes: every frame the value's glyphs (and the drop-down's rows)
// take the pulse's colour while the root tree and the value's glyph stay the
// same objects and the font fills no text; a click on the value mid-pulse
// steps it; the focus going rebuilds the visual once, in the normal colour.
TEST_F(ControlEnumTest, FocusPulseRecoloursTheTextsInPlace)
{
    for (const u32 mode : {0u, 1u})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        m_Target->m_Three = 0;
        CMwNodRef<CControlEnum> chooser = NewEnum("Three", mode);
        chooser->RefreshValue();
        CMwNodRef<CGameButtonEffect> pulse = new CGameButtonEffect;
        chooser->SetFocusEffect(pulse.Get());
        chooser->OnFocusGained();
        Frame(0);
        const CMwNodRef<CPlugTree> root = chooser->GetRootTree();
        ASSERT_TRUE(root);
        const u32 valueChild = mode == 0 ? 1u : u32(CControlEnum::ChildValue);
        ASSERT_GT(root->GetChildCount(), valueChild);
        const CMwNodRef<CPlugTree> glyph = root->GetChild(valueChild)->GetChild(0);
        ASSERT_TRUE(glyph);
        const auto colorOf = [](const CPlugTree& tree)
        { return static_cast<const CPlugVisualQuads2D*>(tree.GetVisual())->GetVertex2D(0).m_Color[0]; };
        EXPECT_NEAR(colorOf(*glyph), 1.f, 1e-6) << "full red at the start";
        const u32 fills = m_Font->m_Fills;
        for (u32 t = 100; t <= 500; t += 100)
        {
            Frame(100);
            const f32 red = std::cos(static_cast<f32>(t) * ControlEffectPi * 0.002f) * 0.4f + 0.6f;
            // A rebuilt visual leaves the old root's children to no one: the
            // root is checked before they are read.
            ASSERT_EQ(chooser->GetRootTree(), root.Get()) << t << " ms: the same root";
            ASSERT_EQ(root->GetChild(valueChild)->GetChild(0), glyph.Get()) << t << " ms";
            EXPECT_NEAR(colorOf(*glyph), red, 1e-5) << t << " ms";
            if (mode == 1)
            {
                const CPlugTree* list = root->GetChild(CControlEnum::ChildList);
                ASSERT_TRUE(list && list->GetChildCount() > 2);
                const CPlugTree* row = list->GetChild(2);
                ASSERT_TRUE(row && row->GetChildCount() > 0);
                EXPECT_NEAR(colorOf(*row->GetChild(0)), red, 1e-5) << t << " ms: a row";
            }
        }
        EXPECT_EQ(m_Font->m_Fills, fills) << "no text filled again while pulsing";

        chooser->SetPickedItem(glyph.Get());
        chooser->SetFlag(CControl::Flag_Pressed, true);
        Frame(10);
        EXPECT_EQ(m_Target->m_Three, 1u) << "a click on the pulsing value steps it";

        chooser->OnFocusLost();
        const CPlugTree* rebuilt = chooser->GetRootTree();
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_NE(rebuilt, root.Get()) << "rebuilt when the focus goes";
        ASSERT_GT(rebuilt->GetChildCount(), valueChild);
        const CPlugTree* value = rebuilt->GetChild(valueChild);
        ASSERT_TRUE(value && value->GetChildCount() > 0);
        EXPECT_EQ(colorOf(*value->GetChild(0)), 1.f);
    }
}

// Mode 1 with 12 values and 5 visible rows: the seven children and their
// quads, the rows stacked under the value from the first shown row, the
// scroll buttons shown only while the open list is longer than the window;
// scrolling down stops at first row 7 and up at 0; the picked buttons show
// the focus shader; choosing the third row writes 2 and closes the list.
TEST_F(ControlEnumTest, DropDownListScrollsAndPicks)
{
    CMwNodRef<CControlEnum> chooser = NewEnum("Twelve", 1);
    CMwNodRef<CPlugShader> focus = new CPlugShaderMaterial;
    chooser->SetFocusShader(focus.Get());
    m_Target->m_Twelve = 4;
    chooser->RefreshValue();
    const auto child = [&](u32 i) { return chooser->GetRootTree()->GetChild(i); };
    ASSERT_EQ(chooser->GetRootTree()->GetChildCount(), 7u);
    const f32 colors[7][3] = {{1, 0, 0}, {0, 0, 1}, {}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0.5f, 0.5f, 0.5f}};
    for (u32 i : {0u, 1u, 3u, 4u, 5u, 6u})
        for (u32 k = 0; k < 3; ++k)
            EXPECT_EQ(QuadOf(child(i)).m_Color[k], colors[i][k]) << "child " << i;
    // The value spans x -0.06..0, y 0..0.04; rows 0.04 high; 5 visible rows.
    ExpectQuad(child(0), -0.03f, 0.02f, 0.06f, 0.04f, "background");
    ExpectQuad(child(1), -0.08f, 0.02f, 0.04f, 0.04f, "open button");
    ExpectQuad(child(3), -0.03f, -0.10f, 0.06f, 0.20f, "list");
    ExpectQuad(child(4), -0.08f, -0.10f, 0.04f, 0.20f, "scroll column");
    ExpectQuad(child(5), -0.08f, -0.02f, 0.04f, 0.04f, "scroll up");
    ExpectQuad(child(6), -0.08f, -0.18f, 0.04f, 0.04f, "scroll down");
    EXPECT_NEAR(child(3)->GetLocation().m_Trans.z, -0.05f, Eps);
    EXPECT_NEAR(child(5)->GetLocation().m_Trans.z, -0.15f, Eps);
    for (u32 i : {3u, 4u, 5u, 6u})
        EXPECT_FALSE(child(i)->IsVisible()) << "closed: child " << i;

    // Opened through the open button.
    chooser->SetPickedItem(child(1));
    EXPECT_EQ(chooser->GetHighlighted(), 1);
    EXPECT_EQ(child(1)->GetShader(), focus.Get());
    chooser->DoAction();
    ASSERT_TRUE(chooser->IsOpen());
    EXPECT_EQ(chooser->GetHighlighted(), 1);
    EXPECT_EQ(child(1)->GetShader(), focus.Get()) << "the highlight survives the rebuild";
    for (u32 i : {3u, 4u, 5u, 6u})
        EXPECT_TRUE(child(i)->IsVisible()) << "open: child " << i;
    CPlugTree* list = child(3);
    ASSERT_EQ(list->GetChildCount(), 12u);
    for (u32 i = 0; i < 12; ++i)
    {
        CPlugTree* row = list->GetChild(i);
        EXPECT_EQ(row->IsVisible(), i < 5) << "row " << i;
        if (i < 5)
        {
            EXPECT_NEAR(row->GetLocation().m_Trans.x, 0.f, Eps) << "row " << i;
            EXPECT_NEAR(row->GetLocation().m_Trans.y, -0.04f * (i + 1), Eps) << "row " << i;
            EXPECT_NEAR(row->GetLocation().m_Trans.z, -0.15f, Eps) << "row " << i;
        }
    }

    // Scrolling through the scroll buttons, picked again after each rebuild
    // as the cursor would.
    const auto press = [&](u32 button)
    {
        chooser->SetPickedItem(child(button));
        chooser->DoAction();
    };
    for (u32 i = 0; i < 10; ++i)
        press(6);
    EXPECT_EQ(chooser->GetFirstRow(), 7u);
    EXPECT_TRUE(child(3)->GetChild(7)->IsVisible());
    EXPECT_TRUE(child(3)->GetChild(11)->IsVisible());
    EXPECT_FALSE(child(3)->GetChild(6)->IsVisible());
    EXPECT_NEAR(child(3)->GetChild(7)->GetLocation().m_Trans.y, -0.04f, Eps);
    EXPECT_EQ(child(6)->GetShader(), focus.Get());
    for (u32 i = 0; i < 10; ++i)
        press(5);
    EXPECT_EQ(chooser->GetFirstRow(), 0u);

    // The third row, picked on one of its glyphs.
    chooser->SetPickedItem(child(3)->GetChild(2)->GetChild(0));
    EXPECT_EQ(chooser->GetHighlighted(), -1);
    chooser->DoAction();
    EXPECT_EQ(chooser->GetEnumIndex(), 2u);
    EXPECT_EQ(m_Target->m_Twelve, 2u);
    EXPECT_FALSE(chooser->IsOpen());
    EXPECT_FALSE(child(3)->IsVisible());

    // Closed: a click on the value steps up, a right click steps down.
    chooser->SetPickedItem(child(2));
    chooser->DoAction();
    EXPECT_EQ(chooser->GetEnumIndex(), 3u);
    chooser->SetPickedItem(child(0));
    chooser->OnRightDown();
    EXPECT_EQ(chooser->GetEnumIndex(), 2u);

    // Three values in five rows: no scroll buttons even when open.
    CMwNodRef<CControlEnum> few = NewEnum("Three", 1);
    few->SetExpanded(true);
    CPlugTree* root = few->GetRootTree();
    EXPECT_TRUE(root->GetChild(3)->IsVisible());
    EXPECT_FALSE(root->GetChild(5)->IsVisible());
    EXPECT_FALSE(root->GetChild(6)->IsVisible());
    few->ScrollDown();
    EXPECT_EQ(few->GetFirstRow(), 0u);
}

// Opening a list closes every other list under the same root and puts the
// opened chooser last in its 2D scene, so that it draws over its siblings.
TEST_F(ControlEnumTest, OneOpenListClosesAnother)
{
    CMwNodRef<CScene2d> scene = new CScene2d;
    CSceneSector* sector = scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CMwNodRef<CControlContainer> inner = new CControlContainer;
    CMwNodRef<CControlEnum> first = NewEnum("Twelve", 1);
    CMwNodRef<CControlEnum> second = NewEnum("Three", 1);
    ASSERT_TRUE(root->AddChild(inner.Get(), GmVec3{0.f, 0.f, 0.f}));
    ASSERT_TRUE(root->AddChild(first.Get(), GmVec3{0.f, 0.5f, 0.f}));
    ASSERT_TRUE(inner->AddChild(second.Get(), GmVec3{0.f, -0.5f, 0.f}));
    sector->AddMobil(root.Get(), SceneAt(0, 0, 0));
    ASSERT_EQ(first->GetScene(), scene.Get());
    const auto position = [&](CSceneMobil* mobil)
    {
        for (u32 i = 0; i < scene->GetMobilCount(); ++i)
            if (scene->GetMobil(i) == mobil)
                return static_cast<s32>(i);
        return -1;
    };
    const s32 last = static_cast<s32>(scene->GetMobilCount()) - 1;
    ASSERT_LT(position(second.Get()), last);

    inner->SetFocusChild(second.Get());
    ASSERT_TRUE(second->IsFocused());
    second->ToggleDropDown();
    EXPECT_TRUE(second->IsOpen());
    EXPECT_EQ(position(second.Get()), last) << "drawn last";
    EXPECT_TRUE(second->IsFocused());
    EXPECT_FALSE(second->GetRefreshCmd()->IsInstalled()) << "still no refresh while focused";
    EXPECT_TRUE(second->GetFocusCmd()->IsInstalled());
    EXPECT_EQ(second->GetSector(), sector);
    EXPECT_NEAR(second->GetLocation(sector)->m_Trans.y, -0.5f, Eps) << "at the same place";
    EXPECT_EQ(scene->GetMobilCount(), static_cast<u32>(last + 1));

    first->ToggleDropDown();
    EXPECT_TRUE(first->IsOpen());
    EXPECT_FALSE(second->IsOpen()) << "the other list closed";
    EXPECT_EQ(position(first.Get()), last);
    first->ToggleDropDown();
    EXPECT_FALSE(first->IsOpen());
    sector->RemoveMobil(root.Get());
}

// Display 2 without icons logs the icon error for every value tree and shows
// the text; display 1 shows nothing; no font logs its own error.
TEST_F(ControlEnumTest, MissingIconsAndFontAreLogged)
{
    CMwNodRef<CControlEnum> chooser = NewEnum("Three", 1);
    chooser->SetFontAndLayout(m_Font.Get(), GmVec2(0.04f, 1.f), 1, 2);
    m_Target->m_Three = 1;
    {
        CLogCapture log;
        chooser->RefreshValue();
        EXPECT_EQ(log.Text(), "Enum creation error : not enough icons (Index 1).\r\n"
                              "Enum creation error : not enough icons (Index 0).\r\n"
                              "Enum creation error : not enough icons (Index 1).\r\n"
                              "Enum creation error : not enough icons (Index 2).\r\n");
    }
    CPlugTree* value = chooser->GetRootTree()->GetChild(2);
    EXPECT_EQ(value->GetChildCount(), 3u) << "the three glyphs of the text";
    EXPECT_EQ(m_Font->m_Text, "Blu") << "the rows are built after the value";

    // An icon for value 0 only: its tree copied ahead of the text.
    CMwNodRef<CPlugSolid> icon = new CPlugSolid;
    icon->SetTree(new CPlugTree);
    chooser->SetIcons({icon.Get()});
    chooser->SetFontAndLayout(m_Font.Get(), GmVec2(0.04f, 1.f), 0, 2);
    chooser->SetEnumIndex(0);
    {
        CLogCapture log;
        chooser->UpdateVisual();
        EXPECT_EQ(log.Text(), "");
    }
    CPlugTree* item = chooser->GetRootTree()->GetChild(1);
    ASSERT_EQ(item->GetChildCount(), 2u);
    EXPECT_EQ(item->GetChild(1)->GetChildCount(), 3u) << "icon, then text";

    // No font: one line for each value tree, and an empty tree.
    CMwNodRef<CControlEnum> bare = new CControlEnum;
    ASSERT_TRUE(bare->BindMember(m_Target.Get(), "Three"));
    CLogCapture log;
    bare->BuildVisual();
    EXPECT_EQ(log.Text(), "Enum creation error : no font\r\n");
    EXPECT_EQ(bare->GetRootTree()->GetChild(1)->GetChildCount(), 0u);
}

// The read-only chunk forms in whole files: the icon list with the mode
// before it (0x0700A001), and the list layout without margins (0x0700A003)
// and with them (0x0700A004), both present only in mode 1.
TEST_F(ControlEnumTest, OlderChunkFormsInFiles)
{
    CMwNodRef<CControlEnum> chooser = new CControlEnum;
    CMwNodRef<CPlugSolid> icon = new CPlugSolid;
    CMwNodRef<CPlugShader> normal = new CPlugShaderMaterial;
    chooser->SetFontAndLayout(CMwNodRef<CPlugFont>(new CPlugFontBitmap).Get(), GmVec2(0.04f, 1.f), 1, 2);
    chooser->SetIcons({icon.Get(), icon.Get()});
    chooser->SetNormalShader(normal.Get(), false);
    chooser->SetVisibleRows(4);
    chooser->SetHalfWidth(0.25f);
    chooser->SetMargins(0.125f, 0.5f);
    const std::string file = SaveText(*chooser);
    const std::string icons = "700a002\r\n2\r\n2\r\n";
    const std::string layout = "700a005\r\n1\r\n";
    const std::string margins = "0.125000\r\n0.500000\r\n";
    ASSERT_NE(file.find(icons), std::string::npos);
    ASSERT_NE(file.find(layout), std::string::npos);
    ASSERT_NE(file.find(margins), std::string::npos);

    struct SCase
    {
        const char* m_Seed;
        std::string m_File;
        u32 m_Display;
        f32 m_MarginY;
    };
    const std::string first = Rewritten(file, icons, "700a001\r\n1\r\n3\r\n2\r\n");
    const SCase cases[] = {
        {"control_enum_icons_with_mode", first, 3, 0.5f},
        {"control_enum_layout_with_margins", Rewritten(file, layout, "700a004\r\n1\r\n"), 2, 0.5f},
        {"control_enum_layout_without_margins",
         Rewritten(Rewritten(file, layout, "700a003\r\n1\r\n"), margins, ""), 2, 0.f},
    };
    for (const SCase& c : cases)
    {
        ASSERT_FALSE(c.m_File.empty()) << c.m_Seed;
        CMwNodRef<CMwNod> loaded = LoadText(c.m_File, c.m_Seed);
        ASSERT_TRUE(loaded) << c.m_Seed;
        auto* read = static_cast<CControlEnum*>(loaded.Get());
        EXPECT_EQ(read->GetMode(), 1u) << c.m_Seed;
        EXPECT_EQ(read->GetDisplay(), c.m_Display) << c.m_Seed;
        ASSERT_EQ(read->GetIconCount(), 2u) << c.m_Seed;
        EXPECT_EQ(read->GetIcon(0), read->GetIcon(1)) << c.m_Seed;
        EXPECT_NE(read->GetNormalShader(), nullptr) << c.m_Seed;
        EXPECT_EQ(read->GetVisibleRows(), 4u) << c.m_Seed;
        EXPECT_EQ(read->GetHalfWidth(), 0.25f) << c.m_Seed;
        EXPECT_EQ(read->GetMarginY(), c.m_MarginY) << c.m_Seed;
    }
}

// Mode 1 without a bound member shows the label with the seven parts laid
// around it alone; the scroll buttons never show and nothing scrolls.
TEST_F(ControlEnumTest, UnboundDropDownShowsTheLabel)
{
    CMwNodRef<CControlEnum> chooser = new CControlEnum;
    chooser->SetFontAndLayout(m_Font.Get(), GmVec2(0.04f, 1.f), 1, 0);
    chooser->SetMargins(0.5f, 0.5f); // not used without a member
    chooser->SetExpanded(true);
    EXPECT_EQ(m_Font->m_Text, "Enum");
    CPlugTree* root = chooser->GetRootTree();
    ASSERT_EQ(root->GetChildCount(), 7u);
    // The label spans x -0.08..0 and y 0..0.04.
    ExpectQuad(root->GetChild(0), -0.04f, 0.02f, 0.08f, 0.04f, "background");
    ExpectQuad(root->GetChild(1), -0.10f, 0.02f, 0.04f, 0.04f, "open button");
    ExpectQuad(root->GetChild(3), -0.04f, -0.04f, 0.08f, 0.08f, "list");
    ExpectQuad(root->GetChild(4), -0.10f, -0.04f, 0.04f, 0.08f, "scroll column");
    EXPECT_TRUE(root->GetChild(3)->IsVisible());
    EXPECT_TRUE(root->GetChild(4)->IsVisible());
    EXPECT_FALSE(root->GetChild(5)->IsVisible());
    EXPECT_FALSE(root->GetChild(6)->IsVisible());
    chooser->ScrollDown();
    EXPECT_EQ(chooser->GetFirstRow(), 0u);

    // Any other mode builds nothing.
    CMwNodRef<CControlEnum> odd = new CControlEnum;
    odd->SetFontAndLayout(m_Font.Get(), GmVec2(0.04f, 1.f), 2, 0);
    odd->BuildVisual();
    EXPECT_EQ(odd->GetRootTree(), nullptr);
}

// The container's AddEnum procedure makes a chooser with the font and text
// size given, bound to the member named.
TEST_F(ControlEnumTest, AddEnumProcedure)
{
    using namespace MwTestPaths;
    CMwNodRef<CControlContainer> container = new CControlContainer;
    CMwNod* out = nullptr;
    CFastString id("Choice");
    GmVec3 position{0.f, 0.25f, 0.f};
    CMwNod* font = m_Font.Get();
    f32 size = 0.06f;
    CMwNod* nod = m_Target.Get();
    CFastString stack("Three");
    CMwMemberPath path;
    Fill(path,
         {M(CControlContainer::MemberAddEnum), Arg(&stack, MwPathKind_ArgString),
          Arg(&nod, MwPathKind_ArgNod), Arg(&size, MwPathKind_ArgReal), Arg(&font, MwPathKind_ArgNod),
          Arg(&position, MwPathKind_ArgVec3), Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), MwParam_Ok);
    ASSERT_EQ(container->GetChildCount(), 1u);
    ASSERT_EQ(out, container->GetChild(0));
    ASSERT_TRUE(out->IsKindOf(CControlEnum::ClassId));
    auto* chooser = static_cast<CControlEnum*>(out);
    EXPECT_EQ(chooser->GetFont(), m_Font.Get());
    EXPECT_EQ(chooser->m_Height, 0.06f);
    EXPECT_EQ(chooser->m_RatioXY, 1.f);
    EXPECT_EQ(chooser->GetNod(), m_Target.Get());
    EXPECT_EQ(chooser->GetValueCount(), 3u);
}
