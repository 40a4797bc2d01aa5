#pragma once
// The run an administrator's start was handed work by: the install dialog alone, the action
// from the step the plain run could not do on, then the end.
#include "actions/hand_over.h"

void StartHandedOverWork(const HandOver& handOver);
