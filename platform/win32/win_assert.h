// Assertion reports for programming errors. A failed assertion prints one
// line to stderr (and reaches the test hook) and execution goes on, so the
// caller's own failure path (return false / NULL / -1) runs next.
#pragma once

void ReportAssertion(const char* message, const char* file, int line);

// Reports `msg` when `cond` is false.
#define ASSERT_MSG(cond, msg)                                  \
    do {                                                       \
        if (!(cond)) ReportAssertion((msg), __FILE__, __LINE__); \
    } while (0)

// Reports the expression's own text, e.g. ASSERT_EXPR(!v.empty() && "値が空です").
#define ASSERT_EXPR(expr) ASSERT_MSG((expr), #expr)
