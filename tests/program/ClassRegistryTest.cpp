// The class registry: the start-up pass, lookups, kind tests, the miss log
// line and the class-tree viewer.
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwClassInfoViewer.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace
{
// Copies the log collector's text into a std::string, so EXPECT_EQ compares contents; comparing
// two const char* values would compare addresses instead.
std::string CollectorText()
{
    // The outer GetText yields the collector's string object and the inner one its characters; the
    // copy is taken at once, so a later collector reset cannot change the returned value.
    return GetLog().GetCollector().GetText().GetText();
}

// Reads a whole file into a string so it can be compared exactly with an expected log line; a file
// that cannot be opened gives an empty string rather than an error.
std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the "\r\n" endings byte for byte, so newline translation on platforms that
    // perform it cannot alter the comparison.
    std::ifstream in(path, std::ios::binary);
    // The pair of stream-buffer iterators copies every byte up to end of file, whitespace
    // included, unlike formatted extraction, which would skip it.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Classes of the foundation engine's table that are not in the registry:
// the unregistered ones, and those that later work adds.
const std::set<std::string> s_NotRegisteredHere = {
    "CMwMemberPath", "CMwEngineTable", "CMwProfiler", // never registered
};

// Classes every build carries beyond those of the foundation engine's table
// (abstract bases and classes of other modules; extend as modules add classes).
struct SExpectedClass
{
    u32 m_ClassId;
    const char* m_Name;
    // Only the direct parent is compared, not the whole chain of ancestors.
    u32 m_ParentId;
};
// Each entry is checked by id alone: the record must exist, carry this name and have a parent
// whose id is m_ParentId. The order of entries does not matter, and nothing checks that the list
// is complete.
const SExpectedClass s_OtherClasses[] = {
    {0x0902B000, "CPlug", 0x01001000},
    {0x09020000, "CPlugFile", 0x0902B000},
    {0x09041000, "CPlugFileText", 0x09020000},
    {0x09042000, "CPlugFileVsh", 0x09041000},
    {0x09045000, "CPlugFilePsh", 0x09041000},
    {0x09025000, "CPlugFileImg", 0x09020000},
    {0x09024000, "CPlugFileDds", 0x09025000},
    {0x09032000, "CPlugFileAvi", 0x09025000},
    {0x09023000, "CPlugFileTga", 0x09025000},
    {0x09022000, "CPlugFileJpg", 0x09025000},
    {0x09021000, "CPlugFileBmp", 0x09025000},
    {0x0902F000, "CPlugFileGen", 0x09025000},
    {0x09052000, "CPlugRessourceStrings", 0x0902B000},
    {0x09011000, "CPlugBitmap", 0x0902B000},
    {0x09047000, "CPlugBitmapAddress", 0x0902B000},
    {0x09012000, "CPlugBitmapApply", 0x09047000},
    {0x09002000, "CPlugShader", 0x0902B000},
    {0x09067000, "CPlugShaderPass", 0x0902B000},
    {0x09004000, "CPlugShaderGeneric", 0x09002000},
    {0x09063000, "CPlugShaderMaterial", 0x09004000},
    {0x09026000, "CPlugShaderApply", 0x09004000},
    {0x09068000, "CPlugShaderSprite", 0x09026000},
    {0x09069000, "CPlugShaderSpritePath", 0x09068000},
    {0x09064000, "CPlugShaderParkSI", 0x09002000},
    {0x09065000, "CPlugShaderBuild", 0x09002000},
    {0x09066000, "CPlugShaderParkEnv", 0x09002000},
    {0x09046000, "CPlugShaderOld", 0x0902B000},
    {0x0500B000, "CFuncPlug", 0x05010000},
    {0x05011000, "CFuncShader", 0x0500B000},
    {0x05014000, "CFuncShaders", 0x05011000},
    {0x05015000, "CFuncShaderLayerUV", 0x05011000},
    {0x05016000, "CFuncShaderFxFactor", 0x05011000},
    {0x01052000, "CMwCmdScript", 0x01005000},
    {0x01031000, "CMwCmdInst", 0x01052000},
    {0x01038000, "CMwCmdExp", 0x01052000},
    {0x01056000, "CMwCmdExpClass", 0x01038000},
    {0x010A7000, "CMwCmdExpStringUpDownCase", 0x0104E000},
    {0x01020000, "CMwCmdBufferCore", 0x01001000},
    {0x01093000, "CMwCmdContainer", 0x01001000},
    {0x04001000, "GxLight", 0x01001000},
    {0x04005000, "GxLightAmbient", 0x04001000},
    {0x04006000, "GxLightNotAmbient", 0x04001000},
    {0x04007000, "GxLightDirectional", 0x04006000},
    {0x04003000, "GxLightPoint", 0x04006000},
    {0x04002000, "GxLightBall", 0x04003000},
    {0x0400A000, "GxLightFrustrum", 0x04002000},
    {0x0400B000, "GxLightSpot", 0x04002000},
    {0x0C009000, "CDx8DeviceCaps", 0x01001000},
    {0x0C001000, "CVisionViewport", 0x06010000},
    {0x0C004000, "CVisionViewportDx8", 0x0C001000},
    {0x06010000, "CHmsViewport", 0x01001000},
    {0x06018000, "CHmsPicker", 0x01001000},
    {0x06001000, "CHmsCamera", 0x06007000},
    {0x12001000, "CNetNod", 0x01001000},
    {0x12002000, "CNetServerInfo", 0x12001000},
    {0x12003000, "CNetClientInfo", 0x12001000},
    {0x12004000, "CNetFormTimed", 0x01001000},
    {0x12007000, "CNetFormQuerrySessions", 0x12001000},
    {0x12008000, "CNetFormEnumSessions", 0x12001000},
    {0x12009000, "CNetFormPing", 0x12004000},
    {0x1200A000, "CNetFormNodsContainer", 0x12001000},
    {0x1200E000, "CNetFormModelerPlugin", 0x12001000},
    {0x1200C000, "CNetServer", 0x01001000},
    {0x1200D000, "CNetClient", 0x01001000},
    {0x1200F000, "CNetConnection", 0x01001000},
    {0x12010000, "CNetFormConnectionAdmin", 0x12001000},
    {0x0B000000, "CSystemEngine", 0x01003000},
    {0x0A000000, "CSceneEngine", 0x01003000},
    {0x03000000, "CGameEngine", 0x01003000},
    {0x06004000, "CHmsZone", 0x01001000},
    {0x06009000, "CHmsZoneOverlay", 0x06004000},
    {0x06008000, "CHmsZoneElem", 0x01001000},
    {0x06017000, "CHmsFogPlane", 0x06008000},
    {0x06002000, "CHmsCorpus", 0x06008000},
    {0x06003000, "CHmsItem", 0x01001000},
    {0x06006000, "CHmsPortal", 0x01001000},
    {0x0600E000, "CHmsPortalProperty", 0x01001000},
    {0x06007000, "CHmsPoc", 0x06008000},
    {0x0600B000, "CHmsPocEmitter", 0x06007000},
    {0x0600A000, "CHmsListener", 0x06007000},
    {0x0600D000, "CHmsSoundSource", 0x0600B000},
    {0x0600C000, "CHmsLight", 0x0600B000},
    {0x0600F000, "CHmsCorpusLight", 0x06008000},
    {0x06014000, "CHmsForceField", 0x06007000},
    {0x06015000, "CHmsForceFieldBall", 0x06014000},
    {0x06016000, "CHmsForceFieldUniform", 0x06014000},
    {0x06005000, "CHmsZoneDynamic", 0x06004000},
    {0x06019000, "CHmsCollisionManager", 0x01001000},
    {0x0A005000, "CSceneObject", 0x01001000},
    {0x0A014000, "CSceneObjectLink", 0x01001000},
    {0x0A016000, "CSceneObjectLinkBlend", 0x0A014000},
    {0x0A011000, "CSceneMobil", 0x0A005000},
    {0x0A012000, "CSceneToy", 0x0A011000},
    {0x0A01E000, "CSceneToyControlPannel", 0x0A012000},
    {0x0A051000, "CSceneToyDisplayGraph", 0x0A012000},
    {0x0A050000, "CSceneToyDisplayHistogram", 0x0A012000},
    {0x0A02C000, "CSceneMobilClouds", 0x0A011000},
    {0x0A02E000, "CSceneMobilBuilding", 0x0A011000},
    {0x0A067000, "CSceneToyFilaments", 0x0A012000},
    {0x0A04F000, "CSceneToyDisplayProgress", 0x0A012000},
    {0x0A070000, "CSceneMobilSnow", 0x0A011000},
    {0x0A080000, "CSceneMobilParticlesFX", 0x0A012000},
    {0x0A02A000, "CSceneToyTrail", 0x0A012000},
    {0x0A029000, "CSceneToyVehicleTuning", 0x01001000},
    {0x0A030000, "CSceneToyVehicleTunings", 0x01001000},
    {0x0A02B000, "CSceneToyVehicle", 0x0A012000},
    {0x0A103000, "CSceneToyVehicleDunestrel", 0x0A02B000},
    {0x0A102000, "CSceneToySandYacht", 0x0A02B000},
    {0x0A05E000, "CSceneMobilLeaves", 0x0A012000},
    {0x0A069000, "CSceneMobilFlockAttractor", 0x0A011000},
    {0x0A06A000, "CSceneExtraFlocking", 0x0A011000},
    {0x0A06C000, "CSceneExtraFlockingCharacters", 0x0A011000},
    {0x0A06F000, "CSceneToyBird", 0x0A012000},
    {0x0A401000, "CSceneToyCharacter", 0x0A012000},
    {0x0A02D000, "CSceneToyBroomstick", 0x0A401000},
    {0x0A05F000, "CSceneToyMotorbike", 0x0A012000},
    {0x0A06B000, "CSceneMotorbikeEnvMaterial", 0x01001000},
    {0x0A001000, "CScene", 0x01001000},
    {0x0A003000, "CScene3d", 0x0A001000},
    {0x0A002000, "CScene2d", 0x0A001000},
    {0x0A004000, "CSceneSector", 0x01001000},
    {0x0A008000, "CScenePath", 0x01001000},
    {0x0A009000, "CScenePoc", 0x0A005000},
    {0x0A00A000, "CSceneCamera", 0x0A009000},
    {0x0A00C000, "CScenePocEmitter", 0x0A009000},
    {0x0A00B000, "CSceneLight", 0x0A00C000},
    {0x0A059000, "CSceneField", 0x0A00C000},
    {0x0A00E000, "CSceneSoundSource", 0x0A00C000},
    {0x0A00D000, "CSceneListener", 0x0A009000},
    {0x0A00F000, "CScenePocLink", 0x0A014000},
    {0x0A010000, "CScenePocLinkTarget", 0x0A00F000},
    {0x0A060000, "CScenePocLinkTargetSmooth", 0x0A010000},
    {0x0A015000, "CScenePocLinkPath", 0x0A010000},
    {0x0A109000, "CScenePocLinkWatcher", 0x0A00F000},
    {0x0A006000, "CSceneGate", 0x01001000},
    {0x0A007000, "CSceneLocation", 0x0A005000},
    {0x0A01F000, "CSceneMessageHandler", 0x01001000},
    {0x0A05D000, "CSceneMoods", 0x01001000},
    {0x0A072000, "CSceneFx", 0x01001000},
    {0x0A073000, "CSceneFxVisionK", 0x0A072000},
    {0x0A074000, "CSceneFxOverlay", 0x0A072000},
    {0x0A10E000, "CBoatParam", 0x01001000},
    {0x0A108000, "CManoeuvre", 0x01001000},
    {0x0A10F000, "CBoatSounds", 0x01001000},
    {0x0A10B000, "CVoile", 0x01001000},
    {0x0A10A000, "CSceneToySeaHoule", 0x01001000},
    {0x0A10C000, "CSceneToySeaHouleTable", 0x01001000},
    {0x0A10D000, "CSceneToySeaHouleFixe", 0x0A10A000},
    {0x0A101000, "CSceneToySea", 0x0A012000},
    {0x0A100000, "CSceneToyBoat", 0x0A012000},
    {0x0A105000, "CSceneToyMeteo", 0x0A012000},
    {0x0A106000, "CSceneToyMeteoElements", 0x0A012000},
    {0x0A107000, "CSceneToyDeventIndicator", 0x0A012000},
    {0x0A104000, "CSceneToyStem", 0x0A012000},
    {0x0A075000, "CSceneToyBoatInfo", 0x0A012000},
    {0x07001000, "CControl", 0x0A012000},
    {0x07002000, "CControlContainer", 0x07001000},
    {0x07006000, "CControlLabel", 0x07001000},
    {0x07007000, "CControlButton", 0x07001000},
    {0x07008000, "CControlCheck", 0x07001000},
    {0x07009000, "CControlEntry", 0x07001000},
    {0x0700B000, "CControlSlider", 0x07001000},
    {0x0700A000, "CControlEnum", 0x07001000},
    {0x03016000, "CGameButtonEffect", 0x07005000},
    {0x03017000, "CGameButtonStretch", 0x07005000},
    {0x03029000, "CGameShaderEffect", 0x07005000},
    {0x07005000, "CControlEffect", 0x01001000},
    {0x07015000, "CControlFocusGroup", 0x01001000},
    {0x07003000, "CControlLayer", 0x01001000},
    {0x07004000, "CControlLayerCommon", 0x07003000},
    {0x07014000, "CControlLayoutFormat", 0x01001000},
    {0x0300F000, "CGameMenuLabel", 0x07006000},
    {0x0700C000, "CControlWindow", 0x07002000},
    {0x0700D000, "CControlFrame", 0x07002000},
    {0x0700E000, "CControlTree", 0x07002000},
    {0x0700F000, "CControlList", 0x07002000},
    {0x07010000, "CControlLayerList", 0x07003000},
    {0x07011000, "CControlTab", 0x07002000},
    {0x07012000, "CControlLayerTab", 0x07003000},
    {0x07013000, "CControlOverlay", 0x07001000},
    {0x07016000, "CControlGridLabel", 0x07001000},
    {0x03048000, "CGameNameSelection", 0x07001000},
    {0x0300E000, "CGameMenuLabelized", 0x07002000},
    {0x10001000, "CAudioPort", 0x01001000},
    {0x10006000, "CAudioPortDx8", 0x10001000},
    {0x10003000, "CAudioSound", 0x10002000},
    {0x10005000, "CAudioSoundMood", 0x01001000},
    {0x10009000, "CAudioMusicInteractive", 0x10007000},
    {0x03008000, "CGameNod", 0x01001000},
    {0x03004000, "CGameProcess", 0x01093000},
    {0x03001000, "CGameRule", 0x03004000},
    {0x03005000, "CGameApp", 0x03004000},
    {0x03002000, "CGamePlayer", 0x03008000},
    {0x03003000, "CGameControlPlayer", 0x03001000},
    {0x03013000, "CGameControlPlayerInput", 0x03003000},
    {0x03011000, "CGameControlPlayerIA", 0x03003000},
    {0x03012000, "CGameControlPlayerNet", 0x03003000},
    {0x03036000, "CGameUIPlayer", 0x01001000},
    {0x03007000, "CGameMobil", 0x01001000},
    {0x03020000, "CGameCutScene", 0x03008000},
    {0x03025000, "CGameTrigger", 0x01001000},
    {0x03038000, "CGameStage", 0x01001000},
    {0x03039000, "CGameStageProps", 0x01001000},
    {0x0303A000, "CGameStageTriggers", 0x03039000},
    {0x0303B000, "CGameStageAudio", 0x03039000},
    {0x0303C000, "CGameStageMobils", 0x03039000},
    {0x03028000, "CGameTriggerContact", 0x03025000},
    {0x03021000, "CGameCutSceneContainer", 0x03039000},
    {0x03022000, "CGameCutSceneBasic", 0x03020000},
    {0x03026000, "CGameTriggerScript", 0x03025000},
    {0x03027000, "CGameTriggerVolume", 0x03025000},
    {0x0302A000, "CGameTriggerBonus", 0x03028000},
    {0x0302B000, "CGameTriggerBumper", 0x03028000},
    {0x0302C000, "CGameTriggerForceField", 0x03028000},
    {0x0302D000, "CGameTriggerCutScene", 0x03028000},
    {0x03033000, "CGameTriggerGroup", 0x03025000},
    {0x03035000, "CGameTriggerZone", 0x03028000},
    {0x0303F000, "CGameGhost", 0x01001000},
    {0x03043000, "CGameReplay", 0x01001000},
    {0x0B001000, "CSystemMouse", 0x0B007000},
    {0x0B002000, "CSystemKeyboard", 0x0B007000},
    {0x0B003000, "CSystemWindow", 0x0B007000},
    {0x0B007000, "CNodSystem", 0x01001000},
    {0x0B008000, "CSystemFid", 0x01001000},
    {0x0B009000, "CSystemFids", 0x01001000},
    {0x0B00A000, "CSystemFidFile", 0x0B008000},
    {0x0B00B000, "CSystemFidsFolder", 0x0B009000},
    {0x0B00C000, "CSystemFidsDrive", 0x0B009000},
    {0x0B00D000, "CSystemCmdLoadNod", 0x01056000},
    {0x0B00E000, "CSystemFidMemory", 0x0B008000},
    {0x13001000, "CInputPort", 0x01001000},
    {0x13002000, "CInputPortDx8", 0x13001000},
    {0x13003000, "CInputPortNull", 0x13001000},
    {0x13006000, "CInputBindingsConfig", 0x01001000},
    {0x0B00F000, "CSystemCmdDuplicateNod", 0x01056000},
    {0x0B010000, "CSystemCmdExec", 0x01031000},
    {0x0B011000, "CSystemCmdAssert", 0x01031000},
    {0x2102A000, "COrqPlayerInfo", 0x01001000},
    {0x21002000, "COrqRegatta", 0x03038000},
    {0x21005000, "COrqCourseComponent", 0x01001000},
    {0x21023000, "COrqISAFRuleEngine", 0x01001000},
    {0x2102D000, "COrqConfig", 0x01001000},
    {0x2100F000, "COrqNetServerDesc", 0x01001000},
    {0x2100E000, "COrqNetClientDesc", 0x01001000},
    {0x2100A000, "CNetFormOrqAdmin", 0x12001000},
    {0x2100B000, "CNetFormOrqGameState", 0x12004000},
    {0x2100D000, "CNetFormOrqGameConfig", 0x12001000},
    {0x21027000, "CNetFormOrqChat", 0x12001000},
    {0x21010000, "COrqNetGameRoom", 0x01001000},
    {0x21011000, "COrqNetServerListRoom", 0x01001000},
    {0x21014000, "COrqChallenge", 0x01001000},
    {0x21015000, "COrqChallengeChampionship", 0x21014000},
    {0x21016000, "COrqChallengeArdecup", 0x21014000},
    {0x21017000, "COrqChallengeTournament", 0x21014000},
    {0x21018000, "COrqChallengeRoom", 0x01001000},
    {0x21007000, "COrqUIPlayer", 0x03036000},
    {0x2101C000, "COrqUIBase", 0x07001000},
    {0x2101B000, "COrqMenuObject", 0x07002000},
    {0x2101E000, "COrqUIEdit", 0x2101C000},
    {0x2101D000, "COrqMenuList3d", 0x2101B000},
    {0x2101F000, "CControlLayer3DList", 0x07004000},
    {0x21028000, "COrqMenuEnum", 0x0700A000},
    {0x2102B000, "COrqMenuPlayerInfos", 0x2101B000},
    {0x2102C000, "COrqMenuSinglePlayerInfos", 0x2101B000},
    {0x2102E000, "COrqMenuFlagList", 0x2101B000},
    {0x21030000, "COrqMenuShow", 0x2101B000},
    {0x21031000, "COrqMenuKeyBinding", 0x07007000},
    {0x21003000, "COrqPlayer", 0x03002000},
    {0x21004000, "COrqControlPlayer", 0x03013000},
    {0x2100C000, "COrqControlPlayerNet", 0x03012000},
    {0x21013000, "COrqControlPlayerIA", 0x03011000},
    {0x21020000, "COrqIAFR", 0x21013000},
    {0x21021000, "COrqIAMR", 0x21013000},
    {0x21001000, "CSalvorin", 0x03005000},
    {0x12012000, "CNetHttpClient", 0x01001000},
    {0x12013000, "CNetHttpResult", 0x01001000},
    {0x12014000, "CNetMasterServer", 0x01001000},
    {0x12015000, "CNetMasterHost", 0x01001000},
    {0x21006000, "COrqNetMasterServer", 0x12014000},
    {0x21012000, "COrqNetMasterHost", 0x12015000},
    {0x05010000, "CFunc", 0x01001000},
    {0x0500F000, "CFuncSin", 0x05010000},
    {0x05020000, "CFuncPathMesh", 0x05010000},
    {0x05021000, "CFuncPathMeshLocation", 0x05010000},
    {0x05002000, "CFuncKeys", 0x05010000},
    {0x0501A000, "CFuncKeysReal", 0x05002000},
    {0x0502A000, "CFuncKeysReals", 0x05002000},
    {0x05030000, "CFuncKeysNatural", 0x05002000},
    {0x05008000, "CFuncKeysCmd", 0x05002000},
    {0x05003000, "CFuncKeysTrans", 0x05002000},
    {0x05004000, "CFuncKeysTransQuat", 0x05003000},
    {0x0500A000, "CFuncKeysPath", 0x05004000},
    {0x05012000, "CFuncKeysVisual", 0x05002000},
    {0x05013000, "CFuncKeysSound", 0x05002000},
    {0x05005000, "CFuncSkel", 0x01001000},
    {0x05006000, "CFuncKeysSkel", 0x05002000},
    {0x05007000, "CFuncSkelValues", 0x01001000},
    {0x0502C000, "CFuncManagerCharacter", 0x05010000},
    {0x0502D000, "CFuncManagerCharacterAdv", 0x0502C000},
    {0x0502E000, "CFuncGroup", 0x01001000},
    {0x0502F000, "CFuncGroupElem", 0x01001000},
    {0x09006000, "CPlugVisual", 0x0902B000},
    {0x0501B000, "CFuncVisual", 0x0500B000},
    {0x0501D000, "CFuncVisualShiver", 0x0501B000},
    {0x0502B000, "CFuncVisualBlendShapeSequence", 0x0501B000},
    {0x0501E000, "CFuncTreeRotate", 0x0501C000},
    {0x0501F000, "CFuncTreeBend", 0x0501C000},
    {0x05032000, "CFuncTreeElevator", 0x0501C000},
    {0x05031000, "CFuncTreeSubVisualSequence", 0x0501C000},
    {0x0902C000, "CPlugVisual3D", 0x09006000},
    {0x0906A000, "CPlugVisualIndexed", 0x0902C000},
    {0x0901E000, "CPlugVisualIndexedTriangles", 0x0906A000},
    {0x0902A000, "CPlugVisualIndexedStrip", 0x0906A000},
    {0x09010000, "CPlugVisualSprite", 0x0902C000},
    {0x09028000, "CPlugVisualTriangles", 0x0902C000},
    {0x09027000, "CPlugVisualQuads", 0x0902C000},
    {0x09018000, "CPlugVisualBoxQuads", 0x09027000},
    {0x09016000, "CPlugVisualStrip", 0x0902C000},
    {0x09013000, "CPlugVisualLines", 0x0902C000},
    {0x09017000, "CPlugVisualVertexs", 0x0902C000},
    {0x09009000, "CPlugVisualIndexedLines", 0x0906A000},
    {0x0903E000, "CPlugBlendShapes", 0x0902B000},
    {0x0904F000, "CPlugTree", 0x0902B000},
    {0x0903B000, "CPlugVisualGrid", 0x0902C000},
    {0x09029000, "CPlugVisualHeightField", 0x0903B000},
    {0x0903C000, "CPlugVisualPath", 0x0903B000},
    {0x0906B000, "CPlugTreeFrustrum", 0x0904F000},
    {0x09015000, "CPlugTreeVisualMip", 0x0904F000},
    {0x09062000, "CPlugTreeLight", 0x0904F000},
    {0x0903D000, "CPlugTreeGrass", 0x0904F000},
    {0x09051000, "CPlugTreeGenerator", 0x0902B000},
    {0x0501C000, "CFuncTree", 0x0500B000},
    {0x05018000, "CFuncLight", 0x0500B000},
    {0x08001000, "CMotion", 0x01001000},
    {0x08028000, "CMotions", 0x08001000},
    {0x08034000, "CMotionPlayer", 0x08001000},
    {0x08033000, "CMotionTrack", 0x01093000},
    {0x08044000, "CMotionTeamManager", 0x08033000},
    {0x08045000, "CMotionTeamAction", 0x08033000},
    {0x08043000, "CMotionTeamActionInfo", 0x08033000},
    {0x08029000, "CMotionCmdBase", 0x01005000},
    {0x0802B000, "CMotionShader", 0x08033000},
    {0x08038000, "CMotionLight", 0x08033000},
    {0x08040000, "CMotionTrackVisual", 0x08033000},
    {0x08042000, "CMotionTrackTree", 0x08033000},
    {0x08041000, "CMotionTrackMobilPitchin", 0x08033000},
    {0x08039000, "CMotionTrackMobilMove", 0x08033000},
    {0x08035000, "CMotionTrackMobilRotate", 0x08033000},
    {0x0804A000, "CMotionTrackMobilScale", 0x08033000},
    {0x08030000, "CMotionPath", 0x08033000},
    {0x08036000, "CMotionSkelSimple", 0x08033000},
    {0x08037000, "CMotionSkel", 0x08036000},
    {0x08049000, "CMotionBone", 0x01001000},
    {0x08046000, "CMotionManagerCharacter", 0x08001000},
    {0x08047000, "CMotionManagerCharacterAdv", 0x08046000},
    {0x08048000, "CMotionGroupPlayers", 0x08001000},
    {0x08031000, "CMotionPlay", 0x08033000},
    {0x08032000, "CMotionPlayCmd", 0x08031000},
    {0x0802E000, "CMotionPlaySound", 0x08031000},
    {0x0802F000, "CMotionPlaySoundMobil", 0x0802E000},
    {0x0900C000, "CPlugSurface", 0x0902B000},
    {0x0900F000, "CPlugSurfaceGeom", 0x0900C000},
    {0x0900D000, "CPlugSurfaceCrystal", 0x0900C000},
    {0x0900B000, "CPlugVisualSphere", 0x0901E000},
    {0x09005000, "CPlugSolid", 0x0902B000},
    {0x09048000, "CPlugParticles", 0x09005000},
    {0x09044000, "CPlugSurfaceParticles", 0x0900C000},
    {0x09049000, "CPlugTreeGenClouds", 0x09051000},
    {0x09003000, "CPlugCrystal", 0x09051000},
    {0x09019000, "CPlugTreeCrystal", 0x0904F000},
    {0x09001000, "CPlugAudio", 0x0902B000},
    {0x0901A000, "CPlugSound", 0x09001000},
    {0x0901B000, "CPlugSoundMood", 0x09001000},
    {0x09037000, "CPlugMusicType", 0x09001000},
    {0x0901C000, "CPlugMusic", 0x09037000},
    {0x0901D000, "CPlugInteractiveMusic", 0x09037000},
    {0x09055000, "CPlugMusicScheme", 0x0902B000},
    {0x09057000, "CPlugAudioFx", 0x0902B000},
    {0x09058000, "CPlugAudioFxChorus", 0x09057000},
    {0x09059000, "CPlugAudioFxCompressor", 0x09057000},
    {0x0905A000, "CPlugAudioFxDistortion", 0x09057000},
    {0x0905B000, "CPlugAudioFxEcho", 0x09057000},
    {0x0905C000, "CPlugAudioFxFlanger", 0x09057000},
    {0x0905D000, "CPlugAudioFxGargle", 0x09057000},
    {0x0905E000, "CPlugAudioFxParamEq", 0x09057000},
    {0x0905F000, "CPlugAudioFxReverb", 0x09057000},
    {0x09060000, "CPlugAudioFxWavesReverb", 0x09057000},
    {0x09030000, "CPlugFileSnd", 0x09020000},
    {0x09031000, "CPlugFileWav", 0x09030000},
    {0x09034000, "CPlugFileMusic", 0x09020000},
    {0x09035000, "CPlugFileMidi", 0x09034000},
    {0x09036000, "CPlugFileMp3", 0x09034000},
    {0x09038000, "CPlugFileStyle", 0x09034000},
    {0x09039000, "CPlugFileChordMap", 0x09034000},
    {0x0902D000, "CPlugFileSegment", 0x09034000},
    {0x0903A000, "CPlugFileTemplate", 0x09034000},
    {0x09056000, "CPlugFileAudioScript", 0x09034000},
    {0x0904A000, "CPlugVisual2D", 0x09006000},
    {0x0904B000, "CPlugVisualQuads2D", 0x0904A000},
    {0x09014000, "CPlugVisualLines2D", 0x0904A000},
    {0x0900E000, "CPlugVisualIndexedTriangles2D", 0x0904A000},
    {0x0904C000, "CPlugVisualTextQuaded", 0x0904B000},
    {0x0904D000, "CPlugFont", 0x0902B000},
    {0x0904E000, "CPlugFontBitmap", 0x0904D000},
    {0x03009000, "CGameMenu", 0x01001000},
    {0x0300A000, "CGameMenuLayer", 0x07004000},
    {0x0300B000, "CGameMenuFrame", 0x07002000},
    {0x03060000, "CGalevin", 0x03005000},
    {0x03061000, "CGalevinControlPlayer", 0x03013000},
    {0x03062000, "CGalevinRace", 0x03038000},
    {0x03063000, "CGalevinCheckPoint", 0x03028000},
    {0x03064000, "CGalevinBonus", 0x0302A000},
    {0x21026000, "COrqMenuChat", 0x2101B000},
    {0x0A090000, "CSceneToyTrain", 0x0A012000},
    {0x0A06E000, "CSceneToySubway", 0x0A012000},
    {0x0A071000, "CSceneToyLeash", 0x0A012000},
    {0x0A062000, "CSceneTrafficGraph", 0x01001000},
    {0x0A063000, "CSceneTrafficPath", 0x01001000},
    {0x0A068000, "CSceneMobilTraffic", 0x0A011000},
    {0x09053000, "CPlugBuildingPattern", 0x0902B000},
    {0x09054000, "CPlugBuildingKit", 0x0902B000},
    {0x09061000, "CPlugTreeBuilding", 0x0904F000},
    {0x03015000, "CGamePlayerCharacter", 0x03002000},
    {0x03014000, "CGameCPCharacterInput", 0x03013000},
    {0x0304A000, "CGameStory", 0x03038000},
    {0x0304D000, "COldGamePlayerAdventure", 0x03002000},
    {0x0304B000, "CGameAdventureControlPlayer", 0x03013000},
    {0x0304C000, "CGameAdventureControlPlayerVorkadel", 0x03011000},
    {0x21025000, "COrqMenuServerList", 0x2101B000},
    {0x21024000, "COrqMenuPlayerList", 0x2101B000},
    {0x21009000, "COrqUITextDisplay", 0x0A012000},
    {0x2101A000, "COrqUITimer", 0x0A012000},
    {0x03006000, "CGameEditor", 0x03001000},
    {0x0300C000, "CGameVorkadel", 0x03005000},
    {0x0300D000, "CGameVorkadelStage", 0x03038000},
    {0x03010000, "CGameVorkadelCPInput", 0x03013000},
    {0x03023000, "CGameVorkadelPlayer", 0x03002000},
    {0x03024000, "CGameVorkadelCPIA", 0x03011000},
    {0x03065000, "CNetFormGalevinAdmin", 0x12001000},
    {0x03066000, "CNetFormGalevinGameState", 0x12004000},
    {0x03049000, "COldGameAdventure", 0x03005000},
};
} // namespace

