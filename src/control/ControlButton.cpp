/*
 * Registers the button's reflected members and implements the writes, archiving and action that
 * are its own. A write goes first to the shared text helper, which takes the label, font, height
 * and ratio. Colour, sound and script are handled here, and anything else goes on to CControl.
 * Building, rewriting, saving and restoring the glyphs are passed to the Control text helpers that
 * work on the button's fields. SetActionScript and archive reading both make the button the action
 * script's this node, which is the node that DoAction runs the script with.
 */
#include "control/ControlButton.h"

#include "audio/PlugSound.h"
#include "control/ControlText.h"
#include "plug/visual/PlugVisual.h"
#include "script/MwCmdBlockMain.h"

MW_REGISTER_CLASS(CControlButton, CControl)

struct CControlButton::SMwMembers
{
    using C = CControlButton;
    // These members can be read, and their writes come through VirtualSet below.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    static inline CMwMemberInfo Label =
        MwMemberValue(EMwType_String, MemberLabel, "Label", MW_FIELD(C, m_Label), "Label", ReadSet);
    static inline CMwMemberInfoClass Font =
        MwMemberClass(MemberFont, "Font", MW_FIELD(C, m_Font), "Font", ReadSet, MwToolFlags_Default,
                      &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_FIELD(C, m_Height), "Height", ReadSet);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, MemberRatioXY, "RatioXY", MW_FIELD(C, m_RatioXY), "RatioXY", ReadSet);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD(C, m_Color), "Color", ReadSet);
    static inline CMwMemberInfoClass ActionSound =
        MwMemberClass(MemberActionSound, "ActionSound", MW_FIELD(C, m_ActionSound), "ActionSound", ReadSet,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass ActionScript =
        MwMemberClass(MemberActionScript, "ActionScript", MW_FIELD(C, m_ActionScript), "Action Script",
                      ReadSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Label, &Font,        &Height,      &RatioXY,
                                                  &Color, &ActionSound, &ActionScript};
};
MW_REGISTER_MEMBERS(CControlButton, CControlButton::SMwMembers::Table)

CControlButton::CControlButton() : m_Label("Button")
{
    SetFlag(Flag_CanHaveFocus, true);
    SetFlag(Flag_IsSelectFocusable, false);
}

CControlButton::~CControlButton() = default;

u32 CControlButton::VirtualSet(CMwMemberPath* path, const void* value)
{
    bool handled = false;
    // The helper sets handled only for the members it owns; its result is returned as it is only
    // in that case.
    const u32 result = ControlSetTextMember(*this, ClassId, path, value, handled);
    if (handled)
        return result;
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberColor)
    {
        f32 color[3];
        // A value the helper refuses leaves m_Color unchanged.
        if (!ControlTakeColor(m_Color, path, value, color))
            return MwParam_NullOrRange;
        // Taken only once the glyphs exist.
        if (m_TextTree && m_Font)
        {
            for (u32 i = 0; i < 3; ++i)
                m_Color[i] = color[i];
            RebuildText();
        }
        // Ok is returned even when the colour was not kept because no text tree or font exists
        // yet.
        return MwParam_Ok;
    }
    if (id == MemberActionSound || id == MemberActionScript)
    {
        path->Pop(nullptr);
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        const u32 classId = id == MemberActionSound ? CPlugSound::ClassId : CMwCmdBlockMain::ClassId;
        // A null value clears the slot; a node of any other class is refused and the slot keeps
        // its node.
        if (nod && !nod->IsKindOf(classId))
            return MwParam_NullOrRange;
        if (id == MemberActionSound)
            SetActionSound(static_cast<CPlugSound*>(nod));
        else
            SetActionScript(static_cast<CMwCmdBlockMain*>(nod));
        return MwParam_Ok;
    }
    return CControl::VirtualSet(path, value);
}

