// CSceneMobil: a scene object with a managed-scene item (its look and its
// placements). Least form, kept until the mobils' own work completes it in
// place: the item (made with the mobil, its owner back-reference set), the
// model it was instantiated from, a visibility flag standing for the tree's,
// the visuals added to it, location and sector through the item's first
// corpus, the model-instance archive form as a plain node reference, and the
// mouse operations, which do nothing here.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "scene/SceneObject.h"

class CClassicArchive;
class CClassicBuffer;
class CHmsItem;
class CPlugVisual;
struct CScenePickEvent;

class CSceneMobil : public CSceneObject
{
    MW_DECLARE_CLASS(CSceneMobil, 0x0A011000)
public:
    CSceneMobil();
    ~CSceneMobil() override;

    void PlaceInSector(CSceneSector* sector, const GmIso4& location) override;
    void LeaveSector() override;
    // The sector of the zone of the item's main corpus, or null when the
    // mobil is in no scene.
    CSceneSector* GetSector() const override;

    // The location of the item's corpus in the sector's zone, the first
    // corpus's when the sector is null; identity when there is no corpus.
    GmIso4 GetLocation(CSceneSector* sector = nullptr) const;
    // Places the corpus of the sector's zone (the first corpus when null) at
    // the location, its other corpuses moved with it; nothing without corpus.
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr);

    void SetTreeVisible(bool visible) { m_IsVisible = visible; }
    void Show() { SetTreeVisible(true); }
    void Hide() { SetTreeVisible(false); }
    bool IsVisible() const { return m_IsVisible; }

    // Keeps the visual (counted) for the mobil's look; answers the tree made
    // for it, none in this form.
    CMwNod* AddVisual(CPlugVisual* visual);
    u32 GetVisualCount() const { return m_Visuals.GetCount(); }

    CHmsItem* GetItem() const { return m_Item.Get(); }
    CSceneMobil* GetModel() const { return m_Model.Get(); }
    void SetModel(CSceneMobil* model) { m_Model = model; }

    // A mobil held in a chunk: a node reference (of a mobil class) here.
    static void ArchiveInstance(CSceneMobil*& mobil, CClassicArchive& ar);

    // ---- State records (ghosts and the network) ----
    // The first corpus's body state, never with velocities: 13 bytes for a
    // point body, 29 for a full one, nothing without a body. The full flag
    // is kept for subclasses; the body does not read it.
    virtual void WriteState(CClassicBuffer& stream, bool full);
    // Keeps the time (ms) as the item's replay time of the slot and reads the
    // first corpus's body state into that slot.
    virtual void ReadState(CClassicBuffer& stream, u32 slot, u32 time);
    virtual void ReadStateNow(CClassicBuffer& stream);
    // Called after Zombie changed.
    virtual void OnZombieChanged();
    // A zombie stays placed and follows replay data instead of the physics.
    void SetZombie(bool zombie);
    bool IsZombie() const;

    // ---- Mouse operations (the application's picking calls them) ----
    virtual void OnMouseEnter(CScenePickEvent* event);
    virtual void OnMouseOver(CScenePickEvent* current, CScenePickEvent* previous);
    virtual void OnMouseLeave(CScenePickEvent* event);
    virtual void OnSelect(CScenePickEvent* event);
    virtual void OnUnselect(CScenePickEvent* event);
    virtual void OnPress(CScenePickEvent* event);
    virtual void OnDrag(CScenePickEvent* event);
    virtual void OnRelease(CScenePickEvent* event);
    virtual void OnRightDown();
    virtual void OnMiddleDown();

private:
    CMwNodRef<CHmsItem> m_Item;
    CMwNodRef<CSceneMobil> m_Model;
    CFastBuffer<CMwNodRef<CPlugVisual>> m_Visuals;
    bool m_IsVisible = true;
};
