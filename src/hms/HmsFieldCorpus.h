// CHmsFieldCorpus: places one force field in one zone. The zone owns it; it
// answers as a zone element (it has no class record of its own).
#pragma once

#include "hms/HmsZoneElem.h"

class CHmsForceField;

class CHmsFieldCorpus : public CHmsZoneElem
{
public:
    explicit CHmsFieldCorpus(CHmsForceField* field = nullptr) : m_ForceField(field) {}
    ~CHmsFieldCorpus() override = default;

    CHmsForceField* GetForceField() const { return m_ForceField; }
    void SetForceField(CHmsForceField* field) { m_ForceField = field; }

private:
    // Not counted: the field takes its corpuses out of their zones when it dies.
    CHmsForceField* m_ForceField;
};
