// COrqUIBase: a control that shows a piece of a solid file (a panel, a
// button, a gauge) in a 2D or 3D scene and routes the mouse to the element of
// the panel under the cursor. An element with a parent element hangs its tree
// under the parent's; a top element gets a root tree of its own and, unless it
// has one already, the default font "Vevudod.Font.knv".
//
// Elements are found in the element tree by identifier name (the name kind
// bits 0x40000000 set). Colours go through the shader's emissive colour with
// ambient and diffuse off.
//
// FormatTime and FormatNumber, the text helpers of the panels, are declared
// here too.
#pragma once

#include "control/Control.h"
#include "foundation/base/FastString.h"
#include "geometry/GmVec3.h"

class CGameApp;
class CGamePlayer;
class CGameUIPlayer;
class CPlugFont;
class CPlugShader;
class CPlugTree;
class CScene;
class CScene2d;
class CSalvorin;
class CSceneMobil;

// Puts the duration in front of the text as HH:MM:SS.CC (hours not limited,
// centiseconds rounded down).
void FormatTime(CFastString& text, u32 milliseconds);
// The text becomes x rounded down to `decimals` decimals, written with at
// most six significant digits in the "C" locale; with decimals > 0 the
// decimal part is padded with zeros to `decimals` characters.
void FormatNumber(CFastString& text, f32 x, u32 decimals);

class COrqUIBase : public CControl
{
    MW_DECLARE_CLASS(COrqUIBase, 0x2101C000)
public:
    static constexpr const char* DefaultFontName = "Vevudod.Font.knv";

    COrqUIBase();
    ~COrqUIBase() override;

    // ---- Overrides of the mobil's and the control's operations ----
    // Left button down: the focused element becomes the pressed one.
    void OnPress(CScenePickEvent* event) override;
    // Left button up: the pressed element is released and cleared.
    void OnRelease(CScenePickEvent* event) override;
    void BuildVisual() override;
    // A new picked item clears the focused element first.
    void SetPickedItem(CPlugTree* tree) override;
    void DoAction() override;

    // ---- Operations added by the game's UI base (slot order) ----
    virtual void OnElementAction(COrqUIBase* element);
    virtual void OnElementPress(COrqUIBase* element);
    virtual void OnElementRelease(COrqUIBase* element);
    virtual void SetFocusedElement(COrqUIBase* element);

    // Stores the solid name, the parent element and the style flags.
    void Init(const char* solidName, COrqUIBase* parent, u32 styleFlags);

    // Detaches from the previous 2D scene, then adds the element at the
    // identity location with the overlay zone's z-buffer on.
    void AttachTo2dScene(CScene2d* scene);
    // Detaches from the previous scene, then adds the element to the first
    // sector of the new one.
    void PlaceInScene(CScene* scene);

    // The element tree's node of that identifier name, or null.
    CPlugTree* FindElementTree(const char* name) const;
    CPlugTree* GetElementTree() const { return m_ElementTree; }
    CPlugTree* GetRootTree() const { return m_RootTree; }

    void SetShown(bool shown);
    void ToggleShown() { SetShown(!m_Shown); }
    bool IsShown() const { return m_Shown; }

    void SetFont(CPlugFont* font);
    // Nothing for an empty name; the font when the file loads.
    void SetFontByName(const char* name);
    CPlugFont* GetFont() const { return m_Font.Get(); }

    void SetCharSize(f32 height, f32 ratio)
    {
        m_CharHeight = height;
        m_CharRatio = ratio;
    }
    f32 GetCharHeight() const { return m_CharHeight; }
    f32 GetCharRatio() const { return m_CharRatio; }

    // The element tree's box (not recursive).
    void RefreshBBox();

    // Moves the root tree (or the element tree without one).
    void SetPosition(const GmVec3& position);
    // Moves the element tree.
    void SetElementPosition(const GmVec3& position);
    void SetPositionY(f32 y);
    const GmVec3& GetPosition() const { return m_Position; }

    CPlugShader* GetShader() const;
    void SetShader(CPlugShader* shader);

    // Emissive colour on the element tree's shader; stored only with a tree.
    void SetColour(f32 r, f32 g, f32 b, f32 a);
    const f32* GetColour() const { return m_Colour; }

    u32 GetStyleFlags() const { return m_StyleFlags; }
    void SetStyleFlags(u32 flags) { m_StyleFlags = flags; }
    COrqUIBase* GetParentElement() const { return m_ParentElement; }
    const CFastString& GetSolidName() const { return m_SolidName; }
    COrqUIBase* GetFocusedElement() const { return m_FocusedElement; }
    COrqUIBase* GetPressedElement() const { return m_PressedElement; }
    CScene2d* GetScene2d() const { return m_Scene2d; }
    CScene* GetSceneField() const { return m_Scene; }

    // The element's own owner, else the first one up the parent chain.
    CGamePlayer* GetOwner() const;
    void SetOwner(CGamePlayer* owner) { m_Owner = owner; }
    CGameUIPlayer* GetPlayerUI() const;
    CGameApp* GetGame() const;
    // The owner's game as the sailing game (null without an owner).
    CSalvorin* GetSalvorin() const;
    CSceneMobil* GetBoat() const;

protected:
    // Stores the element tree (a tree made by a subclass's own build).
    void SetElementTree(CPlugTree* tree) { m_ElementTree = tree; }
    void SetRootTree(CPlugTree* tree) { m_RootTree = tree; }
    void SetParentElement(COrqUIBase* parent) { m_ParentElement = parent; }
    void SetSolidName(const char* name) { m_SolidName = name; }
    // Stores the colour without touching a shader (a colour read from a file).
    void SetColourFields(const f32 (&colour)[4])
    {
        for (u32 i = 0; i < 4; ++i)
            m_Colour[i] = colour[i];
    }

private:
    COrqUIBase* m_FocusedElement = nullptr; // weak
    COrqUIBase* m_PressedElement = nullptr; // weak
    CPlugTree* m_RootTree = nullptr;        // owned by the mobil's solid
    CPlugTree* m_ElementTree = nullptr;     // under the root or the parent's tree
    CScene2d* m_Scene2d = nullptr;          // weak
    CScene* m_Scene = nullptr;              // weak
    bool m_Shown = false;
    COrqUIBase* m_ParentElement = nullptr; // weak
    CFastString m_SolidName;
    CMwNodRef<CPlugFont> m_Font;
    f32 m_CharHeight = 0.02f;
    f32 m_CharRatio = 1.0f;
    GmVec3 m_Position{0.0f, 0.0f, 0.0f};
    f32 m_Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    u32 m_StyleFlags = 0;
    CGamePlayer* m_Owner = nullptr; // weak
};
