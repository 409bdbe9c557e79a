// CSceneMobil: a visible, placeable thing of a scene: a managed-scene item
// (owned; its owner and callback context are the mobil) with a solid and its
// tree, placed in zones through the item's corpuses. Around the item it keeps
// the model it was copied from, the object links that carry other scene
// objects along (counted), the mover made on the first link, a script, a
// message handler and the motion solid (counted).
//
// Animation: the motion solid is made of one motion player per keyed
// function found in the tree (shared shader and light functions drive all
// their shaders and lights from one player); it plays while the mobil is in
// a scene and drawn. The visibility watch (per-frame buffer 1) freezes a
// mobil that no camera drew since its previous run; the renderer wakes it
// (Resume) when it draws it again. Every light node under a visible part of
// the tree gets a scene light carried by a link that follows the node;
// those links are made again from the tree and never written.
//
// Links list form (chunk ClassId + 3, ArchiveLinks): u32 count, then count
// node references to links. A count larger than the bytes left fails the
// read; a null link, or one without object, is skipped on reading.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "scene/SceneObject.h"

class CClassicArchive;
class CClassicBuffer;
class CHmsCamera;
struct CHmsContact;
class CHmsCorpus;
class CMotion;
class CMwCmdFastCall;
class CPlugSound;
class CHmsItem;
class CMwCmdScript;
class CPlugFont;
class CPlugSolid;
class CPlugTree;
class CPlugVisual;
class CSceneCamera;
class CSceneMessageHandler;
class CSceneMobilMover;
struct CScenePickEvent;
struct GmVec2;

class CSceneMobil : public CSceneObject
{
    MW_DECLARE_CLASS(CSceneMobil, 0x0A011000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneObject, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite},
                  {ClassId + 4, MwChunk_ReadWrite}, {ClassId + 5, MwChunk_ReadWrite},
                  {ClassId + 6, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberModel = ClassId,
        MemberZombie,
        MemberItem,
        MemberSolid,
        MemberShow,
        MemberHide,
        MemberLinkedObject,
        MemberLinks,
        MemberMotionSolid,
        MemberScript,
        MemberMessageHandler,
        MemberCastedShadows,
        MemberSelfShadow,
        MemberCreateOrRefreshMotionSolid,
    };
    // The status AttachObject answers for the mobil itself.
    static constexpr u32 AttachSelf = 2;

    CSceneMobil();
    ~CSceneMobil() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // The listed cameras; other nodes get the default handling.
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // ---- Scene object operations ----
    // The sector owning the zone of the item's main corpus; none unplaced.
    CSceneSector* GetSector() const override;
    // With a sector: the item's location in its zone; without: in the zone
    // of the first corpus; null when not there.
    const GmIso4* GetLocation(CSceneSector* sector = nullptr) override;
    // Sets the location of the corpus in the sector's zone (the first
    // corpus's with none), the other corpuses moved with it.
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;
    // The box of the solid's tree.
    void GetBBox(GmBox& out) override;
    // Through the scene's detach of a mobil.
    void Detach() override;
    // The linked objects that are in no scene join the mobil's sector, the
    // tree's lights are made, the watch installed and the motion solid played.
    void OnAddedToScene() override;
    // Out of the scene: the watch uninstalled, the motion solid stopped.
    void OnRemovedFromScene() override;
    // The object's AddMotion; a motion that asks for it gets the render
    // callback, so OnCameraRender runs for every camera.
    void AddMotion(CMwNod* motion, bool combine) override;

