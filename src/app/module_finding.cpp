// "Find Module…": the module finder run from the window, its progress in
// the status line, and what it found set in the form and said in the log.
#include <string>

#include "app/main_form.h"
#include "app/sequence_results.h"
#include "ui/gbk.h"

namespace tw::app {
namespace {

std::string Rate(int baud) { return std::to_string(baud) + " Bd"; }

Wording Trying(const FinderProgress& p) {
  const std::string n = std::to_string(p.number), total = std::to_string(p.total);
  return {"Finding the module: trying " + Rate(p.baud) + ", " + n + " of " + total,
          ui::GbkFromUtf8("正在查找模块：尝试 " + std::to_string(p.baud) + " 波特率，第 " + n + " 个，共 " + total +
                          " 个")};
}

Wording Found(const FinderResult& r) {
  const std::string first = r.models.front()->name;
  if (r.models.size() == 1) {
    return {"Found a " + first + " at " + Rate(r.baud) + ": the rate and the model are set; Read All reads it.",
            ui::GbkFromUtf8("在 " + std::to_string(r.baud) + " 波特率下找到 " + first +
                            "：已设置波特率和型号；点击“读取模块信息”即可读取。")};
  }
  const std::string alike = ModelNames(r.models, ", ", " or ");
  const std::string alikeZh = ModelNames(r.models, " 或 ", " 或 ");
  return {"Found a module at " + Rate(r.baud) + " that answers as " + alike + " alike: " + first +
              " is set; pick another of them under Model Number if the module is one.",
          ui::GbkFromUtf8("在 " + std::to_string(r.baud) + " 波特率下找到模块，其应答与 " + alikeZh + " 相同：已设置 " +
                          first + "；如模块是其中另一种，请在“模块型号”中选择。")};
}

}  // namespace

void TForm1::ButtonFindModuleClick() {
  // While it runs its button is the way out of it.
  if (finder_->Running()) return finder_->Stop();
  if (ReadStep != kIdle || WriteStep != kIdle) return;
  if (!PortOpen()) {
    // Opened as its own button opens it; a failure has said why.
    ButtonOpenPortClick();
    if (!PortOpen()) return;
  }
  EnterBusyState();
  stopButton_ = ButtonFindModule;
  stopButton_->SetEnabled(true);
  stopButton_->SetText(StopButtonCaption().In(ChosenLanguage()));
  finder_->Start(
      {},
      [this](const FinderProgress& p) {
        if (!p.said.empty()) return;  // the questions within a rate go by too fast to read
        const Wording w = Trying(p);
        ShowStatus(w.english, w.chinese);
      },
      [this](const FinderResult& r) { ModuleFound(r); });
}

void TForm1::ModuleFound(const FinderResult& r) {
  LeaveBusyState();
  Wording w;
  if (r.stopped) {
    w = {"Find Module stopped; the rate and the model are as they were.",
         ui::GbkFromUtf8("已停止查找模块；波特率和型号保持不变。")};
  } else if (!r.error.empty()) {
    w = {"Find Module ended: " + r.error + ".", ui::GbkFromUtf8("查找模块已结束：端口出错。")};
  } else if (r.models.empty()) {
    w = {
        "Find Module: no module answered at any rate. Check the wiring (TX and RX crossed?) and that the module is "
        "in AT-command mode.",
        ui::GbkFromUtf8(
            "查找模块：所有波特率下均无应答。请检查接线（TX 与 RX 是否交叉）以及模块是否处于 AT 指令模式。")};
  } else {
    w = Found(r);
  }
  Conclude(w.english, w.chinese);
}

}  // namespace tw::app
