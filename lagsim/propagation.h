// SPDX-License-Identifier: BSD-3-Clause
// The plan object of lagsim: how one simulation crosses its grid, planned in
// one pass before anything runs, then run from one block of memory.
//
//     Propagation sim(plant, grid, h, stop);     // nothing taken yet
//     block = memory of sim.plan_bytes();          // with a bound checked first
//     sim.plan(block);                             // one paced pass over the grid
//     ... sim.steps(): the counts, for the step limit and the warnings
//     block = memory of sim.run_bytes();
//     sim.run(block, x0, X, U);                    // tables, then the propagation
//
// The grid is the sample times t[0..N-1], or with a delay tau != 0 the sample
// times merged with the shifted times t[i] - tau from the first sample at or
// after tau on (Merge, lagsim/plan.h). The kernels are those of one
// instruction set, chosen when the object is made; every set gives the same
// bits. Nothing here checks an argument or allocates: the caller bounds the
// sizes and provides the blocks. Internal to the module.
#pragma once

#include <cstddef>

#include "common/call_host.h"
#include "lagsim/kernels.h"
#include "lagsim/plan.h"

namespace ltisim::lag {

// A grid of N samples: times t, inputs u (u[i] held from t[i] on), a delay
// tau (0: none) and, with a delay, the first sample at or after it.
struct Grid {
    const double *t;
    const double *u;
    int N;
    double tau = 0.0;
    int first = 0;
    bool delayed() const { return tau != 0.0; }  // -0 counts as zero, NaN does not
};

// How a plan is made, beyond its grid and step.
struct PlanOptions {
    // Changes each split before it is recorded (local_rk4's, StepPlanner).
    StepPlanner::Adjust adjust = nullptr;
    // Records the first interval a rounding short of a whole number of
    // steps (Steps::short_by_rounding).
    bool watch_rounding = false;
    // Records the first other interval whose remainder exceeds 1e-6 h in
    // magnitude (Steps::long_remainder).
    bool watch_remainders = false;
    // Leaves a grid beyond the step limit unfinished, for the caller to
    // refuse (the entry point); otherwise every count is planned.
    bool step_limit = false;
    // Records, for a delayed grid, which sample's input each point holds
    // (sources()): what the pages of an ensemble, each with inputs of its
    // own, hold on the same plan.
    bool held_sources = false;
};

class Propagation {
public:
    Propagation(const Plant &p, const Grid &g, double h, const ltisim::Interrupt &stop,
                const PlanOptions &options = {});
    // One page of an ensemble on a planned grid: the same plan (read, never
    // written) for another plant and other inputs u on the same times,
    // stopped by `stop`. A delayed grid's held inputs go to `held`
    // (held_doubles() of them, from sources()), which must outlive the
    // page's run; without sources, u must be the plan's own. With held
    // null, only build_tables() may follow.
    Propagation(const Propagation &planned, const Plant &p, const double *u,
                const ltisim::Interrupt &stop, double *held);
    // With PlanOptions::held_sources, for a delayed grid: point j holds
    // u[sources()[j]]; null without a delay (point j holds u[j]).
    const int *sources() const { return source_; }
    const Grid &grid() const { return g_; }
    const Plant &plant() const { return p_; }
    const Kernels &kernel_table() const { return k_; }
    const int *pick() const { return pick_; }
    int picks() const { return picks_; }
    std::size_t held_doubles() const
    {
        return g_.delayed() ? static_cast<std::size_t>(steps_.intervals) + 1 : 0;
    }

    // ---- The plan
    std::size_t plan_bytes() const { return plan_bytes_; }
    // The run's bytes with a single table entry: the least any grid with an
    // interval needs, known before the plan.
    std::size_t least_run_bytes() const;
    // One pass over the grid, in plan_bytes() of memory that must outlive the
    // run. With PlanOptions::step_limit, a grid with an interval beyond the
    // step limit (Steps::refused, kmax > max_steps) is left unfinished: check
    // within_step_limit() before going on.
    void plan(void *block);
    bool within_step_limit() const { return steps_.refused < 0 && steps_.kmax <= max_steps; }
    const Steps &steps() const { return steps_; }
    const double *held() const { return held_; }  // the input held on each interval

    // ---- The run, in run_bytes() of memory (known once planned)
    std::size_t run_bytes() const { return run_bytes_; }
    // Builds the tables and propagates from x0: prepare(block), then
    // propagate(x0, X, U).
    void run(void *block, const double *x0, double *X, double *U);
    // The tables and what the propagation needs prepared, in block. With
    // tables_built, block already holds the tables of this plant (an
    // earlier page's on the same plan and plant): they are not built again.
    void prepare(void *block, bool tables_built = false);
    // After prepare(): X receives n x N, with a delay zeros for the samples
    // before `first` and for sample i >= first the state at its shifted
    // time; U, when not null, the input applied at each sample (u itself
    // without a delay; with one the input held at each shifted time, zero
    // before `first`). May run again, with the same results.
    void propagate(const double *x0, double *X, double *U);
    // The tables alone, for a propagation of the caller's own (local_rk4).
    const Tables &build_tables(void *block);

private:
    void lay_plan(ltisim::Layout &l);
    void lay_run(ltisim::Layout &l);

    Plant p_;
    Grid g_;
    double h_;
    const ltisim::Interrupt &stop_;
    PlanOptions options_;
    const Kernels &k_;
    Steps steps_;
    double *merged_held_ = nullptr;
    int *source_ = nullptr;
    int *pick_ = nullptr;
    int picks_ = 0;
    const double *held_ = nullptr;
    Tables tables_;
    PropagationWork work_;
    std::size_t plan_bytes_ = 0, run_bytes_ = 0;
};

// Pages of an ensemble on one plan, `lanes` of them side by side on the
// lane kernel (Kernels::propagate_lanes), each to the bit the propagation of
// its own page on the plan:
//
//     LanePages lanes(plan, W);
//     block = memory of lanes.bytes();          // one thread's
//     lanes.run(block, pages, ...);             // W pages (repeats allowed)
class LanePages {
public:
    struct Page {
        Plant plant;
        const double *u, *x0;
        double *X, *U;  // n x N and N (U null: not computed)
    };
    LanePages(const Propagation &plan, int lanes);
    std::size_t bytes() const;
    // With shared_plant (and shared_u) every page has the same plant (and
    // inputs); with tables_built, block already holds the tables of this
    // plan and plant (an earlier group's on the same thread).
    void run(void *block, const Page *pages, bool shared_plant, bool shared_u, bool tables_built,
             const ltisim::Interrupt &stop) const;

private:
    void lay(ltisim::Layout &l, void *&single, LaneRun &r, double *&F, double *&G, double *&A,
             double *&B, double *&x0, double *&skip_y, double *&skip_B, const double **&u,
             double **&X, double **&U) const;
    const Propagation &plan_;
    int lanes_;
};

// The two-stage recurrence X = lagsim(A1, B1, A2, B2, u, x0): its working
// memory and its run.
class RecurrenceRun {
public:
    // On the kernels k: by default those of the set chosen now; the pages
    // of one call take the call's.
    RecurrenceRun(const Recurrence &r, const ltisim::Interrupt &stop, const Kernels &k = kernels());
    std::size_t bytes() const;
    // Columns 0 .. N-1 of X (n x N).
    void run(void *block, const double *u, int N, const double *x0, double *X);

private:
    void lay(ltisim::Layout &l);
    Recurrence r_;
    const ltisim::Interrupt &stop_;
    const Kernels &k_;
    RecurrenceWork work_;
};

}  // namespace ltisim::lag
