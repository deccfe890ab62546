// Measurement point: calculator list, wiring type, two-wattmeter calculator.
#include <cmath>
#include <cstring>

#include "calvex.h"
#include "pq_context_internal.h"
#include "window_steps.h"

namespace {

constexpr uint32_t kInitialWiringType = 7;
constexpr float kWindowHours = 0.00005555555617320351f;  // 0.2 s in hours

struct WiringRow {
  uint32_t phase_count;
  uint32_t neutral;
  uint32_t power_enabled[CALVEX_ENTRY_COUNT];
  uint32_t two_meter_enabled;
};

const WiringRow kWiring[CALVEX_WIRING_TYPE_COUNT] = {
    {1, 1, {1, 0, 0, 1}, 0},  // 0
    {1, 0, {1, 0, 0, 0}, 0},  // 1
    {2, 1, {1, 1, 0, 1}, 0},  // 2
    {3, 0, {0, 0, 0, 0}, 1},  // 3
    {3, 0, {0, 0, 0, 0}, 1},  // 4
    {3, 0, {0, 0, 0, 0}, 1},  // 5
    {3, 1, {1, 1, 1, 1}, 0},  // 6
    {3, 1, {1, 1, 1, 1}, 0},  // 7
    {3, 1, {1, 1, 1, 1}, 0},  // 8
    {1, 1, {1, 0, 0, 1}, 0},  // 9
    {3, 0, {0, 0, 0, 0}, 1},  // 10
};

void ApplyWiring(calculator *calc, uint32_t type) {
  calc->phase_count = kWiring[type].phase_count;
  calc->neutral = kWiring[type].neutral;
  if (calc->wiring != nullptr) calc->wiring(calc, type);
}

float WindowScale(rms_meter *const *meters, uint32_t entry) {
  return meters[entry] != nullptr ? meters[entry]->scale : 0.0f;
}

int64_t MeanProduct(const int16_t *u, const int16_t *i, uint32_t n) {
  int64_t sum = 0;
  for (uint32_t k = 0; k < n; ++k) sum += static_cast<int64_t>(u[k]) * i[k];
  return sum / static_cast<int64_t>(n);
}

// Two-wattmeter power of a three-wire point whose voltages are line-to-line.
int TwoMeterCompute(calculator *calc, const int16_t *v0, const int16_t *i0, const int16_t *v1, const int16_t *,
                    const int16_t *, const int16_t *i2, const int16_t *, const int16_t *, uint32_t n) {
  auto *meter = reinterpret_cast<two_meter_calculator *>(calc);
  if (n == 0) return CALVEX_OK;
  const double raw = static_cast<double>(MeanProduct(v0, i0, n) - MeanProduct(v1, i2, n));
  pq_context *pq = calc->owner;
  if (pq == nullptr) {
    meter->active_power = raw * (meter->factor2 * meter->factor1);
    return CALVEX_OK;
  }
  const rms_meter *u0 = pq->voltage_rms[0], *u1 = pq->voltage_rms[1];
  const rms_meter *c0 = pq->current_rms[0], *c2 = pq->current_rms[2];
  const double p = raw * static_cast<double>(c0->scale * u0->scale);
  const double s =
      (static_cast<double>(c2->rms[0]) * u1->rms[0] + static_cast<double>(c0->rms[0]) * u0->rms[0]) * 0.866025403785;
  const double q2 = s * s - p * p;
  const double q = q2 > 0.0 ? std::sqrt(q2) : 0.0;
  meter->active_power = p;
  meter->apparent_power = s;
  meter->reactive_power = q;
  if (s != 0.0) meter->power_factor = p / s;

  pq->total_power_factor[0] = static_cast<float>(meter->power_factor);
  pq->total_active_power[0] = static_cast<float>(p);
  pq->total_reactive_power[0] = static_cast<float>(q);
  pq->total_apparent_power[0] = static_cast<float>(s);
  pq->total_active_energy[0] = static_cast<float>(p * kWindowHours);
  pq->total_reactive_energy[0] = static_cast<float>(q * kWindowHours);
  pq->total_apparent_energy[0] = static_cast<float>(s * kWindowHours);
  return CALVEX_OK;
}

bool Listed(const pq_context *pq, const calculator *calc) {
  for (uint32_t k = 0; k < pq->calculator_count; ++k)
    if (pq->calculators[k] == calc) return true;
  return false;
}

void ApplyWiringType(pq_context *pq, uint32_t type) {
  const WiringRow &row = kWiring[type];
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    pq->powers[e].harmonic_power_enabled = e < 3 ? 1 : 0;
    pq->powers[e].power_enabled = row.power_enabled[e];
  }
  float *totals[] = {
      pq->total_power_factor,  pq->total_active_power,    pq->total_reactive_power,  pq->total_apparent_power,
      pq->total_active_energy, pq->total_reactive_energy, pq->total_apparent_energy, pq->k_factor,
      pq->displacement_factor};
  for (float *array : totals) std::memset(array, 0, CALVEX_ENTRY_COUNT * sizeof(float));
  pq->two_meter.base.enabled = row.two_meter_enabled;
  pq->wiring_type = type;
  for (uint32_t k = 0; k < pq->calculator_count; ++k) ApplyWiring(pq->calculators[k], type);
}

}  // namespace