    // ---- Mobil operations (slot order) ----
    // A copy through the memory archive whose model is this mobil, in no scene.
    virtual CSceneMobil* Instantiate();
    virtual void CollectSkels(CFastBuffer<CMwNod*>& skels);
    // The renderer drew the frozen mobil: the watch installed again, the
    // frozen flag cleared, the motion solid played.
    virtual void Resume();
    // The frozen flag set, the motion solid stopped, the watch uninstalled.
    virtual void Freeze();
    // Visible for the cameras of the mobil's list; the motion may change it.
    virtual void OnCameraRender(CHmsCamera* camera, bool* visible);
    // u32 version (1 written), the identifier, then (version 1) the links
    // list. A version above 1 reads nothing more and answers version - 1.
    virtual u32 ArchiveLinks(CClassicArchive& ar);
    // The time base of the mobil's motions: the game clock's frame time.
    virtual const u32& GetTime();
    // Gives the item the solid unless another item uses it; with the item's
    // own solid or the new one, the motion solid is rebuilt.
    virtual void SetSolid(CPlugSolid* solid);
    // Detaches from the scene, then deletes the mobil whatever its count.
    virtual void Destroy();
    // Pointer events (the base behaviour; UI controls override them): the
    // click script of the message handler on OnMouseOver, the selected (4)
    // and pressed (2) bits of the pointer state, drags moving the corpus.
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
    virtual void Show() { SetTreeVisible(true); }
    virtual void Hide() { SetTreeVisible(false); }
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
    // Whether the motion or the motion solid moves the mobil.
    virtual bool IsMovedByMotion();
    // Whether a scene file keeps the mobil in its list of mobils: false for
    // a helper that its owner makes in code whenever it enters a scene and
    // that none of the owner's chunks keeps (a boat's wind-shadow
    // indicator); a scene does not write such a mobil.
    virtual bool IsKeptInSceneFile() const { return true; }
    // The item's static flags as a scene read from a file sets them: a
    // mobil its motion moves is not static for the renderer; any other
    // decides that itself and is static for the collisions.
    void SettleStaticFlags();
    // A contact of the item's body, through the item's contact callback;
    // the message handlers' contact scripts answer it.
    virtual void OnContact(CHmsContact* contact);

    // ---- Model and archive forms ----
    CSceneMobil* GetModel() const { return m_Model; }
    void SetModel(CSceneMobil* model);
    // A mobil stored as a reference to its model (then, read, the model's
    // Instantiate and the links), or as itself when it has no model.
    static void ArchiveInstance(CSceneMobil*& mobil, CClassicArchive& ar);

    // ---- Solid and tree ----
    CHmsItem* GetItem() const { return m_Item; }
    void CreateSolid();
    // The tree of the item's solid (null without a solid).
    CPlugTree* GetTree() const;
    // Replaces the root tree, making the solid when the item has none.
    void SetTree(CPlugTree* tree);
    void AddTree(CPlugTree* tree);
    // Adds the visual in a tree of its own under the root; answers the root.
    CPlugTree* AddVisual(CPlugVisual* visual);
    // The visual wrapped in a new tree, added with AddTree; answers that tree.
    CPlugTree* AddVisualTree(CPlugVisual* visual);
    // Sets or clears the tree's IsVisible flag (remembered while there is
    // no tree, and answered then).
    void SetTreeVisible(bool visible);
    bool IsVisible() const;
    // A text visual laid out by the font into a new tree that becomes the tree.
    void SetText(CPlugFont* font, const GmVec2& size, const char* text);

    // ---- Placement ----
    void GetPositionInSector(GmVec3& out, CSceneSector* sector);
    void SetPosition(const GmVec3& position);
    // Turns the corpus (the first one with none) by Rz(az) Ry(ay) Rx(ax),
    // about the pivot when one is given.
    void RotateCorpus(CHmsCorpus* corpus, f32 ax, f32 ay, f32 az, const GmVec3* pivot);
    void TranslateCorpus(CHmsCorpus* corpus, f32 dx, f32 dy, f32 dz);

    // ---- Links ----
    // Links the object to the mobil (through the given link, else a new one):
    // AttachSelf for the mobil itself, else 0.
    u32 AttachObject(CSceneObject* object, CSceneObjectLink*& link);
    u32 AttachObject(CSceneObject* object);
    // Removes and releases every link to the object, in order.
    void RemoveObjectLink(CSceneObject* object);
    // Removes and releases the link (a link that lost its object or tree).
    void RemoveLink(CSceneObjectLink* link);
    u32 GetObjectLinkCount() const { return m_ObjectLinks.GetCount(); }
    CSceneObjectLink* GetObjectLink(u32 index) const { return m_ObjectLinks[index]; }
    CSceneMobilMover* GetMover() const { return m_Mover; }
    // The mover's own binding; the mover clears it when it goes.
    void SetMover(CSceneMobilMover* mover) { m_Mover = mover; }

