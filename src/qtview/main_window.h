// The Qt view of a ui::Form: one widget per control, kept in step with the
// model both ways. It knows nothing of what the form does; any form works.
#pragma once

#include <QWidget>
#include <unordered_map>

#include "ui/controls.h"

class QTimer;

namespace tw::qt {

class LogView;

class MainWindow : public QWidget, public ui::Observer {
  Q_OBJECT
 public:
  // Builds the widgets for every control the form holds now, becomes the
  // form's observer and runs its enabled timers. The form must outlive the
  // window.
  explicit MainWindow(ui::Form& form, QWidget* parent = nullptr);
  ~MainWindow() override;

  ui::Form& Model() const { return form_; }
  // The widget that shows `c` (this window for the form), or nullptr.
  QWidget* WidgetFor(const ui::Control& c) const;
  LogView* LogFor(const ui::RichEdit& log) const;
  QTimer* TimerFor(const ui::Timer& t) const;

  // ui::Observer
  void Changed(ui::Control& c, ui::Prop p) override;
  void LogAppended(ui::RichEdit& log, std::string_view text, ui::Colour colour) override;
  void LogCleared(ui::RichEdit& log) override;
  void TimerChanged(ui::Timer& t) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* Build(ui::Control& c, QWidget* parent);
  void Apply(ui::Control& c, QWidget* w, ui::Prop p);
  void ApplyAll(ui::Control& c, QWidget* w);

  ui::Form& form_;
  std::unordered_map<const ui::Control*, QWidget*> widgets_;
  std::unordered_map<const ui::Timer*, QTimer*> timers_;
  bool placed_ = false;
};

}  // namespace tw::qt
