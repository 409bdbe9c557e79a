/*
 * Registers CNodSystem as a class under its base and gives it an Update that does nothing.
 */
#include "system/NodSystem.h"

MW_REGISTER_CLASS(CNodSystem, CMwNod)

CNodSystem::CNodSystem() = default;

CNodSystem::~CNodSystem() = default;

void CNodSystem::Update() {}
