/*
 * The empty trace hook that marks a slot as idle.
 */
#include "frame/trace.h"

void Dbg_NoTrace() {}
