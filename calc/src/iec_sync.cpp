// Time-synchronised block buffer: a producer fills a ring of equal raw-signal blocks and cuts them at
// multiples of the synchronisation period; host semaphores hand blocks to one consumer.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "calvex.h"

namespace {

// What get_signal_info reports of a block, taken when it is handed over (the consumer never reads
// the producer's running state).
struct HandOverFacts {
  int64_t sequence_start;
  int64_t previous_sequence_start;
  int64_t next_boundary;
  int64_t handed_end;
};

}  // namespace

struct iec_sync_logic_private {
  uint32_t block_count;  // n + 1
  electric_raw_signal *ring;
  HandOverFacts *facts;  // per block
  uint32_t read_index;   // consumer
  uint32_t write_index;  // producer: index of the current block
  uint32_t started;      // the first input was taken
  int64_t next_boundary;
  int64_t sequence_start;
  int64_t previous_sequence_start;
  int64_t handed_end;  // end time of the last block handed over
  int64_t last_input_end;
  uint32_t cut_pending;     // the next block has started at a boundary
  uint32_t owed_handovers;  // full blocks not yet handed over (after a failed wait)
  electric_raw_signal *current;
  electric_raw_signal *next;  // null until a free slot was obtained for it
  sem_counter *filled;
  sem_counter *free_slots;
  uint32_t terminate;  // set by the controlling thread, read by the consumer
};

namespace {

constexpr const char *kBlockName = "iec_sync_logic";

void SetTerminate(iec_sync_logic_private *p, uint32_t value) {
  std::atomic_ref<uint32_t>(p->terminate).store(value, std::memory_order_release);
}

bool Terminated(iec_sync_logic_private *p) {
  return std::atomic_ref<uint32_t>(p->terminate).load(std::memory_order_acquire) != 0;
}

// The filled semaphore is detached by the controlling thread while the consumer may be about to wait.
sem_counter *FilledSemaphore(iec_sync_logic_private *p) {
  return std::atomic_ref<sem_counter *>(p->filled).load(std::memory_order_acquire);
}

// Counts for a ring and attached semaphores: nothing filled, every slot the producer does not hold free.
int SetCounts(iec_sync_logic_private *p) {
  const int free_result = sem_counter_set_init_count(p->free_slots, static_cast<int32_t>(p->block_count - 2));
  const int filled_result = sem_counter_set_init_count(p->filled, 0);
  return free_result != 0 ? free_result : filled_result;
}

// The current block goes to the consumer; the next block becomes the current one.
int Publish(iec_sync_logic_private *p) {
  p->handed_end = p->current->end_time;
  p->facts[p->write_index] = {p->sequence_start, p->previous_sequence_start, p->next_boundary, p->handed_end};
  p->write_index = (p->write_index + 1) % p->block_count;
  p->current = p->next;
  p->next = nullptr;
  p->cut_pending = 0;
  return sem_counter_up(p->filled) == 0 ? CALVEX_OK : CALVEX_EINVAL;
}

// Waits for a free slot, then takes the block after the current one as the next block.
int Reserve(iec_sync_logic_private *p) {
  if (sem_counter_down(p->free_slots, CALVEX_WAIT_FOREVER) != 0) return CALVEX_EINVAL;
  p->next = &p->ring[(p->write_index + 1) % p->block_count];
  electric_raw_signal_make_empty(p->next);
  p->next->info = CALVEX_SIGNAL_ORDINARY;
  return CALVEX_OK;
}

// Hands over the owed full blocks, each followed by the wait for a slot for the next block.
int Settle(iec_sync_logic_private *p) {
  for (;;) {
    if (!p->next && Reserve(p) != CALVEX_OK) return CALVEX_EINVAL;
    if (p->owed_handovers == 0) return CALVEX_OK;
    --p->owed_handovers;
    if (Publish(p) != CALVEX_OK) return CALVEX_EINVAL;
  }
}

bool SourceFits(const iec_sync_logic *sync, const electric_raw_signal *s) {
  if (!s || !s->samples || s->point_count == 0 || s->point_count > sync->block_size) return false;
  return s->end_time > s->start_time || (s->end_time == s->start_time && s->point_count == 1);
}

}  // namespace

