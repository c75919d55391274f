#include "app/captions.h"

#include <string_view>

#include "app/version.h"
#include "ui/gbk.h"

namespace tw::app {
namespace {

using enum design::ControlId;

struct Utf8Row {
  std::optional<design::ControlId> control;
  const char* english;
  const char* chinese;
};
constexpr std::nullopt_t kWindow = std::nullopt;

// Chinese texts use the ASCII colon.
constexpr Utf8Row kRows[] = {
    {ButtonOpenPort, "Close", "关闭端口"},
    {ButtonOpenPort, "Open", "打开端口"},
    {GroupBoxPortSetting, "Uart Settings", "端口设置"},
    {LabelPortSelected, "Choose Port:", "选择端口:"},
    {LabelPortBaudRate, "Baudrate:", "波特率:"},
    {ButtonFindModule, "Find Module…", "查找模块…"},
    {GroupBoxModeNo, "Mode Number", "模块型号"},
    {LabelModeNo, "Model Number:", "模块型号:"},
    {LabelDeviceName, "Device Name:", "设备名称:"},
    {LabelBluetoothAddress, "MAC Address:", "蓝牙地址:"},
    {LabelApplicationVersion, "Firmware Version:", "软件版本:"},
    {LabelPinCode, "Password:", "配对密码:"},
    {GroupBoxWorkRole, "Work Role", "主从角色"},
    {RadioButtonSppMaster, "SPP Master", "SPP主角色"},
    {RadioButtonSppSlave, "SPP Slave", "SPP从角色"},
    {RadioButtonSppLoopback, "SPP Loopback", "SPP回环角色"},
    {RadioButtonBleMaster, "BLE Master", "BLE主角色"},
    {RadioButtonBleSlave, "BLE Slave", "BLE从角色"},
    {RadioButtonSppBleSlave, "SPP+BLE Slave", "SPP+BLE从角色"},
    {RadioButtonSppBleBridge, "SPP+BLE Bridge", "SPP+BLE桥接角色"},
    {RadioButtonHidBridge, "HID Bridge", "HID桥接角色"},
    {RadioButtonSppMasterMulti, "Multi-SPP Master", "多SPP主角色"},
    {RadioButtonSppSlaveMulti, "Multi-SPP Slave", "多SPP从角色"},
    {RadioButtonSppBleHidSlave, "SPP+BLE+HID Slave", "SPP+BLE+HID从"},
    {RadioButtonHidSlave, "HID Slave", "HID从"},
    {LabelClassOfDevice, "Class Of Device:", "设备类:"},
    {LabelInquiryCode, "Inquiry Access Code:", "查询访问码:"},
    {LabelLinkMode, "Link Mode:", "连接模式:"},
    {RadioButtonLinkModeBindDevice, "Only Bind Device", "绑定设备"},
    {RadioButtonLinkModeAnyDevice, "Any Device", "任意设备"},
    {RadioButtonLinkModeLoopback, "Loopback", "回环角色"},
    {CheckBoxLedEnable, "LED Enable", "开启LED"},
    {LabelBindAddress, "Bind Address:", "绑定地址:"},
    {LabelInquiryAccessMode, "Inquiry Access Mode:", "查询访问模式:"},
    {LabelWorkState, "Work Status:", "工作状态:"},
    {LabelUartBaudrate, "Baudrate:", "波特率:"},
    {LabelUartParityBit, "Parity Bit:", "校验位:"},
    {LabelUartStopBit, "Stop Bit:", "停止位:"},
    {LabelLastUsedDeviceAddress, "Last Connected Device Address:", "最近使用过的蓝牙设备地址:"},
    {LabelBleSlaveAdvUUID, "BLE Adv Service UUID:", "BLE广播服务UUID:"},
    {LabelBleSlaveServiceUUID, "BLE Data Service UUID:", "BLE数据服务UUID:"},
    {LabelBleSlaveDataNotifyUUID, "BLE Notify Data UUID:", "BLE读数据UUID:"},
    {LabelBleSlaveWriteUUID, "BLE Write Data UUID:", "BLE写数据UUID:"},
    {LabelBleMasterScanUUID, "BLE Scan Service UUID:", "BLE查寻服务UUID:"},
    {LabelBleMasterServiceUUID, "BLE Data Service UUID:", "BLE数据服务UUID:"},
    {LabelBleMasterDataNotifyUUID, "BLE Notify Data UUID:", "BLE读数据UUID:"},
    {LabelBleMasterDataWriteUUID, "BLE Write Data UUID:", "BLE写数据UUID:"},
    {ButtonClearMemo, "Clear All", "清空显示"},
    {ButtonReadAllInfo, "Read All", "读取模块信息"},
    {ButtonWriteAllInfo, "Write All", "更新模块信息"},
    {ButtonDefaultInfo, "Default Settings", "默认设置"},
    {ButtonSendCommand, "Send Command", "发送指令"},
    {ButtonHidKeyboardLayout, "Keyboard Layout", "软键盘开关"},
    {ButtonHidKeyboard, "Send HID String", "发送键盘字符"},
    {ButtonHidMouseTest, "Mouse Test", "鼠标指令测试"},
    {ButtonHidKeyboardTest, "Keyboard Test", "键盘指令测试"},
    {ButtonHidSendMouse, "Send Hid Mouse", "发送光标移动"},
    {ButtonHidMouseLeft, "Mouse Left", "鼠标左键"},
    {ButtonHidMouseRight, "Mouse Right", "鼠标右键"},
    {kWindow, "Tarnwick V" TW_VERSION, "Tarnwick V" TW_VERSION},
    {LabelMBindAddress1, "Bind Address 1#", "绑定地址1#"},
    {LabelMBindAddress2, "Bind Address 2#", "绑定地址2#"},
    {LabelMBindAddress3, "Bind Address 3#", "绑定地址3#"},
    {LabelMBindAddress4, "Bind Address 4#", "绑定地址4#"},
    {LabelMBindAddress5, "Bind Address 5#", "绑定地址5#"},
    {ButtonMultiSppSendData, "Send Data", "发送数据"},
    {LabelMultiSppSendDataChannel, "Target:", "目标:"},
    {ButtonReadLinkInfo, "Read Link Info", "读取连接信息"},
    {GroupBoxMultiSpp, "Multi-SPP", "SPP多连接"},
    {CheckBoxCommandHex, "HEX", "16进制"},
    {GroupBoxHidKeyCommand, "PIO Send HID Command", "PIO发送HID指令"},
    {ButtonReadHidKeyCommand, "Read HID Command", "读取HID指令"},
    {ButtonWriteHidKeyCommand, "Write HID Command", "设置HID指令"},
    {ButtonExtend, "Extend>>", "扩展>>"},
    {ButtonExtend, "Hide<<", "隐藏<<"},
};

constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];

// A caption goes on a control that shows one, never into a text a person
// types or a list; the rows picked by state are where PortButtonCaption and
// ExtendButtonCaption take them.
constexpr bool CaptionsFit() {
  for (const Utf8Row& r : kRows) {
    if (!r.control) continue;
    switch (design::KindOf(*r.control)) {
      case design::ControlKind::Label:
      case design::ControlKind::Button:
      case design::ControlKind::RadioButton:
      case design::ControlKind::CheckBox:
      case design::ControlKind::GroupBox:
        break;
      default:
        return false;
    }
  }
  return kRows[0].control == ButtonOpenPort && kRows[1].control == ButtonOpenPort &&
         kRows[kRowCount - 2].control == ButtonExtend && kRows[kRowCount - 1].control == ButtonExtend;
}
static_assert(CaptionsFit());

const std::vector<CaptionRow>& Rows() {
  static const std::vector<CaptionRow> rows = [] {
    std::vector<CaptionRow> v;
    v.reserve(kRowCount);
    for (const Utf8Row& r : kRows) {
      bool byState = r.control == ButtonOpenPort || r.control == ButtonExtend;
      v.push_back({r.control, ui::GbkFromUtf8(r.english), ui::GbkFromUtf8(r.chinese), byState});
    }
    return v;
  }();
  return rows;
}

}  // namespace

const std::vector<CaptionRow>& CaptionTable() { return Rows(); }

const CaptionRow& PortButtonCaption(bool portOpen) { return Rows()[portOpen ? 0 : 1]; }

const CaptionRow& ExtendButtonCaption(bool extended) { return Rows()[kRowCount - (extended ? 1 : 2)]; }

const CaptionRow& StopButtonCaption() {
  static const CaptionRow row{std::nullopt, "Stop", ui::GbkFromUtf8("停止"), true};
  return row;
}

const CaptionRow* CaptionOf(design::ControlId id) {
  for (const CaptionRow& row : Rows()) {
    if (row.control == id && !row.byState) return &row;
  }
  return nullptr;
}

std::string ProgramVersion() { return TW_VERSION; }

const CaptionRow& PortErrorText() {
  static const CaptionRow row{std::nullopt, "Port Error", ui::GbkFromUtf8("端口错误"), true};
  return row;
}

const CaptionRow& CommandTooLongText() {
  static const CaptionRow row{std::nullopt, "The command is too long to send", ui::GbkFromUtf8("指令太长，无法发送"), true};
  return row;
}

}  // namespace tw::app
