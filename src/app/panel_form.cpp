// The model change, the extend toggle and the factory settings.
#include "app/main_form.h"
#include "panel/panel_tables.h"
#include "protocol/catalogue.h"

namespace tw::app {

namespace {

constexpr int kNarrowWidth = 720;
constexpr int kExtendedWidth = 1000;

// Whether a cell switches its controls now, and to what.
bool Applies(panel::Cell cell, bool portOpen, bool& enabled) {
  switch (cell) {
    case panel::Cell::On:
      enabled = true;
      return true;
    case panel::Cell::Off:
      enabled = false;
      return true;
    case panel::Cell::OnIfOpen:
      enabled = true;
      return portOpen;
    case panel::Cell::OffIfOpen:
      enabled = false;
      return portOpen;
  }
  return false;
}

}  // namespace

void TForm1::ComboBoxModelNoChange() {
  const std::string text = ComboBoxModelNo->Text();
  if (Link) Link->SetDialect(protocol::DialectOf(text));
  if (const protocol::ModelInfo* model = protocol::FindModel(text)) {
    const std::size_t column = panel::Column(model->model);
    for (const panel::LayoutRow& row : panel::LayoutTable()) {
      bool enabled = false;
      if (!Applies(row.cells[column], PortOpen(), enabled)) continue;
      for (design::ControlId id : row.controls) At(id).SetEnabled(enabled);
    }
    SetHidKeyCommandEnabled(panel::PioCommandsOn(model->model));
    SetMultiSppEnabled(panel::MultiSppOn(model->model));
    TimerRead->SetInterval(1000);
    TimerWrite->SetInterval(1000);
  }
  ButtonDefaultInfoClick();
}

void TForm1::ApplyOpenLayout() {
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  auto cell = [&](const panel::LayoutRow& row) { return model ? row.cells[panel::Column(model->model)] : panel::Cell::Off; };
  auto set = [&](const panel::LayoutRow& row, bool enabled) {
    for (design::ControlId id : row.controls) At(id).SetEnabled(enabled);
  };
  // Read-all is on unless the model has none; the HID tools are on only for
  // the models that offer them (off without a model); the SPP data button
  // changes only where the model says so.
  set(panel::ReadAllRow(), cell(panel::ReadAllRow()) != panel::Cell::OffIfOpen);
  set(panel::HidRow(), cell(panel::HidRow()) == panel::Cell::OnIfOpen);
  const panel::Cell spp = cell(panel::SppDataRow());
  if (spp == panel::Cell::OnIfOpen || spp == panel::Cell::OffIfOpen) set(panel::SppDataRow(), spp == panel::Cell::OnIfOpen);
}

void TForm1::SetHidKeyCommandEnabled(bool enabled) {
  for (design::ControlId id : panel::PioCommandSet()) At(id).SetEnabled(enabled);
}

void TForm1::SetMultiSppEnabled(bool enabled) {
  for (design::ControlId id : panel::MultiSppSet()) At(id).SetEnabled(enabled);
}

void TForm1::ButtonExtendClick() {
  const bool extend = !Extended();
  SetWidth(extend ? kExtendedWidth : kNarrowWidth);
  ButtonExtend->SetText(ExtendButtonCaption(extend).In(ChosenLanguage()));
}

void TForm1::ButtonDefaultInfoClick() {
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  if (!model) return;
  // The factory's values are the user's choice to write.
  ForgetNotRead();
  const std::size_t column = panel::Column(model->model);
  for (const panel::DefaultText& row : panel::DefaultTexts()) {
    if (const char* text = row.text[column]) At(row.control).SetText(text);
  }
  for (const panel::DefaultChoice& choice : panel::DefaultChoices()) {
    for (design::ControlId id : choice.group) As<ui::RadioButton>(id).SetChecked(false);
    if (const auto checked = choice.checked[column]) As<ui::RadioButton>(*checked).SetChecked(true);
  }
  CheckBoxLedEnable->SetChecked(panel::kDefaultLed);
}

}  // namespace tw::app
