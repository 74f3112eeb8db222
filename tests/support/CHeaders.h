#pragma once

// The LV2, lilv and X headers are C: their macros and casts trip our C++ warnings. Their includes
// go between these two.
#define ORVANT_BEGIN_C_HEADERS                                      \
    _Pragma ("GCC diagnostic push")                                 \
    _Pragma ("GCC diagnostic ignored \"-Wparentheses\"")            \
    _Pragma ("GCC diagnostic ignored \"-Wzero-as-null-pointer-constant\"") \
    _Pragma ("GCC diagnostic ignored \"-Wcast-align\"")             \
    _Pragma ("GCC diagnostic ignored \"-Wold-style-cast\"")

#define ORVANT_END_C_HEADERS _Pragma ("GCC diagnostic pop")