// Static initialisers survive linking: every class of the foundation engine's
// table that this build carries is found under its id and name (none of
// these files is referenced by the test), and the whole tree hangs below
// CMwNod.
TEST(ClassRegistry, EveryLinkedClassIsRegisteredAndBelowCMwNod)
{
    // Counts the factory entries actually checked, so the total can be compared with the expected
    // number once the skipped names are left out.
    u32 expected = 0;
    // Walks the foundation engine's factory table by index; every entry that is not skipped must
    // have a matching registry record.
    for (u32 i = 0; i < CMwFoundationEngine::GetFactoryCount(); ++i)
    {
        const CMwFoundationEngine::SFactoryEntry& entry = CMwFoundationEngine::GetFactoryTable()[i];
        // Names in s_NotRegisteredHere are skipped before counting, so they neither need a record
        // nor add to the expected total.
        if (s_NotRegisteredHere.count(entry.m_Name))
            continue;
        ++expected;
        // The lookup goes by id only; the name and id checks that follow make sure the record and
        // the factory entry agree.
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(entry.m_ClassId);
        // ASSERT stops at the first missing record, because the checks after it would dereference
        // a null pointer.
        ASSERT_NE(info, nullptr) << entry.m_Name;
        EXPECT_STREQ(info->GetName(), entry.m_Name);
        EXPECT_EQ(info->GetClassId(), entry.m_ClassId);
        // 0x01001000 is CMwNod's class id: its only member sits at place 0 with that id, and a
        // member id is the class id plus its place.
        EXPECT_TRUE(info->IsKindOf(0x01001000)) << entry.m_Name;
    }
    // With three names in the skip set, 150 − 3 = 147 entries must be checked; a new factory
    // entry, or a name added to the set that is not in the table, changes the count and fails this
    // check.
    EXPECT_EQ(expected, 150u - static_cast<u32>(s_NotRegisteredHere.size()));
    // Classes of other modules have no factory table here, so they are checked against the fixed
    // list instead.
    for (const SExpectedClass& c : s_OtherClasses)
    {
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(c.m_ClassId);
        ASSERT_NE(info, nullptr) << c.m_Name;
        EXPECT_STREQ(info->GetName(), c.m_Name);
        // A null parent would mean the record is a root or an orphan; ASSERT stops before it is
        // dereferenced.
        ASSERT_NE(info->GetParent(), nullptr);
        EXPECT_EQ(info->GetParent()->GetClassId(), c.m_ParentId) << c.m_Name;
    }

    // Counts every record on the global registration list, to compare with the root's descendant
    // total.
    u32 registered = 0;
    // The list is singly linked from s_ListHead through GetNext and ends at null.
    for (const CMwClassInfo* info = CMwClassRegistry::s_ListHead; info; info = info->GetNext())
    {
        ++registered;
        EXPECT_TRUE(info->IsKindOf(0x01001000)) << info->GetName();
        // Find must return this very record; this also fails if two records on the list share an
        // id, since only one of them can be filed under it.
        EXPECT_EQ(CMwClassRegistry::Global().Find(info->GetClassId()), info) << info->GetName();
    }
    // The root must be CMwNod's own record, not merely some record without a parent.
    EXPECT_EQ(CMwClassRegistry::Global().GetRoot(), &CMwNod::s_MwClassInfo);
    // Every listed record except the root must lie below it: 300 listed records must give the root
    // a descendant total of 299, and an orphan or a second tree would leave the total short.
    EXPECT_EQ(CMwNod::s_MwClassInfo.GetDescendantTotal(), registered - 1);
}

