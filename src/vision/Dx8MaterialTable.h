// Dx8MaterialTable: the materials of the state sets, shared by reference
// count so that equal materials are equal indexes. Entries are never removed
// (a free entry, count 0, is taken again by the next Acquire that meets it);
// the table grows by the containers' rule and lives as long as the process.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/render/RenderRecords.h"

namespace Dx8MaterialTable
{
// Scans the table in index order: an entry in use equal to the material
// gains a reference; a free entry met first is taken instead (count 1);
// else a new entry is appended (count 1).
s32 Acquire(const SRenderMaterial& material);
// An entry held once is overwritten; an entry already equal is kept; else
// the entry loses one reference and a new one is appended (count 1).
s32 Replace(s32 index, const SRenderMaterial& material);
// An entry held once is kept; else it loses one reference and a new entry
// (count 1) is appended, filled from the old one when asked (else zero).
s32 Unshare(s32 index, bool copyContents);
// One reference more / one less (the entry stays). -1 is ignored.
void AddReference(s32 index);
void Release(s32 index);

const SRenderMaterial& Get(s32 index);
// Overwrites an entry's contents (its count stays).
void Set(s32 index, const SRenderMaterial& material);
u32 GetReferenceCount(s32 index);
u32 GetCount();
u32 GetCapacity();
} // namespace Dx8MaterialTable
