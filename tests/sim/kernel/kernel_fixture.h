// A clean kernel and one registered client for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "tvxsim.h"
#include "tvxsim.hpp"

class KernelTest : public testing::Test {
protected:
    void SetUp() override {
        tvxsim::reset();
        ASSERT_EQ(TvxMkClient("test client", 1, 0, &client), TVX_OK);
    }
    void TearDown() override { tvxsim::reset(); }

    std::uint8_t client = 0;
};
