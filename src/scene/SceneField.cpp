/*
 * Gives a scene object a single owned force field, kept as the object's managed part. The
 * constructor installs a uniform field. SetForceField marks a field as owned by this object before
 * storing it, and GetForceField reads it back from the same slot. Reading the class's chunk takes
 * in the archived field only once it is present and unowned.
 */
#include "scene/SceneField.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "hms/HmsForceFieldUniform.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneField, CScenePocEmitter)

CSceneField::CSceneField()
{
    // A fresh object always starts with a uniform field, so GetForceField returns non-null until
    // the field is replaced.
    SetForceField(new CHmsForceFieldUniform);
}

CSceneField::~CSceneField() = default;

CHmsForceField* CSceneField::GetForceField() const
{
    return static_cast<CHmsForceField*>(GetHmsPoc());
}

void CSceneField::SetForceField(CHmsForceField* field)
{
    // Ownership is claimed before the node is stored, so the stored field already names this
    // object as its owner; a null field is stored as is.
    if (field)
        field->SetOwner(this);
    SetHmsPoc(field);
}

void CSceneField::OnFieldChanged() {}

u32 CSceneField::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks other than this class's own go to the base.
    if (chunkId != ClassId)
        return CScenePocEmitter::ArchiveChunk(ar, chunkId);
    CMwNod* nod = GetForceField();
    // On writing, the current field goes out; on reading, nod is replaced by the node read, with
    // CHmsForceField as the expected class.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CHmsForceField::ClassId);
    // Nothing more is needed when writing, or when the read gave back the very field already held.
    if (ar.IsWriting() || nod == GetForceField())
        return 0;
    // The field is deleted outright later: a node it could not own alone
    // would be deleted twice or used as the wrong kind.
    CHmsForceField* field = nod ? static_cast<CHmsForceField*>(nod) : nullptr;
    if (!field || field->GetOwner())
        throw CClassicBufferException(0, CFastString("force field missing or owned by another object"));
    // Only a node that passed both checks reaches this point; SetForceField then claims it.
    SetForceField(field);
    return 0;
}