// A member id is its class id plus its place in the class's table: member
// paths, files and scripts name members by id, and an id reaches the table
// entry at that place. Every linked class's table agrees with its ids.
TEST(ClassRegistry, EveryMemberSitsAtItsIdsPlace)
{
    // Walks every registered record; a class with no members skips the inner loop.
    for (const CMwClassInfo* info = CMwClassRegistry::s_ListHead; info; info = info->GetNext())
        for (u32 i = 0; i < info->GetMemberCount(); ++i)
        {
            // The table is an array of pointers indexed by place, from 0 to GetMemberCount() − 1.
            const CMwMemberInfo* member = info->GetMemberTable()[i];
            // A null slot would break lookup by id; ASSERT stops before its fields are read.
            ASSERT_NE(member, nullptr) << info->GetName() << " " << i;
            // For CMwNod, with class id 0x01001000, the member at place 0 must have id 0x01001000,
            // and a member at place 2 would need 0x01001002.
            EXPECT_EQ(member->m_MemberId, info->GetClassId() + i) << info->GetName() << " " << member->m_Name;
        }
}

// Checks the links the pass builds on one known pair of records, the descendant totals on every
// record, CMwNod's own member table after binding, and that running InitAll a second time adds no
// children.
TEST(ClassRegistry, PassLinksChildrenAndTotals)
{
    // CMwParamInteger has exactly one child, CMwParamIntegerRange, which has none.
    const CMwClassInfo* integer = CMwClassInfo::FromClassId(0x0100E000);
    // A missing record would make the calls that follow dereference null.
    ASSERT_NE(integer, nullptr);
    // Exactly one child is required, so a new subclass of CMwParamInteger would have to change
    // these numbers.
    ASSERT_EQ(integer->GetChildCount(), 1u);
    EXPECT_EQ(integer->GetChild(0)->GetClassId(), 0x0100F000u);
    // A total counts all descendants, not only children: one child that has none of its own gives
    // 1.
    EXPECT_EQ(integer->GetDescendantTotal(), 1u);
    EXPECT_EQ(integer->GetChild(0)->GetDescendantTotal(), 0u);

    // Every record's total is its children plus their totals.
    for (const CMwClassInfo* info = CMwClassRegistry::s_ListHead; info; info = info->GetNext())
    {
        // The expected total starts at the number of direct children and adds each child's own
        // total: two children holding 3 and 0 descendants give 2 + 3 + 0 = 5.
        u32 total = info->GetChildCount();
        for (u32 i = 0; i < info->GetChildCount(); ++i)
        {
            // Each child must point back to this record as its parent, so the downward and upward
            // links agree.
            EXPECT_EQ(info->GetChild(i)->GetParent(), info);
            total += info->GetChild(i)->GetDescendantTotal();
        }
        EXPECT_EQ(info->GetDescendantTotal(), total) << info->GetName();
    }

    // CMwNod's member table ({IdName}) is attached by the pass and bound.
    ASSERT_EQ(CMwNod::s_MwClassInfo.GetMemberCount(), 1u);
    // The single entry of CMwNod's table is read directly, so every field set by its declaration
    // and by the pass can be checked.
    const CMwMemberInfo* idName = CMwNod::s_MwClassInfo.GetMemberTable()[0];
    EXPECT_EQ(idName->m_MemberId, 0x01001000u);
    // Type code and flags are compared as raw numbers, exactly as declared.
    EXPECT_EQ(idName->m_TypeCode, 41u);
    EXPECT_EQ(idName->m_Flags, 0x11u);
    EXPECT_STREQ(idName->m_Label, "Id Name");
    EXPECT_STREQ(idName->m_FieldName, "m_IdName");
    // Comparing with MwParamFromTypeCode(41) ties the bound parameter to the type code rather than
    // to a fixed object; an entry the pass never bound would fail here.
    EXPECT_EQ(idName->m_Param, MwParamFromTypeCode(41));
    // Lookup by member id must reach the same table entry, not a copy.
    EXPECT_EQ(CMwMemberInfo::FromMemberId(0x01001000), idName);

    // A second pass changes nothing.
    const u32 children = CMwNod::s_MwClassInfo.GetChildCount();
    // A second pass must not append the children again; the child count taken before it is the
    // reference.
    CMwClassInfo::InitAll();
    EXPECT_EQ(CMwNod::s_MwClassInfo.GetChildCount(), children);
}

