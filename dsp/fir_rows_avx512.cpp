// fir_rows for processors with AVX-512: 8 doubles a register.
#define FIR_ROWS_NAME fir_rows_avx512
#define FIR_ROWS_LANES 8
#define FIR_ROWS_REGISTERS 8
#include "dsp/fir_rows_kernel.inc"
