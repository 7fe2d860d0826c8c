// The row sort: SROWR orders the rows of a single-precision column-major matrix
// in place by key columns (an unstable quicksort whose order of equal rows is
// part of every report), together with the routines it is built from: the
// missing-key pass, the row quicksort, the vector sorts, the row and column
// permutations and the strided vector primitives.
#pragma once

#include <cstdint>
#include <exception>

namespace zorvellix {

// Thrown when an error level holding a terminal error is closed: the report has
// already been printed by the error service, and the program must end with
// exit_status(). The error stack is empty again when this is thrown.
class terminal_error : public std::exception {
 public:
  const char* what() const noexcept override { return "terminal error in the row sort"; }
  int exit_status() const { return 1; }
};

// Every argument is passed by reference, as the routines of the row sort are
// called: scalars as references, arrays as a pointer to their element 1.
// Matrices are stored column by column: element (i, j), both from 1, is
// storage element (j-1)*LD + i. Every argument error is a terminal error: it is
// printed at once and the routine throws terminal_error as it returns.

// ------------------------------------------------------------ driver (SROWR)

// Sorts rows 1..NROW of X (LDX x NCOL floats) by the key columns
// INDKEY(1..NKEY), INDKEY(1) deciding first, moving whole rows.
// ICOMP 0 compares keys by value (+0 equals -0), 1 by absolute value.
// IORDR 0 ascending, 1 descending: the descending order is the ascending one
// reversed, so rows with equal keys come out in the reverse of the quicksort's
// order. Rows holding a NaN in a key column are moved last (not sorted) and
// counted in missing_key_rows; an infinity is an ordinary value.
// IRET 0: X sorted; 1: X back in its input order; both set group_count and
// group_sizes(1..group_count), the sizes of the runs of rows equal on every key
// in output order. IRET 2: X sorted; 3: X unchanged; neither writes the
// groups. row_permutation(i) is the input row at output position i (positive;
// with IORDR 1 and missing keys all NROW entries are reversed, so the missing
// rows are listed first). When every row has a missing key, group_count is 0.
// Takes two work arrays for the call; failing that, terminal error 4.
void SROWR(const std::int32_t& NROW, const std::int32_t& NCOL, float* X, const std::int32_t& LDX,
           const std::int32_t& ICOMP, const std::int32_t& IORDR, const std::int32_t& IRET,
           const std::int32_t& NKEY, const std::int32_t* INDKEY, std::int32_t* row_permutation,
           std::int32_t& group_count, std::int32_t* group_sizes, std::int32_t& missing_key_rows);

// The worker of SROWR with the same 13 arguments and its work arrays:
// sort_work of 2*J floats and sort_index_work of J + K integers, where
// J = max(NROW, NCOL) and K = INT(ln J * 2.8854f + 2.0f). Checks LDX, ICOMP,
// IORDR, IRET, NKEY and INDKEY (a column named twice is terminal error 10).
void S2OWR(const std::int32_t& NROW, const std::int32_t& NCOL, float* X, const std::int32_t& LDX,
           const std::int32_t& ICOMP, const std::int32_t& IORDR, const std::int32_t& IRET,
           const std::int32_t& NKEY, const std::int32_t* INDKEY, std::int32_t* row_permutation,
           std::int32_t& group_count, std::int32_t* group_sizes, std::int32_t& missing_key_rows,
           float* sort_work, std::int32_t* sort_index_work);

// Replaces permutation(1..n) of 1..n (signs ignored) by its inverse, with
// positive entries; work holds n floats. Exact for n up to 2^24.
void invert_permutation(const std::int32_t& n, std::int32_t* permutation, float* work);

// Turns the group marks of S5OWR in row_permutation(1..nsort) into
// group_sizes(1..group_count), one per run of entries of one sign, and makes
// every entry positive.
void count_key_groups(std::int32_t* row_permutation, std::int32_t* group_sizes,
                      const std::int32_t& nsort, std::int32_t& group_count);

// Reverses the order of rows 1..nsort of X, whole rows of NCOL floats.
void reverse_rows(const std::int32_t& nsort, const std::int32_t& NCOL, float* X,
                  const std::int32_t& LDX);

// ------------------------------------------------------------- missing keys

// True when the bits of x are a NaN: exponent all ones, fraction not zero,
// whatever the sign, quiet or signalling. Raises no floating-point exception.
bool is_nan_value(const float& x);

// Position (1..n) of the first NaN among sx(1), sx(1+incx), ..., or 0 if none.
// n = 0 or incx = 0 gives 0 without reading. n < 0 is terminal error 1,
// incx < 0 terminal error 2 (routine "ISANAN").
std::int32_t ISANAN(const std::int32_t& n, const float* sx, const std::int32_t& incx);

// Moves the rows of X that hold a NaN in a key column below the others and
// counts them in missing_key_rows. Keys: columns 1..-IIND when IIND < 0, the
// IIND columns IND(1..IIND) when IIND > 0. row_permutation(1..NROW) receives
// exchange records: 0, except at the upper position i of each row exchange,
// which holds the lower position k > i. Argument errors are terminal (codes 1
// to 6, routine "MVNAN").
void MVNAN(const std::int32_t& NROW, const std::int32_t& NCOL, const std::int32_t& IIND,
           const std::int32_t* IND, float* X, const std::int32_t& LDX,
           std::int32_t* row_permutation, std::int32_t& missing_key_rows);

// ------------------------------------------------------------ row quicksort

// Compares n key values of a (stride inca) with those of b (stride incb), a
// negative stride starting at the far end: result -1, 0 or +1 from the first
// unequal pair; +1 when that pair is unordered (a NaN on either side); 0 when
// all are equal or n < 1. +0 equals -0. The _abs form compares |a| with |b|.
void compare_key_rows(const std::int32_t& n, const float* a, const std::int32_t& inca,
                      const float* b, const std::int32_t& incb, std::int32_t& result);
void compare_key_rows_abs(const std::int32_t& n, const float* a, const std::int32_t& inca,
                          const float* b, const std::int32_t& incb, std::int32_t& result);

using key_compare = void(const std::int32_t&, const float*, const std::int32_t&, const float*,
                         const std::int32_t&, std::int32_t&);

// Sorts rows 1..nsort of X ascending on key columns 1..NKEY with compare,
// moving whole rows (NCOL floats) with their row_permutation entries, and
// leaves group marks in the signs: entry nsort positive, entry i with the sign
// of entry i+1 when rows i and i+1 are equal on the keys, the opposite sign
// otherwise. Rows equal on the keys are never exchanged by a partition.
// Preconditions, not checked: nsort >= 1, 1 <= NKEY <= NCOL, LDX >= nsort, no
// NaN key, row_permutation positive, sort_work of 2*NCOL floats, pending
// stacks of more than floor(log2 nsort) entries each.
void S5OWR(key_compare& compare, float* X, const std::int32_t& LDX, const std::int32_t& nsort,
           const std::int32_t& NCOL, const std::int32_t& NKEY, std::int32_t* row_permutation,
           float* sort_work, std::int32_t* pending_high, std::int32_t* pending_low);

// ------------------------------------------------------------- vector sorts

// IB(1..N) := IA(1..N) in ascending order; IA and IB may be the same vector.
// N < 1 is terminal error 1 (routine "SVIGN").
void SVIGN(const std::int32_t& N, const std::int32_t* IA, std::int32_t* IB);

// RB(1..N) := RA(1..N) in non-decreasing order of absolute value, each value
// with its sign (-0 stays -0), the entries of IPERM (all positive on entry)
// moved with their values. RA and RB may be the same vector. RA must hold no
// NaN. Equal absolute values keep the order the partition scheme leaves them.
// N < 1 is terminal error 1 (routine "SVRBP").
void SVRBP(const std::int32_t& N, const float* RA, float* RB, std::int32_t* IPERM);

// -------------------------------------------------------------- permutation

// IPATH 1: APER(i, j) = A(IPERMU(i), j), rows permuted; IPATH 2:
// APER(i, k) = A(i, IPERMU(k)), columns permuted, through row_work (NCA floats).
// APER may be A itself (with LDAPER = LDA). IPERMU is marked in its signs while
// the call runs and comes back unchanged. Argument errors are terminal
// (codes 1 to 7, routine "P2RMA"; bad IPERMU entries are PERMU's error 3).
void P2RMA(const std::int32_t& NRA, const std::int32_t& NCA, float* A, const std::int32_t& LDA,
           std::int32_t* IPERMU, const std::int32_t& IPATH, float* APER, const std::int32_t& LDAPER,
           float* row_work);

// IPATH 1: XPERMU(i) = X(IPERMU(i)); IPATH 2: XPERMU(IPERMU(i)) = X(i).
// XPERMU may be X. Values are moved bit for bit. Errors (routine "PERMU"):
// 1 N < 1, 2 IPATH not 1 or 2 (nothing written), 3 an entry outside 1..N
// (XPERMU then holds X unpermuted and IPERMU its input values).
void PERMU(const std::int32_t& N, const float* X, std::int32_t* IPERMU, const std::int32_t& IPATH,
           float* XPERMU);

// ------------------------------------------------------ strided primitives

// Vectors are their element 1 with a length and a stride. n <= 0 touches
// nothing. The copy and the swaps address from the end: with a negative stride
// element 1 is the last in storage. The fills and the conversion address from
// the start. The two vectors of a copy or a swap are disjoint or identical.
void swap_index_vectors(const std::int32_t& n, std::int32_t* ix, const std::int32_t& incx,
                        std::int32_t* iy, const std::int32_t& incy);
void copy_integer_vector(const std::int32_t& n, const std::int32_t* ix, const std::int32_t& incx,
                         std::int32_t* iy, const std::int32_t& incy);
// Copies the bits unchanged: NaNs (signalling ones too) and -0 included.
void copy_real_vector(const std::int32_t& n, const float* sx, const std::int32_t& incx, float* sy,
                      const std::int32_t& incy);
// incx >= 1.
void fill_integer_vector(const std::int32_t& n, const std::int32_t& value, std::int32_t* ix,
                         const std::int32_t& incx);
void swap_real_vectors(const std::int32_t& n, float* sx, const std::int32_t& incx, float* sy,
                       const std::int32_t& incy);
// Nearest float, ties to even: exact up to 2^24; 2^24 + 1 becomes 2^24.
void integer_to_real_vector(const std::int32_t& n, const std::int32_t* ix, const std::int32_t& incx,
                            float* sy, const std::int32_t& incy);
// ix(i) := start + (i-1)*step, wrapping in 32-bit arithmetic.
void fill_integer_sequence(const std::int32_t& n, std::int32_t* ix, const std::int32_t& incx,
                           const std::int32_t& start, const std::int32_t& step);

}  // namespace zorvellix