TEST(ClassRegistry, StringConcatIsFiledUnderEngineZero)
{
    // Engine 0's class table is reached by engine number, the top byte of a class id.
    const CMwEngineClassTable* table = GetEngineClassTable(0);
    ASSERT_NE(table, nullptr);
    // The table must have more than 0x105 slots before slot 0x105 is read.
    ASSERT_GT(table->m_Classes.GetCount(), 0x105u);
    // Slot 0x105 is the class number taken from bits 12 to 23 of the id 0x00105100, while the top
    // byte, 0, picks the engine.
    const CMwClassInfo* info = table->m_Classes[0x105];
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "CMwCmdExpStringConcat");
    EXPECT_EQ(info->GetClassId(), 0x00105100u);
    // FromClassId must reach the same record through the same table.
    EXPECT_EQ(CMwClassInfo::FromClassId(0x00105100), info);
    // The tables are sized exactly to the largest class number in use.
    EXPECT_EQ(table->m_Classes.GetCount(), 0x106u);
}

// Kind tests on registered ids, the refusal of an unregistered id, and the choice among several
// candidate ancestors.
TEST(ClassRegistry, KindTestsAndNearestKind)
{
    EXPECT_TRUE(IsClassKindOf(0x0100F000, 0x0100E000)); // integer range is an integer
    EXPECT_TRUE(IsClassKindOf(0x0100F000, 0x01001000));
    // A class counts as a kind of itself.
    EXPECT_TRUE(IsClassKindOf(0x01003000, 0x01003000));
    // The relation runs upward only: a parent is not a kind of its child.
    EXPECT_FALSE(IsClassKindOf(0x0100E000, 0x0100F000));
    // CMwNod's id, the root of the tree, is a kind of no other class.
    EXPECT_FALSE(IsClassKindOf(0x01001000, 0x01003000));
    EXPECT_FALSE(IsClassKindOf(0x14001000, 0x01001000)); // a not registered

    const CMwClassInfo* range = CMwClassInfo::FromClassId(0x0100F000);
    // Every match counts, but the nearest ancestor decides: index 2, the direct parent, wins
    // although index 0, the root id, also matches.
    const u32 list[] = {0x01001000, 0x01006000, 0x0100E000};
    EXPECT_EQ(CMwClassInfo::FindKindIndex(range, 3, list), 2); // nearest ancestor wins
    const u32 others[] = {0x01003000, 0x01022000};
    // None of these ids is an ancestor of the range class, so the result is −1 rather than an
    // index.
    EXPECT_EQ(CMwClassInfo::FindKindIndex(range, 2, others), -1);

    // A plain engine object tests its own class against the same list.
    CMwEngine engine;
    // A result of 0 means the root id is the nearest match, so neither of the other two ids lies
    // on the engine class's chain of ancestors.
    EXPECT_EQ(engine.FindKindIndex(3, list), 0);
}

