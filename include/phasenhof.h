/* libphasenhof-metal: the quantum-circuit simulation library's exported interface.
 * Every returned text belongs to the library: ph_rechnen's, ph_faehigkeiten's and ph_qasm's stay valid
 * until the next call of the same function on the same thread (calls on other threads leave them alone),
 * ph_version's for the life of the process. The caller never frees them. ph_treiber_laden, ph_abbrechen,
 * ph_fortschritt, ph_version and ph_qasm take no lock; the others are serialised by one library-wide lock,
 * so runs of several threads take turns. The shots kept for ph_feld and ph_text are the last run's of any
 * thread. */
#ifndef PHASENHOF_H
#define PHASENHOF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the graphics drivers and lets each set up its devices, which some do by changing the process
 * environment: a program that starts threads before ph_start calls it first, before any thread, so that
 * the library's first device search changes nothing under them. Opens no device and builds nothing; only
 * the first call does anything, and nothing on a machine known to have no device. Takes no lock; needs no
 * start. */
void ph_treiber_laden(void);

/* Starts the library with 1..20 threads, setting the graphics drivers up first as ph_treiber_laden does.
 * 0: started (or already started with this count); 1: threads out of range; 2: already started with
 * another count; 3: a start setting (PH_RAHMEN_K, PH_CLIFFORD_MIN) is out of range. */
int ph_start(int threads);

/* Runs a native program text (PHASENHOF_CORE_V1 ...); answers the result JSON or {"error":"..."}. */
const char* ph_rechnen(const char* text, size_t length);

/* The library's version text. */
const char* ph_version(void);

/* The capability JSON: version, limits, threads, graphics device, precisions, formats. */
const char* ph_faehigkeiten(void);

/* Asks the running program to stop; it then answers {"error":"Cancelled"}. */
void ph_abbrechen(void);

/* Progress of the running program, 0..1. */
double ph_fortschritt(void);

/* Translates OpenQASM 2.0 or the OpenQASM 3 subset into native instruction lines (answer JSON). */
const char* ph_qasm(const char* text, size_t length);

/* Copies the shots of the last "samples packed" run: count x width bytes of 0/1, row-major by shot.
 * 0 when written, 1 when count or width do not match the stored shots. */
int ph_feld(uint8_t* out, size_t count, int width);

/* As ph_feld, as count lines of width characters '0'/'1' (most significant bit first), joined by '\n',
 * without a final newline or terminating zero. */
int ph_text(char* out, size_t count, int width);

#ifdef __cplusplus
}
#endif

#endif
