/*
 * Turns a group of Clifford gates and rotations into the input of the frame run and prices it.
 * frame_base walks the gates backwards and carries each rotation axis past the Cliffords that
 * follow it. frame_estimate builds the program from that base, may also compile a schedule, and
 * chooses between them by estimated seconds. run_frame passes the choice on to rf::run, so its
 * estimate must have been made from the gates of the same task.
 */
#include "stabilizer/frame_inputs.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/seconds.h"
#include "core/settings.h"
#include "stabilizer/frame_run.h"

namespace ph {

namespace {

using Clock = std::chrono::steady_clock;

// The product, from phase `phase`, of the listed images (ascending qubit, X image before Z image).
ps::Pauli product(int phase, std::initializer_list<const ps::Pauli*> factors) {
  ps::Pauli r{0, 0, phase};
  for (const ps::Pauli* f : factors) r = ps::mul(r, *f);
  return r;
}

struct Images {
  std::vector<ps::Pauli> x, z;
};

// Replaces the images of the gate's qubits by their images under the gate placed in front of them.
void through_clifford(Images& im, GateCode code, int a, int b) {
  std::vector<ps::Pauli>& X = im.x;
  std::vector<ps::Pauli>& Z = im.z;
  switch (code) {
    case GateCode::kI: break;
    case GateCode::kH: std::swap(X[a], Z[a]); break;
    // S·X·S† = Y = i·X·Z, hence phase 1; the inverse gate gives −Y = i^3·X·Z, hence phase 3 in the
    // next case.
    case GateCode::kS: X[a] = product(1, {&X[a], &Z[a]}); break;
    case GateCode::kSdg: X[a] = product(3, {&X[a], &Z[a]}); break;
    case GateCode::kX: Z[a] = product(2, {&Z[a]}); break;
    case GateCode::kY:
      X[a] = product(2, {&X[a]});
      Z[a] = product(2, {&Z[a]});
      break;
    case GateCode::kZ: X[a] = product(2, {&X[a]}); break;
    default: {
      // Old values are copied first, because SWAP overwrites X[a] and Z[a] before qubit b takes
      // them over.
      const ps::Pauli xa = X[a], za = Z[a], xb = X[b], zb = Z[b];
      const bool ab = a < b;
      // Products over the two qubits in ascending order, X image before Z image.
      auto two = [&](int phase, const ps::Pauli* fa1, const ps::Pauli* fa2, const ps::Pauli* fb1,
                     const ps::Pauli* fb2) {
        ps::Pauli r{0, 0, phase};
        const ps::Pauli* first[2] = {fa1, fa2};
        const ps::Pauli* second[2] = {fb1, fb2};
        for (const ps::Pauli* f : ab ? first : second)
          if (f) r = ps::mul(r, *f);
        for (const ps::Pauli* f : ab ? second : first)
          if (f) r = ps::mul(r, *f);
        return r;
      };
      switch (code) {
        case GateCode::kCx:
          X[a] = two(0, &xa, nullptr, &xb, nullptr);
          Z[b] = two(0, nullptr, &za, nullptr, &zb);
          break;
        case GateCode::kCy:
          // X_a becomes X_a·Y_b, and Y_b = i·X_b·Z_b brings in the phase 1. X_b and Z_b both
          // anticommute with Y_b, so each picks up Z_a below.
          X[a] = two(1, &xa, nullptr, &xb, &zb);
          X[b] = two(0, nullptr, &za, &xb, nullptr);
          Z[b] = two(0, nullptr, &za, nullptr, &zb);
          break;
        case GateCode::kCz:
          X[a] = two(0, &xa, nullptr, nullptr, &zb);
          X[b] = two(0, nullptr, &za, &xb, nullptr);
          break;
        case GateCode::kSwap:
          X[a] = xb;
          Z[a] = zb;
          X[b] = xa;
          Z[b] = za;
          break;
        default: break;
      }
    }
  }
}

// Seconds for the unscheduled program with k active qubits: 2 ns for each unit of its work and for
// each of 2^k amplitudes, counted once for a Z value and 3k + 3 times for samples. With k = 4 and
// samples that is (15·16 + work)·2e-9. No rotation, or k above rahmen_k, gives 1e300, which loses
// every comparison.
double end_estimate(int k, int r, double work, bool samples) {
  if (r < 1 || k > settings().rahmen_k) return 1e300;
  double e = ((samples ? 3.0 * k + 3 : 1.0) * std::ldexp(1.0, k) + work) * 2e-9;
  if (k > 17) e /= 4;
  return e;
}

}  // namespace

rf::Base frame_base(int w, const std::vector<Gate>& gates) {
  rf::Base base;
  base.n = w;
  base.frame = rf::Frame(w);
  base.gate_paulis.assign(gates.size(), ps::Pauli{});
  Images im{std::vector<ps::Pauli>(w), std::vector<ps::Pauli>(w)};
  for (int q = 0; q < w; ++q) {
    im.x[q] = ps::pauli_x(q);
    im.z[q] = ps::pauli_z(q);
  }
  std::vector<size_t> records;  // rotation gate indices, last rotation first
  // Going backwards keeps im equal to the images under the Cliffords after gate g. Moving a
  // rotation past those gates replaces its axis by the image of that axis; the rotation itself
  // leaves im unchanged.
  for (size_t g = gates.size(); g-- > 0;) {
    const Gate& gate = gates[g];
    if (is_rotation(gate)) {
      const int q = gate.wires.at(0);
      const bool has_x = gate.code() == GateCode::kRx || gate.code() == GateCode::kRy;
      const bool has_z = gate.code() != GateCode::kRx;
      // Y = i·X·Z, so an RY axis starts at phase 1 and takes both images. RX takes the X image
      // alone, every other rotation code the Z image alone.
      ps::Pauli axis{0, 0, gate.code() == GateCode::kRy ? 1 : 0};
      if (has_x) axis = ps::mul(axis, im.x[q]);
      if (has_z) axis = ps::mul(axis, im.z[q]);
      base.gate_paulis[g] = axis;
      records.push_back(g);
      continue;
    }
    if (!is_clifford_code(gate.code())) throw std::invalid_argument("Frame: not a Clifford gate");
    const int a = gate.wires.empty() ? 0 : gate.wires[0];
    const int b = gate.wires.size() > 1 ? gate.wires[1] : a;
    through_clifford(im, gate.code(), a, b);
  }
  base.frame.x_images = im.x;
  base.frame.z_images = im.z;

  // A diagonal rotation that commutes with every later kept rotation changes no Z-basis outcome.
  std::vector<char> dropped(gates.size(), 0);
  std::vector<uint64_t> remembered_x;
  for (const size_t g : records) {
    const ps::Pauli& p = base.gate_paulis[g];
    // An axis with an X part is kept at once. A diagonal one anticommutes with a later axis
    // exactly when its Z bits meet that axis's X bits an odd number of times: in H, RZ, RX on one
    // qubit, RX is kept with x = 1, and RZ with z = 1 overlaps it once and stays.
    bool keep = p.x != 0;
    if (!keep)
      for (const uint64_t x : remembered_x)
        if (std::popcount(p.z & x) & 1) {
          keep = true;
          break;
        }
    if (keep) {
      remembered_x.push_back(p.x);
    } else {
      dropped[g] = 1;
    }
  }
  // The records run from last to first, so the kept rotations are collected again here in circuit
  // order.
  for (size_t g = 0; g < gates.size(); ++g) {
    if (!is_rotation(gates[g])) continue;
    ++base.rotations;
    if (dropped[g]) ++base.dropped;
    else base.order.push_back(g);
  }
  return base;
}

double frame_dense_estimate(int w, const std::vector<Gate>& gates, const GpuFits& fits) {
  if (w > 34 || dense_blocked(w, gates, fits)) return 1e300;
  return (w > 15 ? 1e-11 : 2e-10) * std::ldexp(1.0, w) * static_cast<double>(gates.size()) + 0.002;
}

FrameEstimate frame_estimate(int w, const std::vector<Gate>& gates, Output output, int shots, const GpuFits& fits) {
  const auto t0 = Clock::now();
  const Settings& s = settings();
  const bool samples = output == Output::kSamples;
  FrameEstimate est;
  const rf::Base base = frame_base(w, gates);
  est.dropped = base.dropped;

  est.program = rf::Program(w, base.rotations, base.frame);
  for (const uint64_t g : base.order) est.program.rotate(base.gate_paulis[g], rf::rotation_angle(gates[g]));
  const int k = est.program.active;
  const int r = est.program.rotations;
  const double end = end_estimate(k, r, est.program.work, samples);

  double sched_est = 1e300;
  bool compiled = false;
  // Only sampling can use a schedule. Up to three active qubits the program at its end is taken as
  // it is, unless k exceeds rahmen_k or the setting 2 asks for the schedule.
  if (samples && s.rahmen_sched != 0 && r >= 1 && (k > 3 || k > s.rahmen_k || s.rahmen_sched == 2)) {
    const double dense = frame_dense_estimate(w, gates, fits);
    // Compiling may cost the largest of the fast allowance, the allowance for wide groups and a
    // third of the dense estimate, but never more than rahmen_limit_s; rahmen_first lifts the
    // bound.
    const double budget =
        s.rahmen_first ? 1e300
                       : std::min(std::max({s.rahmen_fast_s, w >= s.kette_min ? s.rahmen_kette_s : 0.0, dense / 3}),
                                  s.rahmen_limit_s);
    est.schedule = rf::compile_sched(base, gates, shots, s.rahmen_k, budget);
    compiled = true;
    sched_est = rf::sched_estimate(est.schedule, s.rahmen_k, s.rahmen_batch_k);
  }

  // Setting 2 prefers the schedule even when it is dearer, but a schedule priced at 1e300 is not
  // chosen.
  if (sched_est < end || (sched_est < 1e300 && s.rahmen_sched == 2)) {
    est.scheduled = true;
    est.estimate = sched_est;
  } else {
    est.estimate = end;
  }
  est.usable = s.rahmen_first || est.estimate <= s.rahmen_limit_s;
  est.preparation_seconds = seconds_since(t0);
  if (env_present("PH_RAHMEN_DEBUG"))
    std::fprintf(stderr, "RAHMEN %d Qubits: Ende k=%d %.5f s, frueh peak=%d %.5f s, Vorlauf %.5f s\n", w, k, end,
                 compiled ? est.schedule.peak : 0, sched_est, est.preparation_seconds);
  return est;
}

RegisterResult run_frame(const GroupTask& task, const RunContext& ctx, const FrameEstimate& est) {
  rf::RunInput in;
  in.threads = ctx.threads;
  in.scheduled = est.scheduled;
  // The run gets pointers into est and ctx, so both must outlive the call.
  in.program = &est.program;
  in.schedule = &est.schedule;
  in.gate_count = task.gates.size();
  in.dropped = est.dropped;
  in.preparation_seconds = est.preparation_seconds;
  in.shots = ctx.shots();
  in.engine = &ctx.rng;
  in.output = ctx.output();
  in.z_mask = task.z_mask;
  return rf::run(in);
}

}  // namespace ph
