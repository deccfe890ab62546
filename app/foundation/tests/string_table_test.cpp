#include "foundation/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "foundation/string_table_data.h"

namespace {

struct Expected {
  unsigned int id;
  const char* text;
};

// Texts as the screens, start-up and acquisition code show or log them.
constexpr Expected kSpotChecks[] = {
    {104, "密码输入框"},
    {105, "请输入6位密码:"},
    {106, "参数设置"},
    {107, "设置LAN1的IP地址"},
    {114, "短时闪变越限值（0~30]"},
    {122, "电压中断启动阈值[1.0%~10.0%]"},
    {126, "确认新密码"},
    {132, "标称电压有效值(0~230V]"},
    {167, "SNTP服务器IP地址"},
    {170, "程序已经被打开！"},
    {171, "警告"},
    {172, "配置参数读取失败！"},
    {173, "系统初始化失败！"},
    {175, "创建显示实时数据事件失败！"},
    {177, "创建更新数据事件失败！"},
    {178, "打开GPM驱动失败！"},
    {182, "Can not Get SystemIdentityCode"},
    {186, "创建暂态事件记录EVENT失败！"},
    {188, "加载LED字体失败"},
    {196, "创建Comtrade写线程失败"},
    {200, "提升线程优先级错误"},
    {203, "  "},
    {204, "最小短路容量[0.1MVA~9999MVA]"},
    {207, "N相电流系数[1~9999]"},
};

TEST(StringTable, LoadsQuotedTexts) {
  for (const auto& expected : kSpotChecks) {
    std::string text = "stale";
    EXPECT_TRUE(LoadResString(text, expected.id)) << expected.id;
    EXPECT_EQ(text, expected.text) << expected.id;
  }
}

TEST(StringTable, EveryEntryIsFoundByItsId) {
  for (const auto& entry : kResStrings) {
    std::string text;
    ASSERT_TRUE(LoadResString(text, entry.id)) << entry.id;
    EXPECT_EQ(text, entry.text) << entry.id;
  }
}

TEST(StringTable, IdsAscendUniqueAndTextsFitTheBound) {
  for (std::size_t i = 0; i < std::size(kResStrings); ++i) {
    if (i > 0) {
      EXPECT_LT(kResStrings[i - 1].id, kResStrings[i].id) << "entry " << i;
    }
    const auto& text = kResStrings[i].text;
    EXPECT_FALSE(text.empty()) << kResStrings[i].id;
    // Every character of the table lies in the BMP: one UTF-16 unit per UTF-8 lead byte.
    const auto chars =
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    EXPECT_LE(static_cast<std::size_t>(chars), kMaxResStringChars) << kResStrings[i].id;
  }
}

TEST(StringTable, UnknownIdFailsAndEmptiesTheText) {
  // Below, between and above the table's ids, and the extremes.
  constexpr unsigned int kUnknown[] = {0, 1, 103, 113, 121, 174, 176, 189, 199, 208, UINT_MAX};
  for (unsigned int id : kUnknown) {
    std::string text = "stale";
    EXPECT_FALSE(LoadResString(text, id)) << id;
    EXPECT_TRUE(text.empty()) << id;
  }
}

}  // namespace
