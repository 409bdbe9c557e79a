/*
 * Defaulted construction and destruction; all behaviour comes from CSceneToy.
 */
#include "scene/SceneToyHelper.h"

CSceneToyHelper::CSceneToyHelper() = default;

CSceneToyHelper::~CSceneToyHelper() = default;
