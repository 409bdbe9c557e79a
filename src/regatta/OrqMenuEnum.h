// COrqMenuEnum: the enumeration chooser of the race set-up pages. With a main
// solid it draws itself as a 3D wheel: an instance of the solid whose tree
// "Enum" is the wheel, with faces "Enum1" to "Enum" + NbEnumObjects showing
// the current value and its neighbours, two arrows "EnumDecr" (steps the
// value up) and "EnumIncr" (steps it down), and a label tree "Label". A step
// turns the wheel by one face in 500 ms, the short way round. Without a main
// solid it is exactly a CControlEnum.
//
// The texts on the wheel are written in the chooser's colour (Color, white
// unless set): a colour focus effect shows the focused wheel by its values.
//
// A read-only wheel's arrows take no click and, with a read-only shader,
// are drawn with it, so that they look as locked as the values.
//
// With NbEnumObjects 0 a step changes the value without turning the wheel.
// In a list that does not wrap, both ends narrow the window of shown faces,
// also in lists of two or three values.
#pragma once

#include "control/ControlEnum.h"
#include "foundation/cmd/MwCmdFastCall.h"

#include <vector>

class CPlugShader;
class CPlugSolid;
class CPlugTree;

class COrqMenuEnum : public CControlEnum
{
    MW_DECLARE_CLASS(COrqMenuEnum, 0x21028000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlEnum, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberLabel = ClassId,
        MemberMainSolid,
        MemberNbEnumObjects,
        MemberFocusShader,
        MemberReadOnlyShader,
    };
    static constexpr u32 TurnDuration = 500;

    COrqMenuEnum();
    // The turn's command uninstalled; the references go with their handles.
    ~COrqMenuEnum() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The enum's visual without a main solid; otherwise the wheel: an
    // instance of the main solid (made when the mobil has none of it), the
    // label, and the values on the faces around the wheel position.
    void BuildVisual() override;
    // The focus shader follows the arrow under the cursor.
    void SetPickedItem(CPlugTree* tree) override;
    // With a main solid: the picked arrow steps the value and turns the wheel.
    void DoAction() override;
    // With a main solid: the label and the faces' texts on the wheel take
    // the colour in place (the focus pulse, every frame), with no text
    // written again; before the wheel's first build, UpdateVisual.
    void SetTextColor(const f32 (&color)[4]) override;

    // The text written on a face (6 or 12 indices of indexed triangles), in
    // the chooser's colour, in the face's frame and centred on it; the face
    // hidden.
    void PlaceTextOnFace(const char* text, CPlugTree* textTree, CPlugTree* face);
    // The turn, every frame while it runs.
    void StepAnimation();

    void SetMainSolid(CPlugSolid* solid);
    void SetWheelFocusShader(CPlugShader* shader);
    void SetReadOnlyShader(CPlugShader* shader);
    CPlugSolid* GetMainSolid() const { return m_MainSolid.Get(); }
    CPlugShader* GetWheelFocusShader() const { return m_FocusShader.Get(); }
    CPlugShader* GetReadOnlyShader() const { return m_ReadOnlyShader.Get(); }
    const CFastString& GetWheelLabel() const { return m_Label; }
    u32 GetWheelPosition() const { return m_WheelPosition; }
    void SetWheelPosition(u32 position) { m_WheelPosition = position; }
    u32 GetFaceCount() const { return static_cast<u32>(m_Faces.size()); }
    CPlugTree* GetFace(u32 index) const { return m_Faces[index].Get(); }
    CPlugTree* GetWheelTree() const { return m_EnumTree.Get(); }
    CPlugTree* GetDecrTree() const { return m_DecrTree.Get(); }
    CPlugTree* GetIncrTree() const { return m_IncrTree.Get(); }
    CPlugTree* GetLabelTree() const { return m_LabelTree.Get(); }
    bool IsTurning() const { return m_Turning; }
    s32 GetDirection() const { return m_Direction; }
    f32 GetAngle() const { return m_Angle; }
    f32 GetStartAngle() const { return m_StartAngle; }
    // The window of face offsets that show a value (lo, hi).
    void GetWindow(s32& lo, s32& hi) const;

    CFastString m_Label;
    u32 m_NbEnumObjects = 8;

private:
    void FindFaces(CPlugTree* tree);
    // The arrows follow the chooser's read-only flag: picked by the cursor
    // only while the value can be stepped (a chooser that entered its scene
    // read-only had every tree of its wheel made unpickable), and drawn with
    // the read-only shader over their own while it cannot.
    void ApplyArrowsReadOnly();
    // A tree of that name beside the face (under its parent), made when
    // missing; kept in m_TextTrees.
    CPlugTree* TextTreeBeside(CPlugTree* face, const char* name);
    void StartTurn();
    void SetWheelAngle(f32 angle);

    CMwNodRef<CPlugSolid> m_MainSolid;
    CMwNodRef<CPlugShader> m_FocusShader;
    CMwNodRef<CPlugShader> m_ReadOnlyShader;
    u32 m_WheelPosition = 0;
    CMwNodRef<CPlugTree> m_LabelTree;
    CMwNodRef<CPlugTree> m_EnumTree;
    CMwNodRef<CPlugTree> m_DecrTree;
    CMwNodRef<CPlugTree> m_IncrTree;
    std::vector<CMwNodRef<CPlugTree>> m_Faces;
    // The text trees of the wheel's instance (the label's and the faces'),
    // for a colour change in place.
    std::vector<CMwNodRef<CPlugTree>> m_TextTrees;
    CMwNodRef<CMwCmdFastCall> m_TurnCmd;
    u32 m_StartTime = 0;
    f32 m_StartAngle = 0.f;
    f32 m_Angle = 0.f;
    s32 m_Direction = 0;
    bool m_Turning = false;
};
