// CSceneToyBoatInfo: the label floating above a boat in the 3D view: the
// competitor's name in the game font and, beside it, a small quad showing a
// bitmap (the competitor's flag). Before each camera draws it, the label
// turns to face that camera and moves above its boat; the cameras registered
// with the label itself (AddCamera) never show it. It is drawn last and
// without a depth test: over every boat, its own sails included.
//
// The boat is followed without a reference: the race code keeps it alive
// for the label's life. The label is one of the boat's dependants, so a boat
// that goes anyway leaves the label without a boat instead of dangling.
//
// The font is game data ("Arial.Font.knv", loaded through the search folders
// of the font class). Without it the label is built without its text and
// the text log says so.
#pragma once

#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CPlugBitmap;
class CPlugFont;
class CSceneToyBoat;

class CSceneToyBoatInfo : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyBoatInfo, 0x0A075000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Boat = ClassId,
        Member_NameDelta,
    };
    static constexpr const char* FontName = "Arial.Font.knv";
    // Apparent size of the label: this times the text's width.
    static constexpr f32 ReferenceSizePerWidth = 0.08f;

    // Takes the camera hook of its item.
    CSceneToyBoatInfo();
    ~CSceneToyBoatInfo() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // The label of the boat: the name in the game font, the bitmap on the
    // quad beside it, the constant apparent size and NameDelta. Called once,
    // before the label enters a scene.
    void Build(CSceneToyBoat* boat, const char* name, CPlugBitmap* bitmap);
    // Nothing without a boat; hidden in its own cameras; otherwise the
    // camera's rotation at the boat's position plus NameDelta, shown.
    void OnCameraRender(CHmsCamera* camera, bool* visible) override;

    // Not counted (see above); none lets go of the current boat.
    void SetBoat(CSceneToyBoat* boat);
    CSceneToyBoat* GetBoat() const { return m_Boat; }
    CPlugTree* GetTextTree() const { return m_TextTree; }
    CPlugTree* GetQuadTree() const { return m_QuadTree; }

    GmVec3 m_NameDelta{0.0f, 0.0f, 0.0f};

private:
    static CMwNodRef<CPlugFont> LoadFont();

    CSceneToyBoat* m_Boat = nullptr; // not counted
    CPlugTree* m_TextTree = nullptr; // owned by the item's solid
    CPlugTree* m_QuadTree = nullptr; // owned by the item's solid
};
