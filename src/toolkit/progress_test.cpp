// The progress bar of long runs.
#include "toolkit/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/runtime.h"
#include "rt/text.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

using test::DriveScreenTest;

TEST_F(DriveScreenTest, ProgressBarStopsAt53Blocks) {
  // MOSTRADOR adds to what TAM_CALC already holds, so it must start empty here.
  RT().vars.assign("TAM_CALC", Value(""), Where::program);
  // The loop stops at 53 of the 60 steps; a mode other than 1 writes through slot 10.
  MOSTRADOR(60, 2);
  EXPECT_EQ(RT().vars.get("TAM_CALC").as_text(), std::string(53, '\xB0'));
  EXPECT_EQ(term.dump(2, 0, 2, 79), "\n " + utf8_from_cp850(std::string(53, '\xB0')));
  RT().vars.assign("TAM_CALC", Value(""), Where::program);
  MOSTRADOR(3, 1);
  EXPECT_EQ(term.dump(20, 0, 20, 79), "\n" + std::string(19, ' ') + "░░░");
}

}  // namespace
}  // namespace kv
