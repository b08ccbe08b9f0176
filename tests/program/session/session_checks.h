#pragma once

#include <gtest/gtest.h>

#include "program/session/frame_query.h"
#include "program/session/session_runner.h"

namespace ebsim::session {

// Runs the keys headless in the fixture folder and requires a normal end
// with a screenshot; the test stops at the first of these that fails.
#define EBSIM_RUN_SESSION(var, keys)                                               \
  const ::ebsim::session::Session var = ::ebsim::session::RunHeadless(keys);       \
  ASSERT_EQ((var).status, 0) << "keys " << (keys) << "\nstderr: " << (var).err;    \
  ASSERT_TRUE((var).screen.has_value()) << "keys " << (keys) << ": no screenshot"; \
  EXPECT_EQ((var).err, "") << "keys " << (keys)

}  // namespace ebsim::session
