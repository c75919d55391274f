// The form's message box and the framework's error box.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls.h"

namespace tw::qt {

// The application title: caption of every box the program shows.
inline constexpr char kApplicationTitle[] = "Tarnwick";

enum class BoxKind {
  Message,  // the form's message: text and one OK button
  Error,    // the framework's error box: error icon, OK
};

// The box, built but not shown. `gbkText` is the model's 8-bit text.
std::unique_ptr<QMessageBox> MakeBox(BoxKind kind, const std::string& gbkText, QWidget* parent);

// Shows the box modally, or hands it to the sink when one is set.
void ShowBox(BoxKind kind, const std::string& gbkText, QWidget* parent);
// The same for a text of the view's own (a file name may hold what GBK cannot).
void ShowTextBox(BoxKind kind, const QString& text, QWidget* parent);

// A sink replaces every modal box (automated runs): it gets what the box
// would have shown. An empty function restores the real boxes.
using BoxSink = std::function<void(BoxKind kind, const QString& title, const QString& text)>;
void SetBoxSink(BoxSink sink);

// Points the form's OnShowMessage and OnShowError at ShowBox, parented to
// `parent` (the main window, so the box stays above it).
void InstallMessageBoxes(ui::Form& form, QWidget* parent);

}  // namespace tw::qt
