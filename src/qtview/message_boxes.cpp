#include "qtview/message_boxes.h"

#include <QPointer>

#include "qtview/gbk.h"

namespace tw::qt {

namespace {

BoxSink& Sink() {
  static BoxSink sink;
  return sink;
}

std::unique_ptr<QMessageBox> MakeTextBox(BoxKind kind, const QString& text, QWidget* parent) {
  const QMessageBox::Icon icon = kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
  auto box = std::make_unique<QMessageBox>(icon, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(QMessageBox::Ok);
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeBox(BoxKind kind, const std::string& gbkText, QWidget* parent) {
  return MakeTextBox(kind, FromGbk(gbkText), parent);
}

void ShowBox(BoxKind kind, const std::string& gbkText, QWidget* parent) { ShowTextBox(kind, FromGbk(gbkText), parent); }

void ShowTextBox(BoxKind kind, const QString& text, QWidget* parent) {
  if (Sink()) {
    Sink()(kind, QString::fromLatin1(kApplicationTitle), text);
    return;
  }
  MakeTextBox(kind, text, parent)->exec();
}

void SetBoxSink(BoxSink sink) { Sink() = std::move(sink); }

void InstallMessageBoxes(ui::Form& form, QWidget* parent) {
  // The window may go before the form; then the box has no parent.
  QPointer<QWidget> owner(parent);
  form.OnShowMessage = [owner](const std::string& text) { ShowBox(BoxKind::Message, text, owner.data()); };
  form.OnShowError = [owner](const std::string& text) { ShowBox(BoxKind::Error, text, owner.data()); };
}

}  // namespace tw::qt
