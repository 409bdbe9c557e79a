// CHmsPocEmitter: the common base of lights and sound sources; a point object
// that adds nothing.
#pragma once

#include "hms/HmsPoc.h"

class CHmsPocEmitter : public CHmsPoc
{
    MW_DECLARE_CLASS(CHmsPocEmitter, 0x0600B000)
public:
    CHmsPocEmitter();
    ~CHmsPocEmitter() override;
};
