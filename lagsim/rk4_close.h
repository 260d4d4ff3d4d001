// SPDX-License-Identifier: BSD-3-Clause
// The close of a classical Runge-Kutta step, shared by the discretisation
// routines and the response driver. Internal to the module.
#pragma once

#include "ltisim/lagsim_routines.h"

namespace ltisim::lag {

// Over a rows x cols state y with slopes K1..K4 (each already times the step,
// or with f = step / 2 to be doubled here): K2 and K3 are doubled in place,
// d <- K1 + K2 + K3 + K4 in that order, d <- d * (f / 6.0), y <- y + d. f is
// the stage factor after its doubling, so f / 6.0 is step / 6.0 formed as a
// quotient.
inline void rk4_close(double *y, double *d, const double *K1, double *K2, double *K3,
                      const double *K4, int rows, int cols, double f)
{
    matscalprod(K2, K2, rows, cols, 2.0);
    matscalprod(K3, K3, rows, cols, 2.0);
    matcopy(d, K1, rows, cols);
    matsum(d, d, K2, rows, cols);
    matsum(d, d, K3, rows, cols);
    matsum(d, d, K4, rows, cols);
    matscalprod(d, d, rows, cols, f / 6.0);
    matsum(y, y, d, rows, cols);
}

}  // namespace ltisim::lag
