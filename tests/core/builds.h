// A fixture that runs a test once for each build of the block kernels
// (kernels.h): the baseline build everywhere, the AVX2 build where the
// processor has AVX2 and FMA (skipped elsewhere). Instantiate a suite with
// ZC_EACH_BUILD(Suite).
#pragma once

#include <gtest/gtest.h>

#include "kernels.h"

namespace zctest {

class EachBuild : public testing::TestWithParam<zc::Build> {
protected:
  void SetUp() override {
    before_ = zc::kernelbuild();
    if (!zc::usekernelbuild(GetParam())) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  }
  void TearDown() override { zc::usekernelbuild(before_); }

private:
  zc::Build before_ = zc::Build::baseline;
};

inline std::string buildname(const testing::TestParamInfo<zc::Build>& i) {
  return i.param == zc::Build::avx2 ? "avx2" : "baseline";
}

} // namespace zctest

#define ZC_EACH_BUILD(Suite)                                                                         \
  INSTANTIATE_TEST_SUITE_P(Builds, Suite, testing::Values(zc::Build::baseline, zc::Build::avx2),  \
                           zctest::buildname)
