// Preprocessor chain: wiring-type conversion, current integration and DC removal, in place.
#include <cmath>
#include <cstring>

#include "calvex.h"
#include "channel_fft.h"
#include "preprocessor_chain.h"

namespace {

constexpr uint32_t kChannels = 4;

int16_t Wrap(int32_t x) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x))); }

// Float to int16 by truncation, limited to the int16 range.
int16_t Saturate(float x) {
  if (!(x > -32768.0f)) return -32768;
  if (!(x < 32767.0f)) return 32767;
  return static_cast<int16_t>(x);
}

// Samples per channel: the owner's window length; 0 without an owner.
uint32_t WindowLength(const preprocessor_node *node) {
  return node->owner == nullptr ? 0 : calvex::window_length(node->owner);
}

void Zero(int16_t *channel, uint32_t n) { std::memset(channel, 0, n * sizeof(int16_t)); }

int RunWiringType(preprocessor_node *head, int16_t *v, uint32_t voltage_count, int16_t *i, uint32_t current_count) {
  const uint32_t type = reinterpret_cast<wiring_type_preprocessor *>(head)->wiring_type;
  if (type >= 12) return 0;
  const uint32_t n = WindowLength(head);
  // The conversion reads and writes four channels of each kind.
  if (n == 0 || voltage_count / n < kChannels || current_count / n < kChannels) return 0;
  int16_t *v0 = v, *v1 = v + n, *v2 = v + 2 * n, *v3 = v + 3 * n;
  int16_t *i0 = i, *i1 = i + n, *i2 = i + 2 * n, *i3 = i + 3 * n;

  if (type == 4)
    for (uint32_t k = 0; k < n; ++k) i1[k] = Wrap(-(i0[k] + i2[k]));

  switch (type) {
    case 0:
      Zero(v1, n), Zero(v2, n), Zero(i1, n), Zero(i2, n);
      for (uint32_t k = 0; k < n; ++k) v0[k] = Wrap(v0[k] - v3[k]);
      break;
    case 1:
      for (uint32_t k = 0; k < n; ++k) v0[k] = Wrap(v0[k] - v1[k]);
      Zero(v1, n), Zero(v2, n), Zero(v3, n), Zero(i1, n), Zero(i2, n), Zero(i3, n);
      break;
    case 2:
      Zero(v2, n), Zero(i2, n);
      for (uint32_t k = 0; k < n; ++k) {
        v0[k] = Wrap(v0[k] - v3[k]);
        v1[k] = Wrap(v1[k] - v3[k]);
      }
      break;
    case 3:
    case 4:
    case 5:
      for (uint32_t k = 0; k < n; ++k) {
        const int32_t a = v0[k], b = v1[k], c = v2[k];
        v0[k] = Wrap(a - b);
        v1[k] = Wrap(b - c);
        v2[k] = Wrap(c - a);
      }
      Zero(v3, n), Zero(i3, n);
      break;
    case 6:
    case 7:
      for (uint32_t k = 0; k < n; ++k) {
        v0[k] = Wrap(v0[k] - v3[k]);
        v1[k] = Wrap(v1[k] - v3[k]);
        v2[k] = Wrap(v2[k] - v3[k]);
      }
      break;
    case 9:
      for (uint32_t k = 0; k < n; ++k) v3[k] = Wrap(v3[k] - v2[k]);
      Zero(v1, n), Zero(v2, n), Zero(i1, n), Zero(i2, n);
      break;
    case 10:
      for (uint32_t k = 0; k < n; ++k) {
        v3[k] = Wrap(v3[k] - v2[k]);
        const int32_t a = v0[k], b = v1[k];
        v0[k] = Wrap(a - b);
        v1[k] = Wrap(2 * b + a);
        v2[k] = Wrap(-a - Wrap(b + a));
      }
      break;
    default:  // 8 and 11 leave the samples
      break;
  }
  return 1;
}

void Integrate(int16_t *x, uint32_t n, float g) {
  int64_t total = 0;
  for (uint32_t k = 0; k < n; ++k) total += x[k];
  int64_t partial = 0;
  int64_t accumulated = 0;
  for (uint32_t k = 1; k <= n; ++k) {
    partial += x[k - 1];
    const int64_t y = partial - static_cast<int64_t>(k) * total / static_cast<int64_t>(n);
    accumulated += y;
    x[k - 1] = Saturate(static_cast<float>(y) * g);
  }
  const float drift = static_cast<float>(accumulated) * g / static_cast<float>(n);
  const int32_t d = Saturate(drift);
  for (uint32_t k = 0; k < n; ++k) x[k] = Wrap(x[k] - d);
}

