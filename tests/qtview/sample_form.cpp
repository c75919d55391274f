#include "sample_form.h"

#include <QString>

#include "qtview/gbk.h"

namespace tw::qttest {

namespace {

std::string Gbk(const char* utf8) { return qt::ToGbk(QString::fromUtf8(utf8)); }

ui::Design Text(std::string t) {
  ui::Design d;
  d.text = std::move(t);
  return d;
}

}  // namespace

std::unique_ptr<ui::Form> MakeSampleForm() {
  auto f = std::make_unique<ui::Form>("FormSample", 712, 674);
  f->SetText("Tarnwick V2.1.9");
  using ui::Rect;

  auto* port = f->Make<ui::GroupBox>("GroupBoxPortSetting", nullptr, Rect{7, 5, 306, 72}, Text(Gbk("端口设置")));
  f->Make<ui::Label>("LabelPortSelected", port, Rect{8, 26, 81, 19}, Text(Gbk("选择端口:")));
  ui::Design ports;
  ports.items = {"COM1", "COM2", "COM3", "COM4"};
  ports.itemIndex = 0;
  f->Make<ui::ComboBox>("ComboBoxUartPort", port, Rect{88, 20, 113, 21}, ports);
  f->Make<ui::Button>("ButtonOpenPort", port, Rect{208, 24, 89, 41}, Text(Gbk("打开端口")));
  ui::Design bauds;
  bauds.items = {"2400", "4800", "9600", "115200", "3686400"};
  bauds.itemIndex = 2;
  f->Make<ui::Label>("LabelPortBaudRate", port, Rect{8, 47, 65, 21}, Text(Gbk("波特率:")));
  f->Make<ui::ComboBox>("ComboBoxBaudrate", port, Rect{88, 44, 113, 21}, bauds);

  auto* lang = f->Make<ui::GroupBox>("GroupBoxLanguage", nullptr, Rect{514, 1, 97, 75}, Text("Language"));
  ui::Design english = Text("English");
  english.checked = true;
  f->Make<ui::RadioButton>("RadioButtonLanguageEnglish", lang, Rect{16, 28, 73, 17}, english);
  f->Make<ui::RadioButton>("RadioButtonLanguageChinese", lang, Rect{16, 50, 65, 17}, Text(kChineseGbk));

  f->Make<ui::Image>("ImageLogo", nullptr, Rect{622, 9, 72, 63});

  f->Make<ui::Label>("LabelDeviceName", nullptr, Rect{321, 85, 0, 0}, Text(Gbk("设备名称:")));
  f->Make<ui::Edit>("EditDeviceName", nullptr, Rect{409, 82, 122, 21}, Text("QM-32 Demo"));
  f->Make<ui::Label>("LabelBluetoothAddress", nullptr, Rect{537, 85, 0, 0}, Text(Gbk("蓝牙地址:")));
  ui::Design address = Text("12:34:56:AB:CD:EF");
  address.readOnly = true;
  f->Make<ui::Edit>("EditBluetoothAddress", nullptr, Rect{601, 82, 106, 21}, address);
  f->Make<ui::Label>("LabelPinCode", nullptr, Rect{537, 110, 0, 0}, Text(Gbk("配对密码:")));
  ui::Design pin = Text("1234");
  pin.maxLength = 8;
  f->Make<ui::Edit>("EditPinCode", nullptr, Rect{601, 106, 106, 21}, pin);

  auto* role = f->Make<ui::GroupBox>("GroupBoxWorkRole", nullptr, Rect{320, 132, 390, 93}, Text(Gbk("主从角色")));
  f->Make<ui::RadioButton>("RadioButtonSppMaster", role, Rect{3, 22, 113, 17}, Text(Gbk("SPP主角色")));
  f->Make<ui::RadioButton>("RadioButtonSppSlave", role, Rect{120, 22, 96, 17}, Text(Gbk("SPP从角色")));
  ui::Design multi = Text(Gbk("多SPP主角色"));
  multi.enabled = false;
  f->Make<ui::RadioButton>("RadioButtonSppMasterMulti", role, Rect{3, 67, 118, 17}, multi);

  f->Make<ui::RadioButton>("RadioButtonLinkModeBindDevice", nullptr, Rect{393, 254, 120, 17}, Text(Gbk("绑定设备")));
  f->Make<ui::RadioButton>("RadioButtonLinkModeAnyDevice", nullptr, Rect{505, 254, 81, 17}, Text(Gbk("任意设备")));
  ui::Design loop = Text(Gbk("回环角色"));
  loop.visible = false;
  f->Make<ui::RadioButton>("RadioButtonLinkModeLoopback", nullptr, Rect{593, 254, 97, 17}, loop);
  f->Make<ui::CheckBox>("CheckBoxLedEnable", nullptr, Rect{513, 301, 97, 17}, Text(Gbk("开启LED")));

  ui::Design log;
  log.scrollBars = true;
  f->Make<ui::RichEdit>("RichEdit1", nullptr, Rect{8, 81, 305, 316}, log);
  f->Make<ui::Button>("ButtonClearMemo", nullptr, Rect{120, 401, 169, 33}, Text(Gbk("清空显示")));
  ui::Design send = Text(Gbk("发送指令"));
  send.enabled = false;
  f->Make<ui::Button>("ButtonSendCommand", nullptr, Rect{8, 439, 105, 36}, send);
  ui::Design memo;
  memo.maxLength = 255;
  memo.scrollBars = true;
  f->Make<ui::Memo>("MemoCommand", nullptr, Rect{120, 439, 193, 78}, memo);

  auto* hid = f->Make<ui::GroupBox>("GroupBoxHid", nullptr, Rect{8, 517, 305, 149}, Text("HID"));
  ui::Design keys = Text("123456789");
  keys.scrollBars = true;
  f->Make<ui::Memo>("MemoHidKeyboard", hid, Rect{120, 15, 177, 33}, keys);
  f->Make<ui::Button>("ButtonHidMouseLeft", hid, Rect{120, 53, 83, 25}, Text(Gbk("鼠标左键")));
  f->Make<ui::Label>("Label3", hid, Rect{231, 116, 0, 0}, Text(Gbk("×")));
  ui::Design mult;
  mult.items = {"0.5", "1", "2", "3"};
  mult.itemIndex = 1;
  f->Make<ui::ComboBox>("ComboBoxMouseMultiple", hid, Rect{248, 116, 49, 24}, mult);

  f->Make<ui::Button>("ButtonReadAllInfo", nullptr, Rect{322, 622, 95, 43}, Text(Gbk("读取模块信息")));
  f->Make<ui::Button>("ButtonWriteAllInfo", nullptr, Rect{426, 622, 95, 43}, Text(Gbk("更新模块信息")));

  f->MakeTimer("TimerRead", 1000, false);
  f->MakeTimer("TimerFast", 20, false);
  return f;
}

}  // namespace tw::qttest
