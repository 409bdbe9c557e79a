// COrqUITextDisplay: a scene toy of the game's 2D overlays showing a list of
// message lines, the last 21 only. Lines arrive through its AddText member
// (which reads back empty); String holds every line shown, separated by
// "\n". Init gives it a font, AttachTo2dScene a scene and Place its corner
// and size in the scene's coordinates.
#pragma once

#include "foundation/base/FastString.h"
#include "geometry/GmVec2.h"
#include "scene/SceneToy.h"

class CPlugFont;
class CPlugTree;
class CScene2d;

class COrqUITextDisplay : public CSceneToy
{
    MW_DECLARE_CLASS(COrqUITextDisplay, 0x21009000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberAddText = ClassId,
        MemberString,
    };
    // A new line drops the first one when the text already holds this many.
    static constexpr u32 MaxLines = 21;

    COrqUITextDisplay();
    ~COrqUITextDisplay() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The font (counted), the character size, a new empty root tree,
    // invisible.
    void Init(CPlugFont* font);
    // Leaves the previous 2D scene and enters this one at the identity.
    void AttachTo2dScene(CScene2d* scene);
    // The text's origin on the position, scaled by the size.
    void Place(const GmVec2& position, const GmVec2& size);
    // One more line, shown.
    void AddText(const char* text);
    // No line; hidden.
    void Clear();

    const CFastString& GetText() const { return m_Text; }
    CPlugTree* GetTextTree() const { return m_TextTree; }
    CScene2d* Get2dScene() const { return m_Scene2d; }
    const GmVec2& GetCharSize() const { return m_CharSize; }

    CFastString m_Text;

private:
    void RebuildText();

    CPlugTree* m_TextTree = nullptr; // held by the root tree
    CMwNodRef<CPlugFont> m_Font;
    GmVec2 m_CharSize;
    CScene2d* m_Scene2d = nullptr; // the scene holds the toy, not the reverse
};
