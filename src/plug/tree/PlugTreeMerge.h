// The records that merging a tree into few draw batches passes around: the
// merge parameters (fourteen 32-bit words, filled word by word by callers),
// the location accumulated from the merged root down to a node, and the
// batches with their entries.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"

class CPlugShader;
class CPlugSurface;
class CPlugTree;
class CPlugVisual;

struct TreeMergeParams
{
    enum : u32
    {
        Flag_LimitExtent = 1u << 0,
        Flag_LimitVertexCount = 1u << 1,
        Flag_MatchFlags = 1u << 3,
        Flag_MatchNearLights = 1u << 4,
    };

    u32 m_Flags = 0;
    u32 m_SkipAttachedGenerators = 0;
    u32 m_MakeStatic = 0;
    u32 m_Weld = 0;
    u32 m_Replace = 0;
    u32 m_ReplaceValue = 0;
    f32 m_MaxExtent = 0.f;
    u32 m_MaxVertexCount = 0;
    f32 m_WeldPosition = 0.f;
    f32 m_WeldAngle = 0.f;
    f32 m_WeldColor = 0.f;
    f32 m_WeldTexCoord = 0.f;
    u32 m_Word13 = 0;
    u32 m_MaxInstanceVertexCount = 0;
};
static_assert(sizeof(TreeMergeParams) == 14 * 4, "the merge parameters are fourteen 32-bit words");

// The composition of the locations from the merged root down to a node, each
// node's own location applied first.
struct TreeCollectLocation
{
    u32 m_HasLocation = 0;
    GmIso4 m_Location = GmIso4Identity;
};

struct TreeBatchEntry
{
    CPlugTree* m_Node = nullptr;
    u32 m_HasLocation = 0;
    GmIso4 m_Location = GmIso4Identity;
};

struct TreeBatch
{
    enum : u32
    {
        Kind_Merge = 0,
        Kind_Copy = 1,
        Kind_Clone = 2,
        Kind_AsIs = 3,
    };

    u32 m_Kind = Kind_Merge;
    u32 m_Closed = 0;
    CPlugShader* m_Shader = nullptr;
    CPlugSurface* m_Surface = nullptr;
    u32 m_Flags = 0;
    GmBox m_BBox;
    u32 m_IndexCount = 0;
    u32 m_TexCoordEntryCount = 0;
    u32 m_VertexCount = 0;
    CFastBuffer<TreeBatchEntry> m_Entries;
};

// The batches in creation order; the list owns them.
using TreeBatchList = CFastBuffer<TreeBatch*>;

// Merged visuals are indexed with 16 bits: no batch grows past this many
// vertices, whatever the parameters say.
inline constexpr u32 TreeBatchMaxVertexCount = 0xFFFF;

// Appends a batch of the kind opened by the node (its box, shader, surface
// and flags; its visual's counts for a merging batch) holding the node.
TreeBatch* AddTreeBatch(TreeBatchList& list, u32 kind, bool closed, CPlugTree* node,
                        const TreeCollectLocation& location);
// Appends a closed batch that holds the node as it is (a node the collection
// built), with the flag word given.
void AddBuiltTreeBatch(TreeBatchList& list, CPlugTree* node, u32 flags);
// The node that stands for a batch in the merged tree.
CPlugTree* BuildBatchNode(TreeBatch& batch, const TreeMergeParams& params);
// The node of a whole list: the single batch's node, or a new node holding
// the node of every batch as children.
CPlugTree* BuildBatchListNode(TreeBatchList& list, const TreeMergeParams& params);
// The merged visual of a merging batch; null without a shader.
CPlugVisual* MergeBatchVisuals(TreeBatch& batch);
// The merged crystal surface of a batch, or its surface shared.
CPlugSurface* MergeBatchSurfaces(TreeBatch& batch);
// Frees the batches and empties the list; a node built by the collection
// that no batch node took is destroyed with its batch.
void FreeTreeBatches(TreeBatchList& list);