namespace calvex {

void pq_context_setup(pq_context *pq) {
  std::memset(pq, 0, sizeof *pq);
  pq->power_multiplier = 1.0f;
  calculator *two_meter = &pq->two_meter.base;
  calculator_init(two_meter);
  two_meter->name = "two meter";
  two_meter->order = 10;
  two_meter->compute = TwoMeterCompute;
  pq_context_insert_calculator(pq, two_meter);
  ApplyWiringType(pq, kInitialWiringType);
}

int pq_context_bind(pq_context *pq, device_context *owner, const pq_context_definition *definition) {
  pq->name = definition->name;
  pq->owner = owner;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    const uint32_t v = definition->voltage_map[e];
    const uint32_t c = definition->current_map[e];
    pq->voltage_harmonics[e] = &owner->voltage_harmonics[v];
    pq->current_harmonics[e] = &owner->current_harmonics[c];
    pq->flicker[e] = &owner->flicker[v];
    pq->voltage_change[e] = &owner->voltage_change[v];
    pq->voltage_rms[e] = &owner->voltage_rms[v];
    pq->current_rms[e] = &owner->current_rms[c];
    pq->voltage_half_rms[e] = &owner->voltage_half_rms[v];
    pq->current_half_rms[e] = &owner->current_half_rms[c];
  }
  return pq_context_powers_init(pq);
}

void pq_context_release(pq_context *pq) {
  pq_context_powers_release(pq);
  std::memset(&pq->two_meter.base, 0, sizeof pq->two_meter.base);
}

void pq_context_notify_voltage_scale(pq_context *pq, uint32_t entry, float scale) {
  for (uint32_t k = 0; k < pq->calculator_count; ++k)
    if (pq->calculators[k]->map_voltage != nullptr) pq->calculators[k]->map_voltage(pq->calculators[k], entry, scale);
}

void pq_context_notify_current_scale(pq_context *pq, uint32_t entry, float scale) {
  for (uint32_t k = 0; k < pq->calculator_count; ++k)
    if (pq->calculators[k]->map_current != nullptr) pq->calculators[k]->map_current(pq->calculators[k], entry, scale);
}

