// The declaration fee: time and size costs, the minimum, and the two readings of a
// declaration without recorded time.
#include "tax/fee.h"

#include <gtest/gtest.h>

namespace kv::fee {
namespace {

TEST(DeclarationFee, TimeAndSizeAtTheRatesRaisedToTheMinimum) {
  const Rates rates{1.00, 0.50, 120.00};
  struct Case {
    double seconds, bytes;
    WithoutTime without;
    double fee;
  };
  for (const Case& c : {
           Case{9000, 40000, WithoutTime::minimum, 170.00},  // 150 minutes + 40 thousand bytes
           Case{9000, 40000, WithoutTime::zero, 170.00},
           Case{600, 2000, WithoutTime::minimum, 120.00},  // 11.00, raised to the minimum
           Case{600, 2000, WithoutTime::zero, 120.00},
           Case{0, 50000, WithoutTime::minimum, 120.00},  // no time: the balance page's minimum
           Case{0, 500000, WithoutTime::minimum, 250.00},
           Case{0, 500000, WithoutTime::zero, 0.00},  // no time: no declaration was made
       }) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s, " << c.bytes << " bytes");
    EXPECT_DOUBLE_EQ(declaration_fee(c.seconds, c.bytes, rates, c.without), c.fee);
  }
  EXPECT_DOUBLE_EQ(time_cost(90, rates), 1.50);
  EXPECT_DOUBLE_EQ(size_cost(1500, rates), 0.75);
}

}  // namespace
}  // namespace kv::fee
