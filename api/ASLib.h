/* Small string helpers of the host. */
#ifndef TETRAX_API_ASLIB_H
#define TETRAX_API_ASLIB_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kASLibSuiteName "AS Lib Suite"
#define kASLibSuiteVersion 1002
typedef struct ASLibSuite {
    /* Copies the zero-terminated src into dst, which the caller sizes; returns dst. */
    char* (*CopyString)(char* dst, const char* src);
} ASLibSuite;

#ifdef __cplusplus
}
#endif

#endif
