// Shared between the budget and the jobs of this library.
#pragma once

#include "par.h"

// Takes threads from the budget for a claim and returns the count granted (1 or more).
int par_grant_threads(int max_threads, PUT_THREAD_POLICY policy);
// Gives back the threads of a claim.
void par_release_threads(int granted);
