// The test dialog: one of every standard control, with Chinese texts, built from a template.
#pragma once
#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/edit.h"
#include "gui/listbox.h"
#include "gui/listview.h"
#include "gui/static_control.h"

namespace gui::test {

inline constexpr int kDialogId = 100;
enum { kLabel = 10, kOk, kCheck, kRadio1, kRadio2, kEdit, kList, kView, kGroup, kOwner };

inline const DialogTemplate kTemplate{
    kDialogId,
    "控件",
    0,
    {0, 0, 228, 146},
    20,
    400,
    {
        {kLabel, kClassStatic, "电压 Voltage 220.0 V", SS_LEFT, {4, 4, 100, 12}},
        {kGroup, kClassButton, "接线方式", BS_GROUPBOX, {4, 14, 100, 46}},
        {kRadio1, kClassButton, "三相四线", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, {8, 23, 96, 33}},
        {kRadio2, kClassButton, "三相三线", BS_AUTORADIOBUTTON, {8, 34, 96, 44}},
        {kCheck, kClassButton, "启用录波", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, {4, 49, 100, 59}},
        {kEdit, kClassEdit, "192.168.1.10", WS_BORDER | WS_TABSTOP, {4, 62, 100, 73}},
        {kList, kClassListBox, "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, {4, 76, 100, 120}},
        {kView, kClassListView, "", LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, {106, 4, 224, 120}},
        {kOwner, kClassButton, "", BS_OWNERDRAW | WS_TABSTOP, {4, 126, 100, 140}},
        {kOk, kClassButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, {106, 126, 150, 140}},
    }};

// The test dialog: records notifications and draws the owner-drawn button.
class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(kDialogId, nullptr) {}
  bool OnInitDialog() override {
    auto* list = static_cast<CListBox*>(GetDlgItem(kList));
    for (const char* s : {"A相电压", "B相电压", "C相电压", "零序电压", "频率", "闪变", "谐波"}) list->AddString(s);
    auto* view = static_cast<CListCtrl*>(GetDlgItem(kView));
    view->InsertColumn(0, "序号", LVCFMT_LEFT, 60);
    view->InsertColumn(1, "事件", LVCFMT_LEFT, 140);
    for (int i = 0; i < 20; ++i) {
      view->InsertItem(i, std::to_string(i + 1));
      view->SetItemText(i, 1, i % 2 ? "电压暂降" : "电压暂升");
    }
    static_cast<CButton*>(GetDlgItem(kRadio1))->SetCheck(BST_CHECKED);
    return true;
  }
  bool OnCommand(int id, int code, CWnd* control) override {
    log.push_back("cmd " + std::to_string(id) + "/" + std::to_string(code));
    return CDialog::OnCommand(id, code, control);
  }
  bool OnNotify(int id, NotifyHeader* hdr, LRESULT* result) override {
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* c = reinterpret_cast<ListViewChange*>(hdr);
      log.push_back("lv " + std::to_string(c->item) + " " + std::to_string(c->oldState) + "->" +
                    std::to_string(c->newState));
    }
    return false;
  }
  void OnDrawItem(int id, DrawItemInfo& info) override {
    info.dc->GradientFill(info.rcItem, Rgb(0, 60, 120), Rgb(0, 0, 0), true);
    info.dc->SetTextColor(Rgb(255, 255, 255));
    info.dc->SetBkMode(BkMode::Transparent);
    info.dc->DrawText("自绘按钮", &info.rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  void OnOK() override { log.push_back("ok"); }
  std::vector<std::string> log;
};

}  // namespace gui::test
