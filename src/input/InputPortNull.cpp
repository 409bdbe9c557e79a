/*
 * A port whose Update does nothing, so no device samples enter its history.
 */
#include "input/InputPortNull.h"

MW_REGISTER_ABSTRACT(CInputPortNull, CInputPort)

CInputPortNull::CInputPortNull() = default;
CInputPortNull::~CInputPortNull() = default;

void CInputPortNull::Update() {}
