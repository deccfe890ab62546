#include "foundation/pqdif_channel_defs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// The identifiers IEEE 1159.3 publishes for one owning tag (pqdif/data): the GUID's text or the
// value, and its name.
std::map<std::string, std::string> PublishedIds(const std::string& file, const std::string& tag) {
  std::ifstream in(std::string(PQDIF_DICTIONARY_DIR) + "/" + file);
  std::map<std::string, std::string> ids;
  std::string owner, name, id;
  std::getline(in, owner);  // header
  while (std::getline(in, owner, '\t') && std::getline(in, name, '\t') && std::getline(in, id)) {
    if (owner == tag) ids[id] = name;
  }
  return ids;
}

std::string GuidText(const PqdifGuid& g) {
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Every observation number 0-22 appears, in rising order, and every row's values fit its
// value block: the last value of the last channel ends inside the statistics record.
TEST(PqdifChannelDefsTest, PqdifRowsAreConsistent) {
  int observation = 0;
  for (const PqdifChannelDef& row : g_PqdifChannelDefs) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.observation == observation || row.observation == observation + 1);
    observation = row.observation;
    EXPECT_EQ(row.values == 1, row.valueStride == 0);
    int lastByte = row.offset + (row.channels - 1) * row.channelStride + (row.values - 1) * row.valueStride + 4;
    EXPECT_LE(lastByte, 7120);
  }
  EXPECT_EQ(observation, 22);
}

// Every identifier a channel row or a value series carries is one the standard publishes for
// its tag, and the series begin with the time series.
TEST(PqdifChannelDefsTest, PqdifIdentifiersAreThePublishedOnes) {
  const auto quantities = PublishedIds("ids-guid.tsv", "tagQuantityCharacteristicID");
  const auto measured = PublishedIds("ids-int.tsv", "tagQuantityMeasuredID");
  const auto units = PublishedIds("ids-int.tsv", "tagQuantityUnitsID");
  const auto phases = PublishedIds("ids-int.tsv", "tagPhaseID");
  const auto valueTypes = PublishedIds("ids-guid.tsv", "tagValueTypeID");
  ASSERT_FALSE(quantities.empty() || measured.empty() || units.empty() || phases.empty() || valueTypes.empty());
  for (const PqdifChannelDef& row : g_PqdifChannelDefs) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quantities.count(GuidText(row.quantity)), 1u) << GuidText(row.quantity);
    EXPECT_EQ(measured.count(std::to_string(row.measured)), 1u) << row.measured;
    EXPECT_EQ(units.count(std::to_string(row.units)), 1u) << row.units;
    for (int k = 0; k < row.channels; ++k) EXPECT_EQ(phases.count(std::to_string(row.phase + k)), 1u) << k;
  }
  std::set<std::string> series;
  for (const PqdifGuid& type : g_PqdifValueTypeGuids) {
    EXPECT_EQ(valueTypes.count(GuidText(type)), 1u) << GuidText(type);
    EXPECT_TRUE(series.insert(GuidText(type)).second) << GuidText(type) << " twice";
  }
  const auto first = valueTypes.find(GuidText(g_PqdifValueTypeGuids[0]));
  ASSERT_NE(first, valueTypes.end());
  EXPECT_EQ(first->second, "ID_SERIES_VALUE_TYPE_TIME");
}

}  // namespace
