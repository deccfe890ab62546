/*
 * Calvex time-synchronised block buffer and host synchronisation tables.
 *
 * iec_sync_logic turns a stream of raw-signal blocks of any size up to the block size into a ring of
 * equal blocks of m points for one consumer thread, and starts a new block at every multiple of a
 * synchronisation period: the block running when a boundary arrives is completed and flagged as
 * spanning it, the block that starts at the boundary is flagged as starting there.
 *
 * The library creates no operating-system objects: producer and consumer meet through two counting
 * semaphores that the host supplies as tables of functions (sem_counter); mutex_locker is the same
 * kind of table for a lock. Every slot returns 0 on success and a non-zero value on failure; a
 * time-out of -1 waits without limit.
 *
 * Set-up: iec_sync_logic_init, iec_sync_logic_set_buffer, iec_sync_logic_sem_register (in either
 * order: the semaphore counts are set once both the ring and the semaphores exist),
 * iec_sync_logic_set_sync_period. One producer thread calls iec_sync_logic_input; one consumer
 * thread loops over get_start, get (with get_signal_info), get_end until get_start returns
 * CALVEX_ETERMINATED after iec_sync_logic_terminate.
 */
#include "calvex.h" /* before the guard: calvex.h includes this header at its end */

#ifndef CALVEX_SYNC_H
#define CALVEX_SYNC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CALVEX_ETERMINATED (-2) /* iec_sync_logic_get_start: the buffer was terminated */
#define CALVEX_WAIT_FOREVER (-1)

/* Host semaphore: usually the head of a larger host record. */
typedef struct sem_counter sem_counter;
struct sem_counter {
  int (*set_count)(sem_counter *table, int32_t count);
  int (*up)(sem_counter *table);
  int (*down)(sem_counter *table, int32_t timeout);
};

/* Host lock; its two slots sit where the semaphore's first two do. */
typedef struct mutex_locker mutex_locker;
struct mutex_locker {
  int (*lock)(mutex_locker *table, int32_t argument);
  int (*unlock)(mutex_locker *table);
};

/* Clear the slots. */
CALVEX_API void sem_counter_init(sem_counter *table);
CALVEX_API void sem_counter_destroy(sem_counter *table);
/* Each calls its slot and returns the slot's result; CALVEX_EINVAL for a null table or empty slot. */
CALVEX_API int sem_counter_set_init_count(sem_counter *table, int32_t count);
CALVEX_API int sem_counter_up(sem_counter *table);
CALVEX_API int sem_counter_down(sem_counter *table, int32_t timeout);

CALVEX_API void mutex_locker_init(mutex_locker *table);
CALVEX_API int mutex_locker_lock(mutex_locker *table, int32_t argument);
CALVEX_API int mutex_locker_unlock(mutex_locker *table);
CALVEX_API void mutex_locker_destroy(mutex_locker *table);

typedef struct iec_sync_logic_private iec_sync_logic_private;

/* Caller-allocated. */
typedef struct iec_sync_logic {
  uint32_t inputs_per_block; /* block size / points of the last input, informative */
  uint32_t reserved;
  int64_t sync_period; /* > 0, in the time unit of the raw signals */
  uint32_t block_size; /* m, points per block */
  iec_sync_logic_private *priv;
} iec_sync_logic;

/* Synchronisation facts of a block, as of its hand-over to the consumer. */
typedef struct iec_sync_signal_info {
  uint32_t sync_start;    /* 1: the block starts at a synchronisation point */
  uint32_t sync_span;     /* 1: the block spans one */
  int64_t sequence_start; /* start: start of the sequence it begins; span: of the sequence it ends */
  int64_t boundary;       /* start: the next boundary; span: end of the last block handed over */
  int64_t block_end;      /* span: the block's own end time */
} iec_sync_signal_info;

/* Zeroes the object and allocates its state; CALVEX_EINVAL when that fails. */
CALVEX_API int iec_sync_logic_init(iec_sync_logic *sync);
/* Ring of n + 1 blocks of m points; the producer runs at most n blocks ahead of the consumer.
 * CALVEX_EEXIST when the ring exists, CALVEX_EINVAL for m or n of 0 or a failed allocation. */
CALVEX_API int iec_sync_logic_set_buffer(iec_sync_logic *sync, uint32_t m, uint32_t n);
/* Attaches both semaphores: filled blocks (count 0) and free slots (count n - 1: the producer holds
 * the block it fills and the one after it). The first failing count set's result, else 0 (also
 * before a ring exists). */
CALVEX_API int iec_sync_logic_sem_register(iec_sync_logic *sync, sem_counter *filled, sem_counter *free_slots);
/* Terminates, wakes the consumer and detaches both semaphores; the wake-up's result. */
CALVEX_API int iec_sync_logic_sem_unregister(iec_sync_logic *sync);
/* Sets the terminate flag and wakes the consumer; the wake-up's result. */
CALVEX_API int iec_sync_logic_terminate(iec_sync_logic *sync);
/* CALVEX_EINVAL (period unchanged) for a period <= 0. */
CALVEX_API int iec_sync_logic_set_sync_period(iec_sync_logic *sync, int64_t period);
/* Producer: appends one block. 0, or CALVEX_EINVAL for a buffer without ring, semaphores or period,
 * a source without samples, with more points than a block, with its end before its start, or with
 * several points at one time, and when waiting for a free slot failed (the next input waits again). */
CALVEX_API int iec_sync_logic_input(iec_sync_logic *sync, const electric_raw_signal *source);
/* Consumer: waits for a filled block; its index, CALVEX_EINVAL when the wait failed, or
 * CALVEX_ETERMINATED. */
CALVEX_API int iec_sync_logic_get_start(iec_sync_logic *sync);
/* Block i of the ring; null outside 0 .. n. */
CALVEX_API electric_raw_signal *iec_sync_logic_get(iec_sync_logic *sync, int32_t i);
/* Consumer: releases the block of the last get_start; the free semaphore's result. */
CALVEX_API int iec_sync_logic_get_end(iec_sync_logic *sync);
/* info zeroed, then filled for a flagged block: 1 when flagged, 0 when not, CALVEX_EINVAL for a
 * block outside the ring. */
CALVEX_API int iec_sync_get_signal_info(iec_sync_logic *sync, const electric_raw_signal *block,
                                        iec_sync_signal_info *info);
CALVEX_API void iec_sync_logic_destroy(iec_sync_logic *sync);

#ifdef __cplusplus
}
#endif

#endif /* CALVEX_SYNC_H */
