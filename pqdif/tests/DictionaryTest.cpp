// The dictionary against the published tables in the shared data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PqdifInfo.h"
#include "pqdif_vocabulary.h"

namespace {

const std::string kData = PQDIF_DATA_DIR;

std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  std::ifstream in(kData + "/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

GUID ParseGuid(const std::string& text) {
  GUID g{};
  std::string hex;
  for (char c : text)
    if (c != '-') hex.push_back(c);
  g.Data1 = static_cast<uint32_t>(std::stoul(hex.substr(0, 8), nullptr, 16));
  g.Data2 = static_cast<uint16_t>(std::stoul(hex.substr(8, 4), nullptr, 16));
  g.Data3 = static_cast<uint16_t>(std::stoul(hex.substr(12, 4), nullptr, 16));
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(std::stoul(hex.substr(16 + 2 * i, 2), nullptr, 16));
  return g;
}

TEST(Dictionary, TagsStandInThePublishedOrderWithTheirNames) {
  const auto& info = PQDIFInfo::GetInstance();
  const auto rows = ReadTsv("tags.tsv");
  ASSERT_EQ(rows.size(), 137u);
  for (const auto& r : rows) {
    const int index = std::stoi(r[0]);
    GUID g{};
    ASSERT_TRUE(info.GetTagByIndex(index, g));
    EXPECT_TRUE(IsGuidEqual(g, ParseGuid(r[2]))) << r[1];
    std::string name;
    ASSERT_TRUE(info.GetTagNameByIndex(index, name));
    EXPECT_EQ(name, r[1]);
  }
  GUID g{};
  EXPECT_FALSE(info.GetTagByIndex(137, g));
  EXPECT_FALSE(info.GetTagByIndex(-1, g));
}

TEST(Dictionary, IdentifiersResolveBothWaysPerOwningTag) {
  const auto& info = PQDIFInfo::GetInstance();
  const auto guids = ReadTsv("ids-guid.tsv");
  ASSERT_EQ(guids.size(), 351u);
  for (const auto& r : guids) {
    EXPECT_STREQ(info.GetNameOfID(ParseGuid(r[2])), r[1].c_str());
    GUID owner{};
    ASSERT_TRUE(info.GetTagFromName(r[0].c_str(), owner));
    GUID id{};
    ASSERT_TRUE(info.GetIDFromName(r[1].c_str(), id));
    EXPECT_TRUE(IsGuidEqual(id, ParseGuid(r[2])));
  }
  const auto ints = ReadTsv("ids-int.tsv");
  ASSERT_EQ(ints.size(), 166u);
  for (const auto& r : ints) {
    GUID owner{};
    ASSERT_TRUE(info.GetTagFromName(r[0].c_str(), owner));
    EXPECT_STREQ(info.GetNameOfID(owner, std::stoi(r[2])), r[1].c_str());
  }
  const struct {
    GUID tag;
    int count;
  } counts[] = {{tagDataSourceTypeID, 5},           {tagVendorID, 32}, {tagEquipmentID, 107},
                {tagQuantityCharacteristicID, 119}, {tagPhaseID, 32},  {tagQuantityUnitsID, 38}};
  for (const auto& c : counts) EXPECT_EQ(info.CountIDGUIDOfTag(c.tag) + info.CountIDIntOfTag(c.tag), c.count);
}

TEST(Dictionary, LookupsOfUnknownKeysAndNames) {
  const auto& info = PQDIFInfo::GetInstance();
  EXPECT_STREQ(info.GetNameOfTag(tagBlank), "< Blank >");
  GUID all255;
  std::memset(&all255, 0xFF, sizeof all255);
  EXPECT_STREQ(info.GetNameOfTag(all255), "< Unrecognized >");
  EXPECT_EQ(info.GetNameTag(all255), nullptr);
  EXPECT_STREQ(info.GetAliasTag(all255), "");
  EXPECT_STREQ(info.GetAliasTag(tagContainer), "tagContainer");
  GUID g{};
  EXPECT_TRUE(info.GetTagFromName("TAGCONTAINER", g));
  EXPECT_TRUE(IsGuidEqual(g, tagContainer));
  EXPECT_FALSE(info.GetTagFromName("tagContainer ", g));
  EXPECT_STREQ(info.GetNameOfID(tagPhaseID, 13), "ID_PHASE_TOTAL");
  EXPECT_STREQ(info.GetNameOfID(tagPhaseID, 10), "< Unrecognized >");
  INT4 v = 0;
  EXPECT_STREQ(info.GetIDIntOfTag(tagPhaseID, 10, v), "ID_PHASE_TOTAL");
  EXPECT_EQ(v, 13);
  EXPECT_STREQ(info.GetNameOfID(tagCompressionStyleID, 2), "ID_COMP_STYLE_RECORDLEVEL");
  EXPECT_STREQ(info.GetNameOfID(tagSettingPhysicalConnection, 4), "ID_3ELMENT_WYE");
  EXPECT_EQ(info.GetAliasType(41), nullptr);
  EXPECT_STREQ(info.GetAliasType(5), "");
  EXPECT_STREQ(info.GetNameOfType(50), "ID_PHYS_TYPE_TIMESTAMPPQDIF");
}

TEST(Dictionary, PhysicalTypeSizes) {
  const struct {
    INT4 code;
    INT4 bytes;
  } cases[] = {{-1, 1}, {0, 1},  {4, 1},  {12, 1},  {69, 1},  {70, 1}, {2, 2},
               {22, 4}, {41, 8}, {42, 8}, {43, 16}, {50, 12}, {60, 16}};
  for (const auto& c : cases) EXPECT_EQ(GetNumBytesByType(c.code), c.bytes) << c.code;
}

TEST(Dictionary, SelfCheckPasses) {
  testing::internal::CaptureStdout();
  PQDIFInfo::GetInstance().SelfCheck();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ID_PHASE_TOTAL"), std::string::npos);
}

}  // namespace
