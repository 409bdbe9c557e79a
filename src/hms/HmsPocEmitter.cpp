/*
 * Registers the emitter class under the point object and gives it default construction and
 * destruction.
 */
#include "hms/HmsPocEmitter.h"

MW_REGISTER_CLASS(CHmsPocEmitter, CHmsPoc)

CHmsPocEmitter::CHmsPocEmitter() = default;

CHmsPocEmitter::~CHmsPocEmitter() = default;
