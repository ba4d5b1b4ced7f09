// The moment the POSIX sleep sleeps to: whole seconds and milliseconds
// added, and a second carried once the nanoseconds reach one.
#include "sleep_deadline.h"

#include <gtest/gtest.h>

#include <ctime>

#include "named_case.h"

namespace {

// Each case is a start time, a count of milliseconds and the moment expected from momentAfter, and
// the one parameterized test checks both fields of the result. Seconds and nanoseconds are
// compared separately, so a missing carry shows in both.
struct Deadline : NamedCase<Deadline> {
  timespec from;
  unsigned milliseconds;
  timespec expected;
};

class SleepDeadline : public testing::TestWithParam<Deadline> {};

TEST_P(SleepDeadline, IsTheMomentThatManyMillisecondsOn) {
  const timespec moment = momentAfter(GetParam().from, GetParam().milliseconds);
  EXPECT_EQ(moment.tv_sec, GetParam().expected.tv_sec);
  EXPECT_EQ(moment.tv_nsec, GetParam().expected.tv_nsec);
}

// In PastASecond, 1999 ms split into 1 s and 999 ms: 999999999 + 999000000 gives 1998999999 ns, so
// one more second is carried, ending at 7 s and 998999999 ns.
INSTANTIATE_TEST_SUITE_P(
    Moments,
    SleepDeadline,
    testing::Values(Deadline{{"NoTime"}, {5, 123}, 0, {5, 123}},
                    Deadline{{"TheDialoguesPause"}, {5, 250000000}, 6000, {11, 250000000}},
                    Deadline{{"JustBelowASecond"}, {5, 998999999}, 1, {5, 999999999}},
                    Deadline{{"ExactlyASecond"}, {5, 999000000}, 1, {6, 0}},
                    Deadline{{"PastASecond"}, {5, 999999999}, 1999, {7, 998999999}},
                    Deadline{{"SecondsAndMilliseconds"}, {5, 0}, 61001, {66, 1000000}}),
    caseName);

}  // namespace
