// CSceneMobilBuilding: a mobil whose solid holds a building tree
// (CPlugTreeBuilding): a building assembled from building kits on the cell
// grid of the building generator. The mobil keeps no data of its own: it
// makes the solid and the tree, shows the tree's unit exponents and kit list
// as members, regenerates the tree after a load that left it without
// geometry, and puts its item in the collision group Build.
//
// Chunks (read only; the building itself is stored with the item's solid):
//   ClassId     u32 10, u32 kit count, the kits as node references, then the
//               generator's body, read into a new generator of the tree;
//   ClassId + 1 the same, then one bool (read and dropped).
// A kit count beyond the bytes left fails the read; a null reference or a
// node that is no kit is dropped and the list closes up.
//
// When the solid's tree is not a building tree (a file gave another), the
// members answer NullOrRange and the chunks are read into a scratch tree
// and dropped.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "scene/SceneMobil.h"

class CPlugBuildingKit;
class CPlugBuildingPattern;
class CPlugTreeBuilding;

class CSceneMobilBuilding : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneMobilBuilding, 0x0A02E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneMobil, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read})

public:
    enum : u32
    {
        Member_UnitWidth = ClassId,
        Member_UnitHeight,
        Member_Kits,
    };

    // Solid, building tree, collision group Build; a reference on the shared
    // cell tables until destruction.
    CSceneMobilBuilding();
    ~CSceneMobilBuilding() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // UnitWidth, UnitHeight: a new exponent empties the cells of their pieces
    // and resizes them; the current one changes nothing. Kits with an element
    // index: that kit replaced (by a kit only); past the element: the kit's
    // own member.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Kits: at the member, the tree's AddKit with its refusals and log lines;
    // through an element, the kit's own member.
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    // Kits: at the member nothing is removed; through an element, the kit's
    // own member.
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // A tree whose first child has no child (or that has none) is
    // regenerated and the motion solid refreshed; the item goes back to the
    // collision group Build.
    void OnLoaded() override;

    // The solid's tree when it is a building tree; null otherwise.
    CPlugTreeBuilding* GetBuildingTree() const;

    // The tree's pattern and kit operations (0 or none without a building
    // tree).
    u32 AddPattern(u32 kitIndex, CPlugBuildingPattern* pattern);
    void RemovePattern(CPlugBuildingPattern* pattern);
    u32 FindPatternId(const CPlugBuildingPattern* pattern) const;
    CPlugBuildingPattern* GetPatternById(u32 id) const;
    void RemoveKit(u32 index);

private:
    // The body of both chunks up to the trailing bool.
    void ReadBuildingBody(CClassicArchive& ar);
    // The kit under the path's element index (popped); null when out of range.
    CPlugBuildingKit* PopKitElement(CMwMemberPath* path) const;
};
