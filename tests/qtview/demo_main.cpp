// Shows the sample form with some traffic in the log, for a look or a
// screenshot; quits after the given number of seconds (default 5).
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "qtview/gbk.h"
#include "qtview/main_window.h"
#include "qtview/message_boxes.h"
#include "sample_form.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromLatin1(tw::qt::kApplicationTitle));
  auto form = tw::qttest::MakeSampleForm();
  tw::qt::MainWindow window(*form);
  tw::qt::InstallMessageBoxes(*form, &window);

  auto* log = form->FindAs<tw::ui::RichEdit>("RichEdit1");
  log->Append("AT+NAME?\r\n", tw::ui::clRed);
  log->Append("+NAME:QM-32 Demo\r\nOK\r\n", tw::ui::clBlue);
  log->Append("[CC AA 0E 02 00 00 00 00 00 00 00 00 CC BB]\r\n", tw::ui::clRed);
  log->Append(tw::qt::ToGbk(QString::fromUtf8("端口错误：模块回复中文\r\n")), tw::ui::clBlue);
  form->FindAs<tw::ui::Memo>("MemoCommand")->SetText("AT+VERSION?\r\nAT+LADDR?");

  window.show();
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  return app.exec();
}
