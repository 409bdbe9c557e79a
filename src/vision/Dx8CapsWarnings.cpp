/*
 * Defines the two static warning texts that Clear empties together.
 */
#include "vision/Dx8CapsWarnings.h"

CFastString Dx8CapsWarnings::s_OperationText;
CFastString Dx8CapsWarnings::s_StateText;
