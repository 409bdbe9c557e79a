// Fuzz target: a menu file or one of its controls read from outside bytes
// (NodFileFuzz.h: the first byte chooses the class of the list below, the
// rest is the .Knv file). What loads is worked once: a control builds its
// visual, refreshes its value, lays out its children (a container), saves
// and restores its texts, and is put in a 3D sector and taken out again; a
// menu's frames are looked up by index and one by name, its main frame must
// be one of its frames, and each frame is built as a control.
#include "NodFileFuzz.h"

#include "control/Control.h"
#include "control/ControlContainer.h"
#include "control/ControlEffect.h"
#include "control/ControlFocusGroup.h"
#include "control/ControlLayer.h"
#include "control/ControlLayoutFormat.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace
{
// Later menu classes add their classes here (and seeds whose first byte is the index).
constexpr u32 s_MenuClasses[] = {CGameMenu::ClassId,          CGameMenuFrame::ClassId,
                                 CControl::ClassId,           CControlContainer::ClassId,
                                 CControlEffect::ClassId,     CControlLayer::ClassId,
                                 CControlFocusGroup::ClassId, CControlLayoutFormat::ClassId};

void WorkControl(CControl& control)
{
    control.BuildVisual();
    control.RefreshValue();
    control.UpdateVisual();
    if (control.IsKindOf(CControlContainer::ClassId))
        static_cast<CControlContainer&>(control).UpdateLayout();
    control.SaveTexts();
    control.RestoreTexts();
    GmBox box;
    control.GetWorldBox(box);

    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector();
    sector->AddMobil(&control, GmIso4Identity);
    sector->RemoveMobil(&control);
}

void WorkMenu(CGameMenu& menu)
{
    const u32 count = menu.GetFrameCount();
    for (u32 i = 0; i < count && i < 64; ++i)
    {
        CGameMenuFrame* frame = menu.GetFrame(i);
        if (!frame)
            continue;
        if (menu.GetFrameIndex(frame) < 0)
            __builtin_trap();
        WorkControl(*frame);
    }
    (void)menu.FindFrame("Main");
    if (CGameMenuFrame* main = menu.GetMainFrame(); main && menu.GetFrameIndex(main) < 0)
        __builtin_trap(); // a loaded menu's main frame is one of its frames
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    const u32 classId = s_MenuClasses[data[0] % std::size(s_MenuClasses)];
    const CMwNodRef<CMwNod> nod = NodFileFuzzLoad(data + 1, size - 1, classId);
    if (!nod)
        return 0;
    if (nod->IsKindOf(CGameMenu::ClassId))
        WorkMenu(static_cast<CGameMenu&>(*nod.Get()));
    else if (nod->IsKindOf(CControl::ClassId))
        WorkControl(static_cast<CControl&>(*nod.Get()));
    return 0;
}