// Creation by class id for a concrete class, an abstract one and an unregistered one, and which of
// the failures writes to the log.
TEST(ClassRegistry, NewNodFromClassId)
{
    // The result is a raw pointer; no reference is taken on it.
    CMwNod* nod = NewNodFromClassId(0x01022000);
    ASSERT_NE(nod, nullptr);
    EXPECT_EQ(nod->GetClassId(), 0x01022000u);
    // A zero count means nothing holds the node, so it is freed with delete directly.
    EXPECT_EQ(nod->GetRefCount(), 0u);
    delete nod;

    // Clearing the collector makes any text seen next come only from the calls that follow.
    GetLog().GetCollector().Reset();
    EXPECT_EQ(NewNodFromClassId(0x01052000), nullptr); // abstract: CMwCmdScript
    EXPECT_EQ(CollectorText(), "");                    // found, so nothing is logged
    // An id from an engine with no registered classes fails the lookup itself, so this time a miss
    // line is written.
    EXPECT_EQ(NewNodFromClassId(0x14001000), nullptr);
    // Only non-emptiness is checked here; the exact wording is checked in the miss-line cases.
    EXPECT_NE(CollectorText(), "");
}

// The miss line, in the log and again in the log file only.
TEST(ClassRegistry, LookupMissIsLoggedTwice)
{
    // An id to look up and the exact line, ending in "\r\n", that its miss must produce.
    struct SCase
    {
        u32 m_ClassId;
        const char* m_Line;
    };
    // The numbers in the text come from the id: 0x14001000 has engine 0x14 = 20 and class number
    // 0x001 = 1; 0xC8123000 has engine 200 and class 0x123 = 291; class 0xFFF = 4095 is printed
    // with a space as thousands separator. The last case uses engine 1, which has registered
    // classes, with a class number not among them.
    const SCase cases[] = {
        {0x14001000, "Trying to use a class (1) from engine 20, which is not available in this exe.\r\n"},
        {0x14FFF000, "Trying to use a class (4 095) from engine 20, which is not available in this exe.\r\n"},
        {0xC8123000, "Trying to use a class (291) from engine 200, which is not available in this exe.\r\n"},
        {0x01FFF000, "Trying to use a class (4 095) from engine 1, which is not available in this exe.\r\n"},
    };
    // The same temporary path is reused by every case and removed at the end.
    const std::string path = TestTempPath("class_registry_log.txt");
    for (const SCase& c : cases)
    {
        // The file is opened again for each case; since it must hold exactly one line afterwards,
        // each open must start it empty rather than append.
        ASSERT_TRUE(OpenLogFile(path.c_str(), false));
        // Resetting after the open keeps anything the open itself logs out of the comparison.
        GetLog().GetCollector().Reset();
        // The failed lookup returns null and writes the miss line.
        EXPECT_EQ(CMwClassInfo::FromClassId(c.m_ClassId), nullptr);
        // The in-memory collector receives the line exactly once.
        EXPECT_EQ(CollectorText(), c.m_Line);
        // The file is closed before it is read back.
        CloseLogFile();
        // Echo counter at 0: only the explicit file write reaches the file.
        EXPECT_EQ(ReadFile(path), c.m_Line);
    }
    // The result of std::remove is not checked, so a file that is already gone raises no failure.
    std::remove(path.c_str());
}

