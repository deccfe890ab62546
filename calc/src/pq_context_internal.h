// Measurement-point operations used by the device context.
#pragma once

#include "calvex.h"

namespace calvex {

// Zeroes the point, sets up and inserts the two-wattmeter calculator, applies wiring type 7.
void pq_context_setup(pq_context *pq);
// Name, owner and the per-entry channel objects from the definition; phase powers bound.
int pq_context_bind(pq_context *pq, device_context *owner, const pq_context_definition *definition);
// Releases what the binding made; inserted calculators belong to their owners.
void pq_context_release(pq_context *pq);
// Tells every listed calculator that the scale of an entry changed.
void pq_context_notify_voltage_scale(pq_context *pq, uint32_t entry, float scale);
void pq_context_notify_current_scale(pq_context *pq, uint32_t entry, float scale);
// Calls every enabled calculator's compute hook with the samples of the four entries.
void pq_context_run_calculators(pq_context *pq, const pq_context_definition *definition, const int16_t *voltage,
                                const int16_t *current, uint32_t n);

}  // namespace calvex
