#include "test_support.h"

#include <gtest/gtest.h>

#include "uci/storage.h"

void ensure_engine_initialised() {
    static const bool ready = init_engine();
    ASSERT_TRUE(ready);
}

std::string built_executable(const std::string& name) { return std::string(VORN_BUILD_DIR) + "/" + name; }