void pq_context_run_calculators(pq_context *pq, const pq_context_definition *d, const int16_t *v, const int16_t *i,
                                uint32_t n) {
  const int16_t *u[CALVEX_ENTRY_COUNT];
  const int16_t *c[CALVEX_ENTRY_COUNT];
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    u[e] = v + static_cast<size_t>(d->voltage_map[e]) * n;
    c[e] = i + static_cast<size_t>(d->current_map[e]) * n;
  }
  for (uint32_t k = 0; k < pq->calculator_count; ++k) {
    calculator *calc = pq->calculators[k];
    if (calc->enabled != 0 && calc->compute != nullptr)
      calc->compute(calc, u[0], c[0], u[1], c[1], u[2], c[2], u[3], c[3], n);
  }
}

}  // namespace calvex

extern "C" {

void calculator_init(calculator *calc) {
  std::memset(calc, 0, sizeof *calc);
  calc->name = "unkown";
  calc->enabled = 1;
}

void calculator_enable(calculator *calc) { calc->enabled = 1; }

void calculator_disable(calculator *calc) { calc->enabled = 0; }

void calculator_destroy(calculator *calc) { std::memset(calc, 0, sizeof *calc); }

int pq_context_insert_calculator(pq_context *pq, calculator *calc) {
  if (pq == nullptr || calc == nullptr || pq->calculator_count >= CALVEX_MAX_CALCULATORS || calc->owner != nullptr)
    return CALVEX_EINVAL;
  if (Listed(pq, calc)) return CALVEX_EEXIST;
  uint32_t at = 0;
  while (at < pq->calculator_count && pq->calculators[at]->order <= calc->order) ++at;
  for (uint32_t k = pq->calculator_count; k > at; --k) pq->calculators[k] = pq->calculators[k - 1];
  pq->calculators[at] = calc;
  ++pq->calculator_count;
  calc->owner = pq;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT && calc->map_voltage != nullptr; ++e)
    calc->map_voltage(calc, e, WindowScale(pq->voltage_rms, e));
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT && calc->map_current != nullptr; ++e)
    calc->map_current(calc, e, WindowScale(pq->current_rms, e));
  ApplyWiring(calc, pq->wiring_type);
  return CALVEX_OK;
}

int pq_context_delete_calculator(pq_context *pq, calculator *calc) {
  if (pq == nullptr || calc == nullptr) return CALVEX_EINVAL;
  uint32_t at = 0;
  while (at < pq->calculator_count && pq->calculators[at] != calc) ++at;
  if (at == pq->calculator_count) return CALVEX_EINVAL;
  for (uint32_t k = at + 1; k < pq->calculator_count; ++k) pq->calculators[k - 1] = pq->calculators[k];
  --pq->calculator_count;
  pq->calculators[pq->calculator_count] = nullptr;
  calc->owner = nullptr;
  return CALVEX_OK;
}

int pq_context_get_this_index(const pq_context *pq) {
  const device_context *owner = pq == nullptr ? nullptr : pq->owner;
  if (owner == nullptr) return CALVEX_EINVAL;
  for (uint32_t k = 0; k < owner->pq_count; ++k)
    if (&owner->pq_contexts[k] == pq) return static_cast<int>(k);
  return CALVEX_EINVAL;
}

int pq_context_map_voltage_entry(const pq_context *pq, uint32_t entry) {
  const int index = pq_context_get_this_index(pq);
  if (index < 0 || entry >= CALVEX_ENTRY_COUNT) return CALVEX_EINVAL;
  return static_cast<int>(pq->owner->definitions[index].voltage_map[entry]);
}

int pq_context_map_current_entry(const pq_context *pq, uint32_t entry) {
  const int index = pq_context_get_this_index(pq);
  if (index < 0 || entry >= CALVEX_ENTRY_COUNT) return CALVEX_EINVAL;
  return static_cast<int>(pq->owner->definitions[index].current_map[entry]);
}

int pq_context_set_wiring_type(pq_context *pq, uint32_t type) {
  if (pq == nullptr || type >= CALVEX_WIRING_TYPE_COUNT) return CALVEX_EINVAL;
  ApplyWiringType(pq, type);
  return CALVEX_OK;
}

}  // extern "C"
