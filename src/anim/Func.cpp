/*
 * Registers CFunc as an abstract class under CMwNod; its constructor and destructor do nothing.
 */
#include "anim/Func.h"

MW_REGISTER_ABSTRACT(CFunc, CMwNod)

CFunc::CFunc() = default;

CFunc::~CFunc() = default;
