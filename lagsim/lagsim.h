// SPDX-License-Identifier: BSD-3-Clause
// lagsim: simulation of a single-input plant x' = A x + B u whose input acts
// after a time delay, and the dense matrix kernel it is built on.
//
//   lagsim/library.h     matrix kernel, factorisations, discretisation,
//                        response driver with a Runge-Kutta remainder step
//   lagsim/simulation.h  stepped propagation, grid merge, entry point
#pragma once

#include "lagsim/library.h"
#include "lagsim/simulation.h"
