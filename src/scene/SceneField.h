// CSceneField: a scene object owning one force field (a uniform field until
// it is given another). The field is owned outright: a field replaced or left
// behind by the object is deleted.
#pragma once

#include "scene/ScenePocEmitter.h"

class CHmsForceField;

class CSceneField : public CScenePocEmitter
{
    MW_DECLARE_CLASS(CSceneField, 0x0A059000)
    MW_CHUNK_LIST(CScenePoc, {ClassId, MwChunk_ReadWrite})
public:
    CSceneField();
    ~CSceneField() override;

    // Reading fails, keeping the current field, on a node that is none, not a
    // force field, or already owned by another object.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The operation fields add; nothing here.
    virtual void OnFieldChanged();

    // Deletes the previous field and owns the new one.
    void SetForceField(CHmsForceField* field);
    CHmsForceField* GetForceField() const;
};
