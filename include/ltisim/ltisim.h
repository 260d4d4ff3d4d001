// SPDX-License-Identifier: BSD-3-Clause
// Everything of ltisim's C++ face (link ltisim::ltisim):
//   ltisim/lagsim.h   lagsim and lagsim_recurrence
//   ltisim/odesim.h   odesim
//   ltisim/zohpair.h  the exact zero-order-hold pair lagsim takes
//   ltisim/lagstep.h  a base step that divides lagsim's grid, with its pair
//   ltisim/matrix.h, ltisim/error.h, ltisim/options.h   what they take and give
//   ltisim/version.h  LTISIM_VERSION
#pragma once

#include "ltisim/error.h"
#include "ltisim/lagsim.h"
#include "ltisim/lagstep.h"
#include "ltisim/matrix.h"
#include "ltisim/odesim.h"
#include "ltisim/options.h"
#include "ltisim/version.h"
#include "ltisim/zohpair.h"
