// Checks that need a process of their own (state the process keeps once set): the body
// runs in a gtest death-test child, which runs this program again on the same device root.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// Runs body, then ends the process: 0 when no check failed, else 1.
[[noreturn]] inline void runAndExit(const std::function<void()>& body)
{
    // The parent sees only the child's stderr: the failures are repeated there.
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
            result.message());
    }
    std::exit(failures == 0 ? 0 : 1);
}

// Runs the statements in a fresh process and expects every check in them to pass.
#define IN_FRESH_PROCESS(...)                                                              \
    do {                                                                                   \
        auto freshProcessBody_ = [&]() { __VA_ARGS__; };                                   \
        EXPECT_EXIT(runAndExit(freshProcessBody_), ::testing::ExitedWithCode(0), "");     \
    } while (0)
