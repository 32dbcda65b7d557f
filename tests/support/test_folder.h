// A folder of the running test case's own below the system's temporary folder, named after the
// process and the case, so that cases and suites of two build trees running at once never share
// one. Emptied when made; the fixture removes it in TearDown.
#pragma once

#include "core/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// kind tells the tests' folders apart in the temporary folder ("local", "lock", ...).
inline std::filesystem::path CaseFolderPath(const std::string& kind) {
    return std::filesystem::temp_directory_path() /
           ("tarvex-" + kind + "-" + std::to_string(core::ProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// The same folder, emptied and made.
inline std::filesystem::path FreshCaseFolder(const std::string& kind) {
    const std::filesystem::path dir = CaseFolderPath(kind);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace testsupport
