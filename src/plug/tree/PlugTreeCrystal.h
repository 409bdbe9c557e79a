// CPlugTreeCrystal: the older crystal tree, kept as a reading path. A node of
// this class read from a file turns its stored crystal mesh into a crystal
// generator of its own and generates it after loading; from then on it is a
// plain tree with that generator. Nothing of its own is written, and copies
// of it are plain CPlugTree nodes.
#pragma once

#include "plug/tree/PlugTree.h"

class CPlugCrystal;

class CPlugTreeCrystal : public CPlugTree
{
    MW_DECLARE_CLASS(CPlugTreeCrystal, 0x09019000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugTree, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_Read},
                  {ClassId + 5, MwChunk_Read}, {ClassId + 6, MwChunk_Read}, {ClassId + 7, MwChunk_Read})

public:
    enum : u32
    {
        Member_Brouf = ClassId,
    };
    enum : u32
    {
        Chunk_Mesh = ClassId,
        Chunk_Materials = ClassId + 6,
        Chunk_Ids = ClassId + 7,
    };

    CPlugTreeCrystal();
    ~CPlugTreeCrystal() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;

    // The handler of the Brouf action ("Update"): nothing to do.
    void Brouf();
    // The generator's live rebuild and surface, then the boxes.
    void Rebuild();
    // A new crystal with the default mesh, given to this node and generated.
    void CreateDefaultCrystal();
    // The node's crystal generator, or null.
    CPlugCrystal* GetCrystal() const;

private:
    // Reads u32 n and n identifiers, dropping them.
    static void SkipIds(CClassicArchive& ar);
};
