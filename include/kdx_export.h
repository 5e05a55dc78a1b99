/* What a shared library of the suite exports, in one place for every compiler and OS. A
 * library's header defines its own API macro from these: KDX_EXPORT while that library is
 * built (its NAME_BUILDING definition), KDX_IMPORT for everyone else.
 *   ELF (the build hides every symbol by default): an export has default visibility; an
 *   import needs no mark.
 *   Windows: dllexport and dllimport. */
#ifndef KDX_EXPORT_H
#define KDX_EXPORT_H

#if defined(_WIN32)
#define KDX_EXPORT __declspec(dllexport)
#define KDX_IMPORT __declspec(dllimport)
#else
#define KDX_EXPORT __attribute__((visibility("default")))
#define KDX_IMPORT
#endif

/* The C calling convention, spelt out where a contract's functions and function types say their
 * convention (each contract has a macro of its own, defined from this one). */
#if defined(_WIN32)
#define KDX_CDECL __cdecl
#else
#define KDX_CDECL
#endif

/* Checks the calls of a printf-like function: argument `formatIndex` is the format, the
 * variable arguments start at `firstIndex` (counting from 1). Nothing where the compiler has
 * no such check. */
#if defined(__GNUC__) || defined(__clang__)
#define KDX_PRINTF_FORMAT(formatIndex, firstIndex) __attribute__((__format__(__printf__, formatIndex, firstIndex)))
#else
#define KDX_PRINTF_FORMAT(formatIndex, firstIndex)
#endif

#endif /* KDX_EXPORT_H */