    // ---- Script and handler ----
    // Stores the script (counted), tells it its this class and node and puts
    // it in timed buffer 135, without installing it.
    void SetScript(CMwCmdScript* script);
    CMwCmdScript* GetScript() const { return m_Script; }
    // Stores the handler (counted); one with a contact script switches the
    // contact callback on.
    void SetMessageHandler(CSceneMessageHandler* handler);
    CSceneMessageHandler* GetMessageHandler() const { return m_MessageHandler; }
    // Sets the item's contact callback to the mobil's OnContact, or clears it.
    void EnableContactCallback(bool enable);

    // ---- Sound (nothing while the audio engine has no port) ----
    // Not positioned, played without a zone.
    void PlaySound(CPlugSound* sound);
    // At the mobil's own position plus the offset, in the zone of the main
    // corpus: hardware 3D, software 3D when hardware is refused.
    void PlaySoundAt(CPlugSound* sound, const GmVec3* offset);

    // ---- Item flags ----
    // A zombie stays placed and follows replay data instead of the physics.
    void SetZombie(bool zombie);
    bool IsZombie() const;

    // ---- Animation and visibility ----
    // Rebuilds the motion solid (keeping its play state, stopped while the
    // item is frozen) and the tree lights.
    void CreateOrRefreshMotionSolid();
    // The build step alone: the players of the tree's keyed functions.
    void BuildMotionSolid();
    // Points the item's wake callback at Resume and makes and installs the
    // watch the first time.
    void EnableVisibilityWatch();
    // The watch's run: freezes a mobil that was not drawn since the last one.
    void CheckVisibility();
    // The tree-light pass from the node: lights under visible parts made
    // (when create is set) and kept, the others removed.
    void UpdateTreeLights(CPlugTree* node, bool create);
    CMotion* GetMotionSolid() const { return m_MotionSolid; }
    CMwCmdFastCall* GetVisibilityWatch() const { return m_VisibilityWatch.Get(); }

    // ---- Cameras (plain pointers, not counted) ----
    // Appends the scene camera unless listed; the mobil becomes one of its
    // dependants. A listed camera that is destroyed leaves the list; one
    // released leaves it too and the mobil stops depending on it (which
    // deletes the camera when nothing else holds it).
    void AddCamera(CSceneCamera* camera);
    // Whether a listed scene camera owns the managed-scene camera.
    bool HasCamera(const CHmsCamera* camera) const;
    u32 GetCameraCount() const { return m_Cameras.GetCount(); }
    // Sets or clears the item's render callback (OnCameraRender).
    void EnableCameraCallback();
    void DisableCameraCallback();

    // Pressed (2) and selected (4).
    enum : u32
    {
        PointerPressed = 2,
        PointerSelected = 4,
    };
    u32 GetPointerState() const { return m_PointerState; }

private:
    // The links written with the mobil: all but those that follow a tree light.
    void ArchiveLinkList(CClassicArchive& ar);
    static bool FollowsTreeLight(const CSceneObjectLink* link);
    // A linked object that is in no scene goes into the sector.
    static void PlaceInSector(CSceneSector* sector, CSceneObject* object);
    // A player joins the motion solid (a list from the second one on).
    void JoinMotionSolid(CMotion* player);
    CPlugSolid* GetOrCreateSolid();
    void RemoveObjectLinkAt(u32 index);
    // Takes the node off the camera list; false when it is not listed.
    bool ForgetCamera(const CMwNod* nod);

    CHmsItem* m_Item;                                 // owned
    CSceneMobil* m_Model = nullptr;                   // counted
    u32 m_PointerState = 0;                           // pressed (2) and selected (4)
    CSceneMobilMover* m_Mover = nullptr;              // owned
    CFastBuffer<CSceneObjectLink*> m_ObjectLinks;     // counted
    CMwCmdScript* m_Script = nullptr;                 // counted
    CSceneMessageHandler* m_MessageHandler = nullptr; // counted
    CMotion* m_MotionSolid = nullptr;                 // counted
    CMwNodRef<CMwCmdFastCall> m_VisibilityWatch;
    CFastBuffer<CSceneCamera*> m_Cameras; // not counted
    bool m_IsVisible = true;
};
