/*
 * Builds the control module's nodes by class id: CreateNodByClassId searches a fixed table of the
 * concrete control classes, kept sorted by id, and hands the found entry to
 * MwNewNodFromFactoryEntry. CControlKeys::Take consumes bits of the key word that the engine
 * shares.
 */
#include "control/ControlEngine.h"

#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlContainer.h"
#include "control/ControlEntry.h"
#include "control/ControlEnum.h"
#include "control/ControlFocusGroup.h"
#include "control/ControlFrame.h"
#include "control/ControlGridLabel.h"
#include "control/ControlLabel.h"
#include "control/ControlLayerCommon.h"
#include "control/ControlLayerList.h"
#include "control/ControlLayerTab.h"
#include "control/ControlLayoutFormat.h"
#include "control/ControlList.h"
#include "control/ControlOverlay.h"
#include "control/ControlSlider.h"
#include "control/ControlTab.h"
#include "control/ControlWindow.h"

#include <iterator>

namespace
{
// An entry made by the class record's factory; a class not linked in (or not
// written yet) has no record and so gives none.
#define MW_CONTROL_SERVED(Class)        \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }

// The 18 concrete control classes, sorted by id. CControl, CControlLayer and
// CControlEffect are abstract; CControlTree only comes from its own record.
// clang-format off
constexpr SMwFactoryEntry s_FactoryTable[] = {
    MW_CONTROL_SERVED(CControlContainer),
    MW_CONTROL_SERVED(CControlLayerCommon),
    MW_CONTROL_SERVED(CControlLabel),
    MW_CONTROL_SERVED(CControlButton),
    MW_CONTROL_SERVED(CControlCheck),
    MW_CONTROL_SERVED(CControlEntry),
    MW_CONTROL_SERVED(CControlEnum),
    MW_CONTROL_SERVED(CControlSlider),
    MW_CONTROL_SERVED(CControlWindow),
    MW_CONTROL_SERVED(CControlFrame),
    MW_CONTROL_SERVED(CControlList),
    MW_CONTROL_SERVED(CControlLayerList),
    MW_CONTROL_SERVED(CControlTab),
    MW_CONTROL_SERVED(CControlLayerTab),
    MW_CONTROL_SERVED(CControlOverlay),
    MW_CONTROL_SERVED(CControlLayoutFormat),
    MW_CONTROL_SERVED(CControlFocusGroup),
    MW_CONTROL_SERVED(CControlGridLabel),
};
// clang-format on
#undef MW_CONTROL_SERVED

// Adding or removing a class means changing this count as well and keeping the order, or the build
// stops.
static_assert(std::size(s_FactoryTable) == 18, "the control engine serves 18 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by id");
} // namespace

CControlEngine::CControlEngine() = default;

CControlEngine::~CControlEngine() = default;

// The engine keeps no instance lists of its own.
u32 CControlEngine::GetInstanceListCount() const
{
    return 0;
}

CMwNod* CControlEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    // The table's length comes from std::size, so an added entry needs no count here beyond the
    // check above.
    CMwNod* nod = MwNewNodFromFactoryEntry(
        MwFindFactoryEntry(s_FactoryTable, static_cast<u32>(std::size(s_FactoryTable)), classId));
    // The factory's result is both written to out, when out is given, and answered.
    if (out)
        *out = nod;
    return nod;
}

// With word 0b0110, Take(0b0010) answers true and leaves 0b0100, and a second call answers false;
// a mask of several bits counts as present when any of them is set, and all of them are cleared.
bool CControlKeys::Take(u32 bit)
{
    u32* word = CControlEngine::GetControlKeys();
    // Without the engine's word nothing can be taken.
    if (!word || (*word & bit) == 0)
        return false;
    *word &= ~bit;
    return true;
}
