// The text shared by the label and the button: a line written by a font into
// a tree of glyph nodes that becomes the control's tree. The operations are
// templates over the control class, which holds m_Label, m_Font, m_Height,
// m_RatioXY, m_Color (r, g, b), m_Alpha and m_TextTree (weak: the control's
// solid owns the tree once set).
#pragma once

#include "control/Control.h"
#include "control/ControlContainer.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwParamStruct.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include <cstring>

// The built-in default font (system file 5), or none when it cannot be had.
inline CPlugFont* ControlDefaultFont()
{
    CMwNod* nod = nullptr;
    if (!LoadSystemNod(CSystemNodArchive::SystemFidBase | 5, nod) || !nod ||
        !nod->IsKindOf(CPlugFont::ClassId))
        return nullptr;
    return static_cast<CPlugFont*>(nod);
}

// Text, font (the default font when none) and size pair, without a rebuild.
template <class T>
void ControlSetTextAndFont(T& control, const char* text, CPlugFont* font, f32 height, f32 ratioXY)
{
    control.m_Label = CFastString(text ? text : "");
    control.m_Font = font ? font : ControlDefaultFont();
    control.m_Height = height;
    control.m_RatioXY = ratioXY;
}

// Stores a text that differs from the current one; false when it is the same.
inline bool ControlTakeText(CFastString& label, const char* text)
{
    const char* current = label.GetText() ? label.GetText() : "";
    if (std::strcmp(current, text ? text : "") == 0)
        return false;
    label = CFastString(text ? text : "");
    return true;
}

// The font writes the text into the tree (one glyph node a character) with
// the size pair and the colour; the tree's box is updated.
template <class T>
void ControlFillText(T& control)
{
    if (!control.m_Font || !control.m_TextTree)
        return;
    const char* text = control.m_Label.GetText() ? control.m_Label.GetText() : "";
    const f32 color[4] = {control.m_Color[0], control.m_Color[1], control.m_Color[2], control.m_Alpha};
    control.m_Font->FillTextTree(control.m_TextTree, static_cast<u32>(std::strlen(text)), text,
                                 GmVec2{control.m_Height, control.m_RatioXY}, color, false);
    control.m_TextTree->UpdateBBox(true);
}

// The control's whole tree made pickable or not.
template <class T>
void ControlSetTextPickable(T& control, bool pickable)
{
    if (CHmsItem* item = control.GetItem(); item && pickable)
        item->SetPickable();
    else if (item)
        item->ClearPickable();
}

// Nothing with a solid; a built text is rebuilt; with a font a new text tree
// becomes the control's tree, pickable as asked (a label never is); without a
// font a log line.
template <class T>
void ControlBuildText(T& control, bool pickable)
{
    if (control.HasFlag(CControl::Flag_HasSolid))
        return;
    if (control.m_TextTree)
    {
        control.RebuildText();
        return;
    }
    if (!control.m_Font)
    {
        LogLine.Clear();
        LogLine << "Unable to create Label : no font"
                << "\r\n";
        LogFlush();
        return;
    }
    control.m_TextTree = new CPlugTree;
    ControlFillText(control);
    control.SetTree(control.m_TextTree);
    ControlSetTextPickable(control, pickable);
}

// Every glyph node deleted and the text written again (nothing with a
// solid); the control's tree is then made pickable or not.
template <class T>
void ControlRewriteText(T& control, bool pickable)
{
    if (!control.HasFlag(CControl::Flag_HasSolid) && control.m_TextTree)
    {
        control.m_TextTree->DeleteAllChilds();
        ControlFillText(control);
    }
    ControlSetTextPickable(control, pickable);
}

// Only a control without a solid whose tree is visible keeps its text in the
// root container's saved-text table.
template <class T>
bool ControlTextIsSaved(const T& control)
{
    const CPlugTree* tree = control.GetTree();
    return !control.HasFlag(CControl::Flag_HasSolid) && tree && tree->IsVisible() && control.GetParent();
}

template <class T>
void ControlSaveText(T& control)
{
    if (ControlTextIsSaved(control))
        control.GetParent()->PushText(control.m_Label.GetText());
}

template <class T>
void ControlRestoreText(T& control)
{
    if (!ControlTextIsSaved(control))
        return;
    if (const char* text = control.GetParent()->NextText())
    {
        control.m_Label = CFastString(text);
        control.RebuildText();
    }
}

// Ref Font; reals Height, RatioXY, red, green, blue, alpha. The font read
// takes a reference.
template <class T>
void ControlArchiveTextStyle(CClassicArchive& ar, T& control)
{
    CMwNod* font = control.m_Font.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, font, CPlugFont::ClassId);
    if (!ar.IsWriting())
        control.m_Font = static_cast<CPlugFont*>(font);
    ar.ArchiveReal(&control.m_Height);
    ar.ArchiveReal(&control.m_RatioXY);
    for (f32& component : control.m_Color)
        ar.ArchiveReal(&component);
    ar.ArchiveReal(&control.m_Alpha);
}

// The colour written whole or one component: the new colour, or false when
// the write fails.
inline bool ControlTakeColor(const f32 (&current)[3], CMwMemberPath* path, const void* value, f32 (&out)[3])
{
    path->Pop(nullptr);
    for (u32 i = 0; i < 3; ++i)
        out[i] = current[i];
    return CMwParamStruct::StructSet(out, 3, path, value) == MwParam_Ok;
}

// Reflection writes of the text members shared by both classes (ids Label,
// Font, Height, RatioXY at base + 0 to 3); handled is false for any other
// member, which is left to the caller.
template <class T>
u32 ControlSetTextMember(T& control, u32 base, CMwMemberPath* path, const void* value, bool& handled)
{
    handled = true;
    const u32 id = MwCurrentMemberId(path);
    if (id == base)
    {
        const CFastString* text = static_cast<const CFastString*>(value);
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        control.SetLabel(text->GetText() ? text->GetText() : "");
        return MwParam_Ok;
    }
    if (id == base + 1)
    {
        path->Pop(nullptr);
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugFont::ClassId))
            return MwParam_NullOrRange;
        control.m_Font = static_cast<CPlugFont*>(nod);
        control.UpdateVisual();
        return MwParam_Ok;
    }
    if (id == base + 2 || id == base + 3)
    {
        f32 v = 0.0f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        f32& slot = id == base + 2 ? control.m_Height : control.m_RatioXY;
        if (slot != v)
        {
            slot = v;
            control.RebuildText();
        }
        return MwParam_Ok;
    }
    handled = false;
    return MwParam_Ok;
}
