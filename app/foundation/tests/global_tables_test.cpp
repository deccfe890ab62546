#include "foundation/global_tables.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/pqdif_channel_defs.h"

namespace {

TEST(GlobalTablesTest, WiringNamesKeepTheirSlotsAndBlanks) {
  // (Category - 1) x 4 + (sub-type - 1)
  EXPECT_EQ(g_WireTypeNames[(4 - 1) * 4 + (1 - 1)], "三相四线制-星形接法");
  EXPECT_EQ(g_WireTypeNames[(3 - 1) * 4 + (3 - 1)], "三相三线制-三角形接法");
  EXPECT_EQ(g_WireTypeNames[(1 - 1) * 4 + (3 - 1)], "");
  EXPECT_EQ(g_WireTypeShortNames[0], "一相两线带中线接法 ");
  EXPECT_EQ(g_WireTypeShortNames[6], "三相四线High leg接线  ");
  for (std::string_view s : g_WireTypeShortNames) EXPECT_EQ(s.back(), ' ') << s;
  EXPECT_EQ(g_PhaseLabels[0], "");
  EXPECT_EQ(g_PhaseLabels[3], "L3 ");
  EXPECT_EQ(g_QuantityNames[12], "总功功率");
  EXPECT_EQ(g_QuantityUnits[14], "Var");
  EXPECT_EQ(g_TrendLegendTexts[11], "红色-最大值,绿色-平均值,蓝色-最小值,黄色-CP95");
  EXPECT_EQ(g_TrendLegendTexts[17], "红色-平均值");
  EXPECT_EQ(g_TrendLegendTexts[20], "黄色-总功率因数");
  EXPECT_EQ(g_BaudRateNames[6].rate, 115200);
  EXPECT_EQ(g_WireTextRects[1].right, 480);
  EXPECT_EQ(std::strlen(g_PqdifSourceIdText), 38u);
}

// Every observation number 0-22 appears, in rising order, and every row's values fit its
// value block: the last value of the last channel ends inside the statistics record.
TEST(GlobalTablesTest, PqdifRowsAreConsistent) {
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
  EXPECT_STREQ(g_PqdifChannelDefs[51].name, "P Harmonic Power All");
  EXPECT_EQ(g_PqdifChannelDefs[7].offset, 7064);
  EXPECT_EQ(g_PqdifChannelDefs[7].quantity.Data1, 0x07EF68AFu);
  EXPECT_EQ(g_PqdifValueTypeGuids[0].Data1, 0xC690E862u);
  EXPECT_EQ(g_PqdifValueTypeGuids[4].Data4[7], 0xA3);
}

}  // namespace