u32 CControlButton::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControl::ArchiveChunk(ar, chunkId);
    // The order of the text style, then the sound, then the script must match between writing and
    // reading.
    ControlArchiveTextStyle(ar, *this);
    CMwNod* sound = m_ActionSound.Get();
    // When writing, the current nodes are archived; when reading, the locals receive the nodes
    // that were read.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, sound, CPlugSound::ClassId);
    CMwNod* script = m_ActionScript.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, script, CMwCmdBlockMain::ClassId);
    if (!ar.IsWriting())
    {
        m_ActionSound = static_cast<CPlugSound*>(sound);
        m_ActionScript = static_cast<CMwCmdBlockMain*>(script);
        // A script read from a file is given this button, just as SetActionScript does.
        if (m_ActionScript)
            m_ActionScript->SetThisNod(this);
    }
    return 0;
}

void CControlButton::SetSolid(CPlugSolid* solid)
{
    CControl::SetSolid(solid);
    // m_TextTree is not counted, and the solid that held it is being replaced, so it is cleared.
    m_TextTree = nullptr;
}

void CControlButton::OnSelect(CScenePickEvent*)
{
    PressOnClick(*this);
}

void CControlButton::BuildVisual()
{
    ControlBuildText(*this, true);
}

void CControlButton::RebuildText()
{
    // The glyphs are pickable exactly when IsMouseFocus is set.
    ControlRewriteText(*this, HasFlag(Flag_IsMouseFocus));
}

void CControlButton::DoAction()
{
    if (IsReadOnly())
        return;
    // The bound action or the script may take the button out of its
    // container: it stays alive until the action is over.
    CMwNodRef<CControlButton> self(this);
    // An action member takes no value, so none is written; this triggers the bound action.
    SetValue(nullptr);
    if (CPlugSound* sound = m_ActionSound.Get())
    {
        // Looping is turned off so that each press plays the sound once.
        sound->SetIsLooping(false);
        PlaySound(sound);
    }
    RunScript(m_ActionScript.Get());
}

bool CControlButton::CanBindMember()
{
    const CMwMemberInfo* member = GetBindableMember();
    // Only an action member can bind; any other type, or an array element, is refused.
    return member && member->m_TypeCode == EMwType_Action;
}

void CControlButton::SaveTexts()
{
    ControlSaveText(*this);
}

void CControlButton::RestoreTexts()
{
    ControlRestoreText(*this);
}

void CControlButton::SetLabelAndFont(const char* text, CPlugFont* font, f32 height, f32 ratioXY)
{
    ControlSetTextAndFont(*this, text, font, height, ratioXY);
}

void CControlButton::SetLabel(const char* text)
{
    // The text is rebuilt only when ControlTakeText reports that the label was taken.
    if (ControlTakeText(m_Label, text))
        RebuildText();
}

void CControlButton::SetColor(f32 r, f32 g, f32 b, f32 a)
{
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Alpha = a;
    // The alpha is applied only here; the colour write through VirtualSet leaves it as it is.
    ApplyColor();
}

void CControlButton::ApplyColor()
{
    if (!m_TextTree)
        return;
    // WalkVisualsBegin starts the counter, and the walk ends once it is negative; null visuals are
    // skipped, and WalkEnd must follow the walk.
    for (s32 counter = m_TextTree->WalkVisualsBegin(); counter >= 0;)
        if (CPlugVisual* visual = m_TextTree->WalkVisualsNext(counter))
            visual->SetVerticesColor(m_Color[0], m_Color[1], m_Color[2], m_Alpha);
    m_TextTree->WalkEnd();
}

void CControlButton::SetActionSound(CPlugSound* sound)
{
    m_ActionSound = sound;
}

void CControlButton::SetActionScript(CMwCmdBlockMain* script)
{
    m_ActionScript = script;
    if (!script)
        return;
    // Only a script whose this class is still the base node class is given the button's class; a
    // script with any other class keeps it.
    if (script->GetThisClassId() == CMwNod::ClassId)
        script->SetThisClassId(ClassId);
    script->SetThisNod(this);
}
