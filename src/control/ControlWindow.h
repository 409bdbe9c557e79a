// CControlWindow: a container drawn as a rectangle of Width by Height in
// Color, from its origin towards -x and -y. It has no behaviour of its own:
// a press or Enter on it does nothing. Width and Height are plain members:
// a write, a chunk read and a frame's growth keep the size given.
//
// Chunk ClassId (read and written): Width, Height, r, g, b, a (reals).
#pragma once

#include "control/ControlContainer.h"

class CControlWindow : public CControlContainer
{
    MW_DECLARE_CLASS(CControlWindow, 0x0700C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlContainer, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberWidth = ClassId,
        MemberHeight,
        MemberColor,
    };

    // 0.5 by 0.5, grey; the stored flag (bit 4) on.
    CControlWindow();
    ~CControlWindow() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The container's build, then (without a solid of its own) the
    // rectangle in a tree of its own under the root.
    void BuildVisual() override;
    void UpdateFocused() override;

    f32 GetWidth() const { return m_Width; }
    f32 GetHeight() const { return m_Height; }
    void SetSize(f32 width, f32 height);
    const f32 (&GetColor() const)[3] { return m_Color; }
    f32 GetAlpha() const { return m_Alpha; }

protected:
    // The window's own chunk (the frame reads and writes it too).
    void ArchiveWindow(CClassicArchive& ar);

    f32 m_Width = 0.5f;
    f32 m_Height = 0.5f;
    f32 m_Color[3] = {0.5f, 0.5f, 0.5f};
    f32 m_Alpha = 1.f;
};
