#include "program_fixture.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "gui/desktop.h"
#include "gui/text_record.h"
#include "shell/navigation_items.h"
#include "offline_setup.h"
#include "screen_test_env.h"
#include "wake_up_guard.h"

namespace screentest {

namespace {

int ParentOf(int id) {
  for (const NavigationItem& item : kNavigationItems)
    if (item.id == id) return item.parent;
  return -1;
}

}  // namespace

void ProgramTest::SetUp() {
  ProgramDir();  // the environment laid out the program directory
  GuiTest::SetUp();
  gui::SetTextRecording(true);
  m_Device.StorageCard();
  kxoffline::MapNoSerialPorts(m_Device.Path());
  std::filesystem::copy_file(std::filesystem::path(KX_CONFIG_DIR) / "scenario.ini", m_Device.Path() + "scenario.ini");
  // The registry names the storage card's folder, as the run command lays it out.
  std::ofstream(m_Device.Path() + "registry.ini")
      << "[System\\StorageManager\\Profiles\\SDMemory]\nFolder=sz:Storage Card\n";
}

void ProgramTest::TearDown() {
  if (m_Started) m_Frame.GetDataCenter().Release();
  m_Frame.DestroyWindow();
  gui::SetTextRecording(false);
  GuiTest::TearDown();
}

void ProgramTest::WriteScenario(const std::string& text) {
  std::ofstream(m_Device.Path() + "scenario.ini", std::ios::binary | std::ios::trunc) << text;
}

void ProgramTest::StartProgram() {
  Desk().SetMainWindow(&m_Frame);
  ASSERT_TRUE(m_Frame.Create(true)) << ::testing::PrintToString(m_Debug.Take());
  m_Started = true;
  Settle();
}

void ProgramTest::Press(uint32_t key) {
  Desk().InjectKey(key, true);
  Desk().InjectKey(key, false);
  HandleInputUntil([key](const gui::Msg& m) { return m.message == gui::WM_KEYUP && m.wParam == key; });
}

void ProgramTest::OpenItem(int id) {
  std::vector<int> path;
  for (int at = id; at > 0; at = ParentOf(at)) path.insert(path.begin(), at);
  ASSERT_FALSE(path.empty() || ParentOf(path.front()) != 0) << "no navigation item " << id;
  CPictureTreeCtrl& tree = m_Frame.GetNaviTree();
  constexpr int kMostPresses = int(std::size(kNavigationItems));
  // Back gives the keys to the tree and then climbs to the top level.
  auto atTop = [&] {
    CPictureTreeItem* at = tree.GetCursorItem() ? tree.GetCursorItem() : tree.GetSelectedItem();
    return m_Frame.GetKeyTargetWnd() == &tree && (!at || at->parent == tree.GetRootItem());
  };
  for (int i = 0; i < kMostPresses && !atTop(); ++i) Press(KEY_BACK);
  ASSERT_TRUE(atTop()) << "back does not bring the tree's cursor to the top level";
  auto cursorOn = [&](int item) { return tree.GetCursorItem() && tree.GetCursorItem()->id == item; };
  for (int item : path) {
    for (int i = 0; i < kMostPresses && !cursorOn(item); ++i) Press(KEY_DOWN);
    ASSERT_TRUE(cursorOn(item)) << "the tree's cursor does not reach item " << item;
    Press(KEY_OK);
  }
}

void ProgramTest::TapAt(gui::Point screen) {
  Desk().InjectTouch(screen, gui::TouchAction::Down);
  Desk().InjectTouch(screen, gui::TouchAction::Up);
  HandleInputUntil([](const gui::Msg& m) { return m.message == gui::WM_LBUTTONUP; });
}

gui::Point ProgramTest::ItemCentre(int id) {
  CPictureTreeCtrl& tree = m_Frame.GetNaviTree();
  const CPictureTreeItem* item = tree.FindItem(tree.GetRootItem(), id);
  if (!item || item->rect.IsEmpty()) {
    ADD_FAILURE() << "navigation item " << id << " is not drawn";
    return {-1, -1};
  }
  return tree.ClientToScreen({(item->rect.left + item->rect.right) / 2, (item->rect.top + item->rect.bottom) / 2});
}

void ProgramTest::TapItem(int id) {
  const gui::Point centre = ItemCentre(id);
  Desk().InjectTouch(centre, gui::TouchAction::Down);
  Desk().InjectTouch(centre, gui::TouchAction::Up);
  ASSERT_TRUE(RunUntilDispatched([](const gui::Msg& m) { return m.message == gui::WM_LBUTTONUP; }, kInputTimeoutMs))
      << "the program did not take the tap on item " << id;
  // The tree draws itself again after the tap (waited for here: a settled queue would have
  // taken that paint already).
  const gui::WindowHandle tree = m_Frame.GetNaviTree().GetHandle();
  ASSERT_TRUE(RunUntilDispatched([tree](const gui::Msg& m) { return m.hwnd == tree && m.message == gui::WM_PAINT; },
                                 kInputTimeoutMs))
      << "the tree was not drawn again after a tap on item " << id;
  Settle();
}

void ProgramTest::HandleInputUntil(const std::function<bool(const gui::Msg&)>& last) {
  ASSERT_TRUE(RunUntilDispatched(last, kInputTimeoutMs))
      << "the program did not take the injected input within " << kInputTimeoutMs << " ms";
  Settle();
}

void ProgramTest::Settle() {
  const gui::WindowHandle frame = m_Frame.GetHandle();
  ASSERT_TRUE(gui::PostMessage(frame, kSettleMarker));
  ASSERT_TRUE(RunUntilDispatched([frame](const gui::Msg& m) { return m.hwnd == frame && m.message == kSettleMarker; },
                                 kInputTimeoutMs))
      << "the program did not handle its queued messages within " << kInputTimeoutMs << " ms";
  // Then what the queue holds until it runs empty (paints and due timers come only then), for
  // a bounded time: the board may never let it run empty.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
  gui::Msg msg;
  while (std::chrono::steady_clock::now() < end && Desk().PeekMessage(&msg)) Desk().DispatchMessage(msg);
}

bool ProgramTest::RunUntilDispatched(const std::function<bool(const gui::Msg&)>& last, int timeoutMs) {
  WakeUpGuard guard(m_Frame.GetHandle(), timeoutMs);
  gui::Msg msg;
  while (!guard.Expired()) {
    if (!Desk().GetMessage(&msg)) return false;
    Desk().DispatchMessage(msg);
    if (last(msg)) return true;
  }
  return false;
}

bool ProgramTest::WaitForNotices(const gui::CWnd& page, uint32_t message, int count, int timeoutMs) {
  int seen = 0;
  return WaitForNotice(
      page, message, [&] { return ++seen >= count; }, timeoutMs);
}

bool ProgramTest::WaitForNotice(const gui::CWnd& page, uint32_t message, const std::function<bool()>& done,
                                int timeoutMs) {
  const gui::WindowHandle target = page.GetHandle();
  return RunUntilDispatched([&](const gui::Msg& m) { return m.hwnd == target && m.message == message && done(); },
                            timeoutMs);
}

}  // namespace screentest
