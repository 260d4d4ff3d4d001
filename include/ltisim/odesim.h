// SPDX-License-Identifier: BSD-3-Clause
// odesim from C++: x' = A x + B u, y = C x + D u for any numbers of states,
// inputs and outputs, one classical Runge-Kutta step per sampling interval,
// the input held (zoh) or linearly interpolated (foh); checked as the
// plug-in checks it and computed to the same bits. Needs no host: link
// ltisim::odesim_core.
//
//     const ltisim::Matrix A(1, 1, {0.0}), B(1, 1, {1.0}), C(1, 1, {1.0}), D(1, 1, {0.0});
//     const ltisim::Matrix u(5, 1, {0, 0.5, 1, 1.5, 2});
//     const std::vector<double> t{0, 0.5, 1, 1.5, 2}, x0{0.0};
//     ltisim::OdesimResult r = ltisim::odesim(A, B, C, D, u, t, x0, ltisim::Hold::foh);
//     // r.y: 0 0.125 0.5 1.125 2
//
// Shapes as the plug-in takes them: A n x n, B n x m, C p x n, D p x m, u
// L x m (row k the input at t[k]), t L values, x0 n values. A bad call throws
// ltisim::Error with the plug-in's identifier and message ("Wrong
// state-space representation." and the rest). Calls share nothing: any
// number may run at once on different threads.
#pragma once

#include <span>

#include "ltisim/error.h"
#include "ltisim/matrix.h"
#include "ltisim/options.h"

namespace ltisim {

enum class Hold { zoh, foh };

struct OdesimResult {
    Matrix y;  // L x p: row k the output at t[k]
    Matrix x;  // L x n: row k the state at t[k] (row 0 x0); empty unless asked for
};

// y = odesim(A, B, C, D, u, t, x0, method), and [y, x] with states = true.
OdesimResult odesim(MatrixView A, MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                    std::span<const double> t, std::span<const double> x0, Hold hold = Hold::zoh,
                    bool states = false, const Options &options = {});

// The same into the caller's memory: y L * p doubles (column-major L x p),
// x L * n doubles or empty (then not computed). Spans of another size:
// ltisim::Error "odesim:outputs".
void odesim(std::span<double> y, std::span<double> x, MatrixView A, MatrixView B, MatrixView C,
            MatrixView D, MatrixView u, std::span<const double> t, std::span<const double> x0,
            Hold hold = Hold::zoh, const Options &options = {});

}  // namespace ltisim
