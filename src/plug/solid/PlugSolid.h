// CPlugSolid: the physical object of the engine. It owns one scene-graph
// tree whose nodes carry the visuals, shaders and collision surfaces, holds
// the mass properties the rigid-body simulation reads, and can be an
// instance of another solid, its model, whose tree it copies. It keeps the
// ids of the rooted nodes of its tree unique, so that nodes can be found by
// id and referenced from other nodes.
//
// The solid holds its tree and its model by counted references: the tree
// goes with the solid or when replaced unless someone else still counts it.
// A model that is this solid or has it in its model chain is refused.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"
#include "plug/solid/GmMassProperties.h"

class CPlugSurface;
class CPlugTree;
class CPlugVisual;
class CSystemEngine;

class CPlugSolid : public CPlug
{
    MW_DECLARE_CLASS(CPlugSolid, 0x09005000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite}, {ClassId + 0x1, MwChunk_Read},
                  {ClassId + 0x2, MwChunk_Read}, {ClassId + 0x3, MwChunk_Read}, {ClassId + 0x4, MwChunk_Read},
                  {ClassId + 0x5, MwChunk_Read}, {ClassId + 0x6, MwChunk_Read},
                  {ClassId + 0x7, MwChunk_ReadWrite}, {ClassId + 0x8, MwChunk_Read},
                  {ClassId + 0x9, MwChunk_Read}, {ClassId + 0xA, MwChunk_Read}, {ClassId + 0xB, MwChunk_Read},
                  {ClassId + 0xC, MwChunk_Read}, {ClassId + 0xD, MwChunk_ReadWrite},
                  {ClassId + 0xE, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Mass = ClassId,
        Member_LinearFluidFriction = ClassId + 1,
        Member_AngularFluidFriction = ClassId + 2,
        Member_Tree = ClassId + 3,
        Member_Model = ClassId + 4,
        Member_UseModel = ClassId + 5,
        Member_MaxDistPerStep = ClassId + 6,
    };
    enum : u32
    {
        Chunk_NextId = ClassId,
        Chunk_OldMass = ClassId + 0x6,
        Chunk_HasTreeRefs = ClassId + 0x7,
        Chunk_OldTree = ClassId + 0xA,
        Chunk_OldSkipped1 = ClassId + 0xB,
        Chunk_OldSkipped2 = ClassId + 0xC,
        Chunk_Tree = ClassId + 0xD,
        Chunk_Mass = ClassId + 0xE,
    };
    // The folder below the data folder where solids are searched by default.
    static constexpr const char* SearchFolder = "Media\\Solid\\";

    CPlugSolid();
    CPlugSolid(const CPlugSolid&) = delete;
    CPlugSolid& operator=(const CPlugSolid&) = delete;
    // Deletes the tree, then releases the model.
    ~CPlugSolid() override;

    // ---- CMwNod ----
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Attaches the tree read from the file, resolves its references,
    // generates it and updates its boxes.
    void OnLoaded() override;

    // ---- Model ----
    // A new solid whose model is this one.
    CPlugSolid* Instantiate();
    // Stores the model; with a model and UseModel on, takes the model's ids,
    // mass properties and an instance copy of its tree. A model that is this
    // solid or leads back to it is refused (log line), nothing changes.
    void SetModel(CPlugSolid* model);
    void SetUseModel(bool use);
    // Gives the tree its own resources and forgets the model.
    void DetachModel();
    CPlugSolid* GetModel() const { return m_Model; }
    bool GetUseModel() const { return m_UseModel != 0; }

    // ---- Tree ----
    // Deletes the old tree; generates, attaches, resolves and boxes the new.
    void SetTree(CPlugTree* root);
    // Adds a node under a plain root (made when missing or of another class).
    void AddTree(CPlugTree* node);
    void SetVisualAsTree(CPlugVisual* visual);
    // A new empty root (the box visual comes with the procedural shapes).
    void CreateDefaultBoxTree();
    // Clears the owning solid of every node and hands the tree to the caller.
    // The caller owns the returned tree as it owns a new node: the solid's
    // reference is dropped without deleting it.
    CPlugTree* DetachTree();
    CPlugTree* GetTree() const { return m_Tree; }
    CPlugTree* FindTreeById(MwId id) const;
    CPlugTree* FindTreeByModelId(MwId id) const;

    // ---- Ids ----
    u32 NewId() { return m_NextId++; }
    u32 GetNextId() const { return m_NextId; }
    void SetNextId(u32 next) { m_NextId = next; }
    // Sets the owning solid of the node and its descendants, then makes the
    // rooted ids unique.
    void AttachTree(CPlugTree* node);
    // Clears the owning solid of the node and its descendants.
    void DetachTreeNodes(CPlugTree* node);
    // Gives every rooted node an id of its own: unassigned and stale number
    // ids get new numbers, repeated names get "_ 1", "_ 2"... appended.
    void MakeRootedIdsUnique();
    bool HasTreeRefs() const { return m_HasTreeRefs != 0; }
    void SetHasTreeRefs(bool on) { m_HasTreeRefs = on ? 1u : 0u; }

    // ---- Item ----
    // The item that uses the solid (not counted; null when none). A plain
    // node, so that resources name no managed-scene class.
    CMwNod* GetItem() const { return m_Item; }
    void SetItem(CMwNod* item) { m_Item = item; }

    // ---- Mass ----
    GmMassProperties& GetMassProperties() { return m_MassProperties; }
    const GmMassProperties& GetMassProperties() const { return m_MassProperties; }

    // Registers SearchFolder for this class with the system engine.
    static void AddSearchFolder(CSystemEngine& engine);

private:
    // Stores a tree read from a file as the root (no SetTree); a tree that
    // already has a place, or a second tree of the same load, is dropped
    // with a log line.
    void StoreTreeFromFile(CPlugTree* root);
    // Drops the solid's reference to the tree (the mass properties forget
    // it too); a tree that others still count first leaves the solid.
    void ReleaseTree();
    // Rebuilds the tree from the model and ends with the model's resources
    // made private.
    void RebuildFromModelPrivately();
    // Reads UseModel and HasModel and, with a model, its reference (applied
    // with SetModel); answers HasModel.
    bool ReadModelFlags(CClassicArchive& ar, u32& useModel);
    static CPlugTree* ReadTreeRef(CClassicArchive& ar);
    void ArchiveTreeChunk(CClassicArchive& ar);
    // SetUseModel with the value a tree chunk read; resources read from the
    // file that the tree lets go on the way are released with the load.
    void ApplyReadUseModel(CClassicArchive& ar, bool use);
    void ArchiveOldTreeChunk(CClassicArchive& ar);
    void ArchiveMassChunk(CClassicArchive& ar);
    void ReadOldMassChunk(CClassicArchive& ar);
    bool IsInModelChainOf(const CPlugSolid* model) const;

    u32 m_HasTreeRefs;
    GmMassProperties m_MassProperties;
    u32 m_NextId;
    // Reflected: plain slots holding one reference each (MwStoreRef).
    CPlugTree* m_Tree;
    CPlugSolid* m_Model;
    u32 m_UseModel;
    // The tree was read from a file and waits for OnLoaded to attach it.
    bool m_TreeFromFile;
    CMwNod* m_Item = nullptr;
};
