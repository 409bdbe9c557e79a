/*
 * Registers the abstract emitter class under CScenePoc, with default construction and destruction.
 */
#include "scene/ScenePocEmitter.h"

MW_REGISTER_ABSTRACT(CScenePocEmitter, CScenePoc)

CScenePocEmitter::CScenePocEmitter() = default;

CScenePocEmitter::~CScenePocEmitter() = default;