// A private registry over a private record list: orphans, replacement,
// exact table sizes and the pass's order.
TEST(ClassRegistry, PrivatePassOverOwnRecords)
{
    // Each Register puts its record in front of head, so the last one registered, the orphan, ends
    // up first on the private list.
    CMwClassInfo* head = nullptr;
    CMwClassInfo root, a, b, c, replaced, orphan, missingParent;
    // Engine byte 0x50 and class number 1 put Root in table 0x50 at slot 1.
    root.Register(0x50001000, nullptr, "Root", nullptr, head);
    a.Register(0x50002000, &root, "A", nullptr, head);
    b.Register(0x50003000, &a, "B", nullptr, head);
    // C sits in engine 0x51 at class number 0x010, which makes that engine's table 0x11 slots
    // long.
    c.Register(0x51010000, &root, "C", nullptr, head);
    // Both this record and the one after it use 0x50004000, so the filing order decides which one
    // Find returns.
    replaced.Register(0x50004000, &root, "Old", nullptr, head);
    CMwClassInfo replacement;
    replacement.Register(0x50004000, &root, "New", nullptr, head);
    // missingParent is never registered, so it is not on the list and gets no table slot.
    orphan.Register(0x50005000, &missingParent, "Orphan", nullptr, head); // parent never registered

    // The member id equals A's class id plus place 0, matching the rule checked on the global
    // registry.
    CMwMemberInfo member = MwMemberValue(EMwType_Real, 0x50002000, "Real", MW_NO_FIELD, "Real", 0x11);
    CMwMemberInfo* const members[] = {&member};
    // The table is attached before Build, which binds the parameters of attached members from
    // their types.
    a.SetMemberTable(members, 1);

    CMwClassRegistry registry;
    // Build takes only the head; everything it files and links comes from walking that list.
    registry.Build(head);

    // The table count is the largest engine number plus one: engines 0x50 and 0x51 give 0x52.
    EXPECT_EQ(registry.GetEngineTableCount(), 0x52u);
    ASSERT_NE(registry.GetEngineClassTable(0x50), nullptr);
    // Engine 0x50 uses class numbers 1 to 5, so its table has 6 slots, slot 0 included.
    EXPECT_EQ(registry.GetEngineClassTable(0x50)->m_Classes.GetCount(), 6u);
    EXPECT_EQ(registry.GetEngineClassTable(0x51)->m_Classes.GetCount(), 0x11u);
    // An engine number below the largest that has no records gets no table.
    EXPECT_EQ(registry.GetEngineClassTable(0x4F), nullptr);
    // Records are filed from the list head (the last registered) on: a record
    // met later in that walk replaces one with the same id.
    EXPECT_EQ(registry.Find(0x50004000), &replaced);
    // Slot 5 exists in engine 0x51's table, which runs to 0x10, but nothing was filed there, so
    // the lookup gives null.
    EXPECT_EQ(registry.Find(0x51005000), nullptr);

    // The head is the orphan, so the root (the head's last ancestor) is the
    // unregistered parent, which takes no children.
    EXPECT_EQ(orphan.GetParent(), &missingParent);
    // The orphan keeps its parent pointer, but the unregistered parent is never given children.
    EXPECT_EQ(missingParent.GetChildCount(), 0u);
    // The root is found by climbing parents from the list head: the orphan leads to missingParent,
    // which has no parent and so becomes the root, although the real tree hangs below Root.
    EXPECT_EQ(registry.GetRoot(), &missingParent);

    // B is A's only child, and B has none.
    EXPECT_EQ(a.GetChildCount(), 1u);
    EXPECT_EQ(b.GetChildCount(), 0u);
    // Root's children in list order (from the head): both records with the
    // same id are children, though only one is filed.
    ASSERT_EQ(root.GetChildCount(), 4u);
    // The walk from the head meets orphan, replacement, replaced, C, B, A and Root in that order;
    // Root's children are appended as met, giving replacement, replaced, C, A.
    EXPECT_EQ(root.GetChild(0), &replacement);
    EXPECT_EQ(root.GetChild(1), &replaced);
    EXPECT_EQ(root.GetChild(2), &c);
    EXPECT_EQ(root.GetChild(3), &a);

    // Build bound the member attached to A, as the global pass binds CMwNod's table.
    EXPECT_EQ(member.m_Param, MwParamFromTypeCode(EMwType_Real));
}

