// The names and manifest lines of a series of sensor-network models, which orvanta-generate and
// the Python module both write.
#include <gtest/gtest.h>

#include <cstdint>

#include "SensorSeries.h"

namespace {

using orvanta_generate::RadiusOf;
using orvanta_generate::RadiusSquaredOf;

// Guards against a manifest radius that reads back as another network: every squared radius
// from the smallest to the field's half side comes back from the radius written for it.
TEST(SensorSeries, TheRadiusWrittenGivesBackItsSquaredRadius) {
    const std::int64_t half = orvanta_generate::kFieldSide / 2;
    const std::int64_t squares[] = {1, 2, 4294, orvanta_generate::kDefaultRadiusSquared,
                                    half * half - 1, half * half};
    for (const std::int64_t squared : squares)
        EXPECT_EQ(RadiusSquaredOf(RadiusOf(squared)), squared) << squared;
    EXPECT_EQ(RadiusSquaredOf(0.5), half * half);
    EXPECT_EQ(RadiusSquaredOf(0.15450968055576647), orvanta_generate::kDefaultRadiusSquared);
}

// Guards against names that the readers of a series do not find: the writer's file name and
// the manifest beside it, numbers padded.
TEST(SensorSeries, NamesArePadded) {
    EXPECT_EQ(orvanta_generate::ModelFileName(0, 0), "WSN_00_000.LP");
    EXPECT_EQ(orvanta_generate::ModelFileName(99, 999), "WSN_99_999.LP");
    EXPECT_EQ(orvanta_generate::ModelFileName(5, 42), "WSN_05_042.LP");
    EXPECT_EQ(orvanta_generate::ManifestFileName(7), "WSN_07.manifest.csv");
}

// Guards against a manifest line whose columns drift from its header.
TEST(SensorSeries, TheManifestLineHoldsTheHeadersColumns) {
    orvanta_generate::SensorParameters parameters;
    parameters.sensors = 60;
    parameters.covers = 45;
    parameters.targets = 7;
    parameters.batteryLow = 3;
    parameters.batteryHigh = 9;
    parameters.seed = 18446744073709551615ULL;
    EXPECT_STREQ(orvanta_generate::kManifestHeader,
                 "file,series,experiment,sensors,covers,targets,radius,battery_low,battery_high,"
                 "base_seed,seed,version\n");
    EXPECT_EQ(orvanta_generate::ManifestLine(2, 17, parameters, 5, "1.1.0"),
              "WSN_02_017.LP,2,17,60,45,7,0.15450968055576647,3,9,5,18446744073709551615,1.1.0\n");
}

}  // namespace