extern "C" {

void sem_counter_init(sem_counter *table) { std::memset(table, 0, sizeof *table); }

void sem_counter_destroy(sem_counter *table) { sem_counter_init(table); }

int sem_counter_set_init_count(sem_counter *table, int32_t count) {
  return table && table->set_count ? table->set_count(table, count) : CALVEX_EINVAL;
}

int sem_counter_up(sem_counter *table) { return table && table->up ? table->up(table) : CALVEX_EINVAL; }

int sem_counter_down(sem_counter *table, int32_t timeout) {
  return table && table->down ? table->down(table, timeout) : CALVEX_EINVAL;
}

void mutex_locker_init(mutex_locker *table) { std::memset(table, 0, sizeof *table); }

int mutex_locker_lock(mutex_locker *table, int32_t argument) {
  return table && table->lock ? table->lock(table, argument) : CALVEX_EINVAL;
}

int mutex_locker_unlock(mutex_locker *table) { return table && table->unlock ? table->unlock(table) : CALVEX_EINVAL; }

void mutex_locker_destroy(mutex_locker *table) {}

int iec_sync_logic_init(iec_sync_logic *sync) {
  std::memset(sync, 0, sizeof *sync);
  sync->priv = static_cast<iec_sync_logic_private *>(std::calloc(1, sizeof(iec_sync_logic_private)));
  return sync->priv ? CALVEX_OK : CALVEX_EINVAL;
}

int iec_sync_logic_set_buffer(iec_sync_logic *sync, uint32_t m, uint32_t n) {
  iec_sync_logic_private *p = sync->priv;
  if (!p) return CALVEX_EINVAL;
  if (p->ring) return CALVEX_EEXIST;
  if (m == 0 || n == 0 || n == UINT32_MAX) return CALVEX_EINVAL;
  const uint32_t count = n + 1;
  auto *ring = static_cast<electric_raw_signal *>(std::calloc(count, sizeof(electric_raw_signal)));
  auto *facts = static_cast<HandOverFacts *>(std::calloc(count, sizeof(HandOverFacts)));
  uint32_t made = 0;
  bool ok = ring && facts;
  for (; ok && made < count; ++made) {
    ok = electric_raw_signal_init(&ring[made]) == CALVEX_OK &&
         electric_raw_signal_dynamic_allocate_buffer(&ring[made], m) == CALVEX_OK;
    if (ring[made].priv) electric_raw_signal_set_name(&ring[made], kBlockName);
  }
  if (!ok) {
    for (uint32_t i = 0; ring && i < made; ++i) electric_raw_signal_destroy(&ring[i]);
    std::free(ring);
    std::free(facts);
    return CALVEX_EINVAL;
  }
  p->block_count = count;
  p->ring = ring;
  p->facts = facts;
  p->read_index = 0;
  p->write_index = 0;
  p->current = &ring[0];
  p->next = &ring[1];
  sync->block_size = m;
  p->next_boundary = -1;
  p->sequence_start = -1;
  if (p->filled && p->free_slots) {
    SetTerminate(p, 1);
    sem_counter_up(p->filled);
    SetCounts(p);
    SetTerminate(p, 0);
  }
  return CALVEX_OK;
}

int iec_sync_logic_sem_register(iec_sync_logic *sync, sem_counter *filled, sem_counter *free_slots) {
  iec_sync_logic_private *p = sync->priv;
  if (!p || !filled || !free_slots) return CALVEX_EINVAL;
  p->filled = filled;
  p->free_slots = free_slots;
  return p->ring ? SetCounts(p) : CALVEX_OK;
}

int iec_sync_logic_sem_unregister(iec_sync_logic *sync) {
  iec_sync_logic_private *p = sync->priv;
  if (!p) return CALVEX_EINVAL;
  SetTerminate(p, 1);
  const int result = sem_counter_up(p->filled);
  std::atomic_ref<sem_counter *>(p->filled).store(nullptr, std::memory_order_release);
  p->free_slots = nullptr;
  return result;
}

int iec_sync_logic_terminate(iec_sync_logic *sync) {
  iec_sync_logic_private *p = sync->priv;
  if (!p) return CALVEX_EINVAL;
  SetTerminate(p, 1);
  return sem_counter_up(p->filled);
}

int iec_sync_logic_set_sync_period(iec_sync_logic *sync, int64_t period) {
  if (period <= 0) return CALVEX_EINVAL;
  sync->sync_period = period;
  return CALVEX_OK;
}

int iec_sync_logic_input(iec_sync_logic *sync, const electric_raw_signal *source) {
  iec_sync_logic_private *p = sync->priv;
  if (!p || !p->ring || !p->filled || !p->free_slots || sync->sync_period <= 0 || !SourceFits(sync, source))
    return CALVEX_EINVAL;
  if (Settle(p) != CALVEX_OK) return CALVEX_EINVAL;
  const electric_raw_signal &s = *source;
  const int64_t boundary = p->next_boundary;
  const bool cuts = p->started && ((s.start_time <= boundary && boundary <= s.end_time) ||
                                   (boundary > p->last_input_end && boundary < s.start_time));
  p->last_input_end = s.end_time;
  sync->inputs_per_block = sync->block_size / s.point_count;

  // A boundary at or before the first point of an empty block: that block starts the sequence.
  const bool starts_current = cuts && boundary <= s.start_time && electric_raw_signal_is_empty(p->current);
  uint32_t rest = 0;
  const bool current_full = electric_raw_signal_copy(p->current, &s, &rest) == 1;
  bool next_full = false;
  const bool was_pending = p->cut_pending != 0;
  if (was_pending) next_full = electric_raw_signal_copy(p->next, &s, nullptr) == 1;
  if (starts_current) {
    p->previous_sequence_start = p->sequence_start;
    p->sequence_start = p->current->start_time;
    p->current->info = CALVEX_SIGNAL_SYNC_START;  // an empty block takes all of a source that fits
  } else if (cuts) {
    // A second boundary before the running block is full: the next block holds all of s already.
    if (!was_pending) next_full = electric_raw_signal_copy_eg_time(p->next, &s, boundary, nullptr) == 1;
    p->previous_sequence_start = p->sequence_start;
    p->sequence_start = p->next->start_time;
    p->cut_pending = 1;
    p->current->info = CALVEX_SIGNAL_SYNC_SPAN;
    p->next->info = CALVEX_SIGNAL_SYNC_START;
  } else if (rest > 0 && !p->cut_pending) {
    next_full = electric_raw_signal_copy_rest(p->next, &s, rest, nullptr) == 1;
  }

  const int64_t period = sync->sync_period;
  p->next_boundary = (s.start_time + period) / period * period;
  if (!p->started) {
    p->started = 1;
    p->sequence_start = s.start_time;
    p->current->info = CALVEX_SIGNAL_SYNC_START;
  }

  if (current_full) p->owed_handovers = next_full ? 2 : 1;
  return Settle(p);
}

int iec_sync_logic_get_start(iec_sync_logic *sync) {
  iec_sync_logic_private *p = sync->priv;
  if (!p || !p->ring) return CALVEX_EINVAL;
  // Detached only after the terminate flag was set: a consumer that finds no semaphore sees the flag.
  sem_counter *filled = FilledSemaphore(p);
  if (Terminated(p)) return CALVEX_ETERMINATED;
  if (!filled || sem_counter_down(filled, CALVEX_WAIT_FOREVER) != 0) return CALVEX_EINVAL;
  if (Terminated(p)) return CALVEX_ETERMINATED;
  return static_cast<int>(p->read_index);
}

electric_raw_signal *iec_sync_logic_get(iec_sync_logic *sync, int32_t i) {
  iec_sync_logic_private *p = sync->priv;
  if (!p || !p->ring || i < 0 || static_cast<uint32_t>(i) >= p->block_count) return nullptr;
  return &p->ring[i];
}

int iec_sync_logic_get_end(iec_sync_logic *sync) {
  iec_sync_logic_private *p = sync->priv;
  if (!p || !p->ring) return CALVEX_EINVAL;
  p->ring[p->read_index].info = CALVEX_SIGNAL_ORDINARY;
  p->read_index = (p->read_index + 1) % p->block_count;
  return sem_counter_up(p->free_slots);
}

int iec_sync_get_signal_info(iec_sync_logic *sync, const electric_raw_signal *block, iec_sync_signal_info *info) {
  std::memset(info, 0, sizeof *info);
  iec_sync_logic_private *p = sync->priv;
  if (!p || !p->ring || block < p->ring || block >= p->ring + p->block_count) return CALVEX_EINVAL;
  const HandOverFacts &facts = p->facts[block - p->ring];
  switch (block->info) {
    case CALVEX_SIGNAL_SYNC_START:
      info->sync_start = 1;
      info->sequence_start = facts.sequence_start;
      info->boundary = facts.next_boundary;
      return 1;
    case CALVEX_SIGNAL_SYNC_SPAN:
      info->sync_span = 1;
      info->sequence_start = facts.previous_sequence_start;
      info->boundary = facts.handed_end;
      info->block_end = block->end_time;
      return 1;
    default: return 0;
  }
}

void iec_sync_logic_destroy(iec_sync_logic *sync) {
  iec_sync_logic_private *p = sync->priv;
  if (p) {
    for (uint32_t i = 0; p->ring && i < p->block_count; ++i) electric_raw_signal_destroy(&p->ring[i]);
    std::free(p->ring);
    std::free(p->facts);
    std::free(p);
  }
  std::memset(sync, 0, sizeof *sync);
}

}  // extern "C"