int RunIntegral(preprocessor_node *head, int16_t *, uint32_t, int16_t *i, uint32_t current_count) {
  auto *node = reinterpret_cast<integral_preprocessor *>(head);
  const uint32_t n = WindowLength(head);
  const device_context *owner = head->owner;
  // The factor divides by the line frequency handed to device_context_input_ex.
  if (n == 0 || owner->pq_count == 0 || !(owner->pq_contexts[0].frequency > 0.0f)) return 0;
  node->factor = node->step / owner->pq_contexts[0].frequency * 2500.0f;
  uint32_t channels = current_count / n;
  if (channels > kChannels) channels = kChannels;
  for (uint32_t c = 0; c < channels; ++c)
    if (node->channel_enabled[c] != 0) Integrate(i + c * n, n, node->factor);
  return 0;
}

int RunDcRemoval(preprocessor_node *head, int16_t *, uint32_t, int16_t *i, uint32_t current_count) {
  const uint32_t n = WindowLength(head);
  if (n == 0 || current_count / n < kChannels) return 0;
  for (uint32_t c = 0; c < kChannels; ++c) {
    int16_t *x = i + c * n;
    int64_t sum = 0;
    for (uint32_t k = 0; k < n; ++k) sum += x[k];
    const int64_t mean = sum / static_cast<int64_t>(n);
    for (uint32_t k = 0; k < n; ++k) x[k] = Wrap(static_cast<int32_t>(x[k] - mean));
  }
  return 0;
}

void InitHead(preprocessor_node *head, preprocessor_run_hook run) {
  std::memset(head, 0, sizeof *head);
  head->enabled = 1;
  head->run = run;
}

void DestroyNode(preprocessor_node *node) {
  if (node->owner != nullptr) device_context_del_preproccessor(node->owner);
  std::memset(node, 0, sizeof *node);
}

float IntegrationStep(float gain, float sample_rate) {
  return static_cast<float>(static_cast<double>(gain * 2.0f) * 3.141592653589793 / sample_rate);
}

}  // namespace

namespace calvex {

void dc_removal_preprocessor_init(dc_removal_preprocessor *node) { InitHead(&node->head, RunDcRemoval); }

void preprocessor_append(preprocessor_node *first, preprocessor_node *node) {
  preprocessor_node *last = first;
  while (last->next != nullptr) last = last->next;
  last->next = node;
  node->owner = first->owner;
}

}  // namespace calvex

extern "C" {

int preproccess_run(preprocessor_node *node, int16_t *v, uint32_t voltage_count, int16_t *i, uint32_t current_count) {
  for (;;) {
    int r = 0;
    if (node->run != nullptr && node->enabled != 0) r = node->run(node, v, voltage_count, i, current_count);
    if (node->next == nullptr) return r;
    if (r == 0) return 0;
    node = node->next;
  }
}

void preproccessor_wiring_type_init(wiring_type_preprocessor *node) {
  std::memset(node, 0, sizeof *node);
  InitHead(&node->head, RunWiringType);
  node->wiring_type = 7;
}

void preproccessor_wiring_type_set(wiring_type_preprocessor *node, uint32_t type) { node->wiring_type = type; }

void preproccessor_integral_init(integral_preprocessor *node) {
  std::memset(node, 0, sizeof *node);
  InitHead(&node->head, RunIntegral);
  for (uint32_t &enabled : node->channel_enabled) enabled = 1;
  node->sample_rate = 25600.0f;
  node->gain = 1.0f;
  node->step = IntegrationStep(node->gain, node->sample_rate);
}

void preproccessor_integral_set(integral_preprocessor *node, float sample_rate, float gain) {
  node->sample_rate = sample_rate;
  node->gain = gain;
  node->step = IntegrationStep(gain, sample_rate);
}

void preproccessor_wiring_type_destroy(preprocessor_node *node) { DestroyNode(node); }

void preproccessor_integral_destroy(preprocessor_node *node) { DestroyNode(node); }

}  // extern "C"