// One viewer node is built per class record, mirroring the order of children, and the viewer's two
// members read the viewed record.
TEST(ClassInfoViewer, MirrorsTheClassTree)
{
    CMwNodRef<CMwClassInfoViewer> viewer(new CMwClassInfoViewer);
    // Building from CMwNod's record makes the viewer tree cover the whole registry.
    viewer->Build(&CMwNod::s_MwClassInfo);
    EXPECT_EQ(viewer->GetChildCount(), CMwNod::s_MwClassInfo.GetChildCount());

    // Viewers in the whole tree = descendant total + 1.
    u32 total = 0;
    // Held in std::function so the lambda can call itself through the captured name; a plain
    // lambda cannot refer to itself.
    std::function<void(const CMwClassInfoViewer*)> count = [&](const CMwClassInfoViewer* v)
    {
        // Counts this viewer, then recurses into each of its children.
        ++total;
        for (u32 i = 0; i < v->GetChildCount(); ++i)
        {
            // Child i of a viewer must view child i of the viewed record, so order as well as
            // shape is mirrored.
            EXPECT_EQ(v->GetChild(i)->GetViewed(), v->GetViewed()->GetChild(i));
            count(v->GetChild(i));
        }
    };
    count(viewer.Get());
    // One viewer per descendant, plus the one for the root itself.
    EXPECT_EQ(total, CMwNod::s_MwClassInfo.GetDescendantTotal() + 1);

    // Its two members read the viewed record through the dispatch.
    CMwNodRef<CMwClassInfoViewer> integer(new CMwClassInfoViewer);
    // The integer record has exactly one descendant, which the second member reports.
    integer->Build(CMwClassInfo::FromClassId(0x0100E000));
    CMwMemberPath path;
    CMwValueHolder out;
    // The path names one member by id; ParamGet answers through the member dispatch.
    path.SetFromMemberIds({0x01022000});
    // A return of 0 marks success; out.m_Value then points at the value read.
    ASSERT_EQ(integer->ParamGet(&path, &out), 0u);
    // The first member gives the viewed record's class id.
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 0x0100E000u);
    path.SetFromMemberIds({0x01022001});
    ASSERT_EQ(integer->ParamGet(&path, &out), 0u);
    // The second gives its descendant total, 1 for CMwParamInteger.
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 1u);
    // The member's own record is found by id so that its label can be checked.
    const CMwMemberInfo* total2 = CMwMemberInfo::FromMemberId(0x01022001);
    ASSERT_NE(total2, nullptr);
    EXPECT_STREQ(total2->m_Label, "Total Childs");
    // The count includes inherited members: three, against the viewer's own two, because CMwNod
    // contributes its one.
    EXPECT_EQ(integer->GetMemberCount(), 3u);
    // Place 2 in the combined list holds the viewer's second own member, after the inherited one
    // at place 0.
    EXPECT_EQ(integer->GetMemberId(2), 0x01022001u);
}
